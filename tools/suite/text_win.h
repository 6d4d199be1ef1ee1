// UTF-8 inside the tools, UTF-16 at the Win32 boundary.
#pragma once

#include <string>
#include <vector>

namespace suite {

std::wstring ToWide(const std::string& text);
std::string ToUtf8(const std::wstring& text);
// The process's arguments after the program name, split the way the
// platform's command-line rules split them (quoted blanks stay inside).
std::vector<std::string> CommandArguments();
// One line on stderr, when the process has one.
void PrintErrorLine(const std::string& line);

}  // namespace suite
