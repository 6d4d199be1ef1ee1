// Text conversion at the program's edges: UTF-16 inside (wchar_t is UTF-16 on
// Windows, a code point natively), UTF-8 for consoles, logs and the tools'
// own strings, and on Windows the system's ANSI code page for the catalogue
// files and the archives' entry names.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Ill-formed input (a stray continuation byte, an overlong or truncated
// sequence, a lone surrogate) gives U+FFFD for each bad piece, as the
// platform's own converter does; nothing is dropped silently.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

#ifdef _WIN32
// The system's ANSI code page. Characters it cannot hold become its default
// character ("?"), so such text should stay within the code page.
std::wstring WideFromAnsi(std::string_view ansi);
std::string AnsiFromWide(std::wstring_view wide);
#endif

}  // namespace text
