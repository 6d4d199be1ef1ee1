// ANSI text in the portable build: Latin-1, anything beyond it as '?'.
#include "imaging/platform/ansi_text.h"

namespace ansi_text {

std::string FromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) out.push_back(c >= 0 && c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace ansi_text
