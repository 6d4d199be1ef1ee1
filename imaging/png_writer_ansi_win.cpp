// Texts of PNG chunks in the system's ANSI code page (Windows build).
#include "imaging/png_writer.h"
#include "util/text.h"

namespace png_writer_text {

std::string ToAnsi(std::wstring_view value) {
    return text::AnsiFromWide(value);
}

}  // namespace png_writer_text
