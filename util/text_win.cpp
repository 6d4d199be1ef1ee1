// The system's ANSI code page, through the platform's converter.
#include "util/text.h"

#include <windows.h>

#include <climits>

namespace text {

std::wstring WideFromAnsi(std::string_view ansi) {
    // The converter takes its length as an int, so a longer text gives an empty result.
    if (ansi.empty() || ansi.size() > INT_MAX) return {};
    const int chars = static_cast<int>(ansi.size());
    // The first call only counts and the second fills. A failed count is 0 and leaves the result
    // empty. With an explicit length no terminating null is added.
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), chars, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), chars, out.data(), n);
    return out;
}

std::string AnsiFromWide(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int chars = static_cast<int>(wide.size());
    // Counts bytes rather than characters, since a code page may need more than one byte for a
    // character.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace text
