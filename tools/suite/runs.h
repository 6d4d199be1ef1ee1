// The runs of the suite's two console tools, as plain functions over their
// argument lists and a file system:
//
//   glazier -c TEMPLATE OUT PICTURE ID      container from a template and a picture
//   glazier -r CONTAINER PICTURE ID ...     replace frames of a container in place
//   glazier -p ARCHIVE FILE ...             pack files (the archive is made when missing)
//   glazier -d ARCHIVE NAME ...             remove entries
//   stower /i ARCHIVE FILE NAME             import a file under a name
//   stower /r ARCHIVE                       rewrite the archive compact and consistent
//   stower /e ARCHIVE NAME OUT              export an entry
//
// ID is an FSH entry name of up to four characters (the blanks of "1   "
// count). Every product is written whole or not at all; a refused run
// changes no file.
#pragma once

#include <string>
#include <vector>

#include "tools/suite/file_system.h"

namespace suite {

enum ExitCode : int { kOk = 0, kFailed = 1, kUsage = 2 };

struct Outcome {
    int code = kOk;
    std::string message;  // one line for stderr; empty on success
};

// `args` are the arguments after the program's name.
Outcome RunGlazier(const std::vector<std::string>& args, FileSystem& fs);
Outcome RunStower(const std::vector<std::string>& args, FileSystem& fs);

// The last part of a path: what an archive names a packed file by.
std::string BaseName(const std::string& path);

}  // namespace suite
