// Splitting a text file's content into list lines: the catalogue and every
// other list file are CR LF text, and only that pair ends a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace MString {

// Pieces between CR LF pairs, in order, without the empty ones. A lone CR or a
// lone LF stays inside its line; a line of blanks is kept as it is.
std::vector<std::wstring> SplitLines(std::wstring_view text);

// Fields of one catalogue line: the text between commas, blanks kept.
std::vector<std::wstring_view> SplitFields(std::wstring_view line);

}  // namespace MString
