/*
 * Fetches the system's message for an error code and trims its line end and full stop; a code
 * without a message is given as its number.
 */
#include "util/system_error.h"

#include <windows.h>

namespace system_error {

std::wstring Text(unsigned long code) {
    wchar_t* buffer = nullptr;
    // The system allocates the text and stores its address in buffer, hence the cast and the
    // LocalFree. Inserts such as %1 stay as they are, since no arguments are passed.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = n ? std::wstring(buffer, n) : L"";
    if (buffer) LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return L"system error " + std::to_wstring(code);
    return message;
}

std::wstring LastText() {
    return Text(GetLastError());
}

}  // namespace system_error
