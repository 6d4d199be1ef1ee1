#include "app/console_win.h"

#include <cstdio>

#include "util/text.h"

namespace {

bool Usable(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

}  // namespace

Console::Console() {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    err_ = GetStdHandle(STD_ERROR_HANDLE);
    if (Usable(out_) && Usable(err_)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started without a console: say nothing
    // The C runtime's streams follow, for anything that prints through them.
    if (!Usable(out_)) {
        out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        SetStdHandle(STD_OUTPUT_HANDLE, out_);
        std::FILE* ignored = nullptr;
        _wfreopen_s(&ignored, L"CONOUT$", L"w", stdout);
    }
    if (!Usable(err_)) {
        err_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, err_);
        std::FILE* ignored = nullptr;
        _wfreopen_s(&ignored, L"CONOUT$", L"w", stderr);
    }
}

void Console::Write(HANDLE h, const std::wstring& line) {
    if (!Usable(h)) return;
    const std::wstring text = line + L"\r\n";
    DWORD done = 0, mode = 0;
    if (GetConsoleMode(h, &mode)) {
        WriteConsoleW(h, text.c_str(), static_cast<DWORD>(text.size()), &done, nullptr);
        return;
    }
    const std::string bytes = text::Utf8FromWide(text);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}
