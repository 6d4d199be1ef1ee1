#include "tools/suite/text_win.h"

#include <windows.h>

#include "util/text.h"

namespace suite {

std::vector<std::string> CommandArguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv; ++i) args.push_back(text::Utf8FromWide(argv[i]));
    return args;
}

void PrintErrorLine(const std::string& line) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace suite
