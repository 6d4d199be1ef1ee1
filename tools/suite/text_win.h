// UTF-8 inside the tools, UTF-16 at the Win32 boundary.
#pragma once

#include <string>
#include <vector>

namespace suite {

std::wstring ToWide(const std::string& text);
std::string ToUtf8(const std::wstring& text);
// The arguments after the program name, as the C runtime split the command
// line (quoted blanks stay inside), in UTF-8.
std::vector<std::string> CommandArguments(int argc, wchar_t** argv);
// One line on stderr, when the process has one.
void PrintErrorLine(const std::string& line);

}  // namespace suite
