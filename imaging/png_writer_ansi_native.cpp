// Texts of PNG chunks in single-byte characters (portable build): the
// Latin-1 range as it is, anything beyond it as '?', as a Western code page
// would mostly give. The Windows build asks the system's ANSI code page.
#ifndef _WIN32

#include "imaging/png_writer.h"

namespace png_writer_text {

std::string ToAnsi(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) out.push_back(c >= 0 && c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace png_writer_text

#endif  // !_WIN32
