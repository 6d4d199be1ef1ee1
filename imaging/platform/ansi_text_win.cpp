// ANSI text on Windows: the system's ANSI code page.
#include "imaging/platform/ansi_text.h"
#include "util/text.h"

namespace ansi_text {

std::string FromWide(std::wstring_view text) {
    return text::AnsiFromWide(text);
}

}  // namespace ansi_text
