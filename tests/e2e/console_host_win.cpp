// Runs a program from a console of its own, as a player's command prompt
// would, and afterwards writes what appeared in that console to a file:
//   pw_console_host OUTPUT_FILE PROGRAM [ARGUMENTS...]
// Its exit code is the program's. The program starts detached, with no
// standard handles and no console, which is how Windows starts a window
// program from a command prompt (Wine would otherwise hand it the console);
// it must attach to this console to print.
#include <windows.h>

#include <string>

#include "util/scoped_win.h"
#include "util/text.h"

namespace {

std::wstring Quoted(const std::wstring& arg) {
    return arg.find_first_of(L" \t\"") == std::wstring::npos ? arg : L"\"" + arg + L"\"";
}

// The console's text, rows without their trailing blanks, empty rows at
// the end left out.
std::wstring ScreenText() {
    scoped::File screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen.get() == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen.get(), &info))
        return L"(no console)";
    std::wstring all;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y && y < info.dwSize.Y; ++y) {
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen.get(), row.data(), static_cast<DWORD>(row.size()),
                                    COORD{0, y}, &got);
        row.resize(got);
        while (!row.empty() && (row.back() == L' ' || row.back() == L'\0')) row.pop_back();
        all += row + L"\n";
    }
    while (all.size() >= 2 && all[all.size() - 1] == L'\n' && all[all.size() - 2] == L'\n')
        all.pop_back();
    return all;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    FreeConsole();
    if (!AllocConsole()) return 3;
    std::wstring cmd = Quoted(argv[2]);
    for (int i = 3; i < argc; ++i) cmd += L" " + Quoted(argv[i]);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[2], cmd.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &si, &pi))
        return 4;
    scoped::Handle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(process.get(), 60000);
    DWORD code = 5;
    GetExitCodeProcess(process.get(), &code);
    const std::string bytes = text::Utf8FromWide(ScreenText());
    scoped::File out(CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (out.get() != INVALID_HANDLE_VALUE)
        WriteFile(out.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return static_cast<int>(code);
}
