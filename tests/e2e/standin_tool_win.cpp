// A stand-in for a suite tool or any program a test wants to watch: it
// appends its name, command line and working folder to "calls.log" beside
// itself, then stays for as many milliseconds as "<its name>.sleep" beside it
// says (none when there is no such file), and exits with the code
// "<its name>.exit" beside it gives (0 when there is none).
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "util/scoped_win.h"
#include "util/text.h"

namespace {

std::wstring Folder(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\'));
}

// The number a small text file beside the program holds.
std::optional<long> Number(const std::wstring& path) {
    scoped::File file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    char text[32] = {};
    DWORD n = 0;
    ReadFile(file.get(), text, sizeof(text) - 1, &n, nullptr);
    return std::atol(text);
}

}  // namespace

int wmain() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring self = exe;
    const std::wstring name = self.substr(self.find_last_of(L'\\') + 1);
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);

    const std::string line = text::Utf8FromWide(name) + "|" +
                             text::Utf8FromWide(GetCommandLineW()) + "|" + text::Utf8FromWide(cwd) +
                             "\n";
    {
        scoped::File log(CreateFileW((Folder(self) + L"\\calls.log").c_str(), FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD n = 0;
        if (log.get() != INVALID_HANDLE_VALUE)
            WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
    }
    if (const auto ms = Number(self + L".sleep")) Sleep(static_cast<DWORD>(*ms));
    return static_cast<int>(Number(self + L".exit").value_or(0));
}
