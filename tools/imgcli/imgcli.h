// imgcli's commands over the image engine, apart from the program's entry
// point so that tests can run them in process.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace imgcli {

// Exit codes: 0 done, 1 a picture no reader takes or a save that failed,
// 2 a command line that makes no sense.
int Run(const std::vector<std::wstring>& args, std::FILE* out, std::FILE* err);

}  // namespace imgcli
