// The tools' own console: UTF-8 inside the tools, UTF-16 at the Win32
// boundary (through util/text.h).
#pragma once

#include <string>
#include <vector>

namespace suite {

// The arguments after the program name, as the C runtime split the command
// line (quoted blanks stay inside), in UTF-8.
std::vector<std::string> CommandArguments(int argc, wchar_t** argv);
// One line on stderr, when the process has one.
void PrintErrorLine(const std::string& line);

}  // namespace suite
