#include "tools/suite/text_win.h"

#include <windows.h>

#include "util/scoped_win.h"
#include "util/text.h"

namespace suite {

std::vector<std::string> CommandArguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv; ++i) args.push_back(text::Utf8FromWide(argv[i]));
    return args;
}

// The tools are window-subsystem programs, so that a run started from a
// window costs no console of its own. Started from a console they are given
// no standard handles: the line then goes to the console they were started
// from, when there is one.
void PrintErrorLine(const std::string& line) {
    const std::string text = line + "\r\n";
    DWORD written = 0;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    scoped::File console(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    if (console.get() != INVALID_HANDLE_VALUE)
        WriteFile(console.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FreeConsole();
}

}  // namespace suite
