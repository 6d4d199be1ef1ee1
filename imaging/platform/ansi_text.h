// Text in the system's single-byte (ANSI) code page: what the PNG writer
// puts into its text chunks.
#pragma once

#include <string>
#include <string_view>

namespace ansi_text {

// Windows: the system's ANSI code page. The portable build: the Latin-1
// range as it is, anything beyond it as '?', as a Western code page would
// mostly give.
std::string FromWide(std::wstring_view text);

}  // namespace ansi_text
