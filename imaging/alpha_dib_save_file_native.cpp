// Save files in the portable build: names are UTF-8 on disk, temporary
// files come from mkstemps and rename(2) replaces in one step.
#ifndef _WIN32

#include <unistd.h>

#include <cstdio>

#include "imaging/alpha_dib_save_file.h"
#include "imaging/source_file.h"

namespace save_file {

std::wstring CreateTemporaryBeside(std::wstring_view target) {
    std::string name = Utf8FromWide(target);
    const std::size_t slash = name.rfind('/');
    name =
        (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + "pwXXXXXX.tmp";
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) return {};
    close(fd);
    return WideFromUtf8(name);
}

bool MoveOver(std::wstring_view temporary, std::wstring_view target) {
    return std::rename(Utf8FromWide(temporary).c_str(), Utf8FromWide(target).c_str()) == 0;
}

bool Remove(std::wstring_view path) {
    return std::remove(Utf8FromWide(path).c_str()) == 0;
}

}  // namespace save_file

#endif  // !_WIN32
