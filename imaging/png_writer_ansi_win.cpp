// Texts of PNG chunks in the system's ANSI code page (Windows build).
#include <windows.h>

#include "imaging/png_writer.h"

namespace png_writer_text {

std::string ToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    const int chars = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), chars, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), chars, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace png_writer_text
