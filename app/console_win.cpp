/*
 * Prints lines for a program that may own no console. The constructor settles the two handles
 * once, keeping a redirected one and borrowing the parent's console otherwise; each write then
 * picks the encoding its target takes. Where no usable handle was found, writing quietly does
 * nothing.
 */
#include "app/console_win.h"

#include <cstdio>

#include "util/text.h"

namespace {

bool Usable(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// The console's output, for one of the standard handles and the C runtime
// stream that goes with it.
HANDLE ReopenOnConsole(DWORD which, std::FILE* stream) {
    HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // The process handle and the C runtime stream are kept apart, so each is redirected by itself.
    SetStdHandle(which, h);
    std::FILE* ignored = nullptr;
    _wfreopen_s(&ignored, L"CONOUT$", L"w", stream);
    return h;
}

}  // namespace

Console::Console() {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    err_ = GetStdHandle(STD_ERROR_HANDLE);
    // Each handle is judged separately: with output piped and no error handle, only errors go to
    // the console.
    if (Usable(out_) && Usable(err_)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started without a console: say nothing
    if (!Usable(out_)) out_ = ReopenOnConsole(STD_OUTPUT_HANDLE, stdout);
    if (!Usable(err_)) err_ = ReopenOnConsole(STD_ERROR_HANDLE, stderr);
}

void Console::Write(HANDLE h, const std::wstring& line) {
    if (!Usable(h)) return;
    const std::wstring text = line + L"\r\n";
    DWORD done = 0, mode = 0;
    // This call fails for files and pipes, which tells them from a console.
    if (GetConsoleMode(h, &mode)) {
        WriteConsoleW(h, text.c_str(), static_cast<DWORD>(text.size()), &done, nullptr);
        return;
    }
    const std::string bytes = text::Utf8FromWide(text);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}
