// imgcli's entry point: wide arguments on Windows, UTF-8 natively.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/imgcli/imgcli.h"
#include "util/text.h"

#ifdef _WIN32
// Passes the arguments on as wide strings without the program's name, so that Run finds the
// command at index 0, and returns Run's result as the exit code.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args(argv + 1, argv + argc);
    return imgcli::Run(args, stdout, stderr);
}
#else
int main(int argc, char** argv) {
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i) args.push_back(text::WideFromUtf8(argv[i]));
    return imgcli::Run(args, stdout, stderr);
}
#endif
