// A stand-in for a suite tool or any program a test wants to watch: it
// appends its name, command line and working folder to "calls.log" beside
// itself, then stays for as many milliseconds as "<its name>.sleep" beside it
// says (none when there is no such file), and exits 0.
#include <windows.h>

#include <string>

namespace {

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::string Utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr,
                                      0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

}  // namespace

int wmain() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring self = exe;
    const std::wstring name = self.substr(self.find_last_of(L'\\') + 1);
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);

    const std::string line = Utf8(name) + "|" + Utf8(GetCommandLineW()) + "|" + Utf8(cwd) + "\n";
    HANDLE log = CreateFileW((Folder(self) + L"\\calls.log").c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        DWORD n = 0;
        WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
        CloseHandle(log);
    }

    HANDLE sleep = CreateFileW((self + L".sleep").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (sleep != INVALID_HANDLE_VALUE) {
        char text[32] = {};
        DWORD n = 0;
        ReadFile(sleep, text, sizeof(text) - 1, &n, nullptr);
        CloseHandle(sleep);
        Sleep(static_cast<DWORD>(atol(text)));
    }
    return 0;
}
