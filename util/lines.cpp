/*
 * Cuts a text into lines and a line into fields; the lines are copies, but the fields are views
 * that last only as long as the text they were cut from.
 */
#include "util/lines.h"

namespace MString {

std::vector<std::wstring> SplitLines(std::wstring_view text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring_view::npos) end = text.size();
        if (end > start) lines.emplace_back(text.substr(start, end - start));
        // Past the last piece this exceeds text.size(), which ends the loop.
        start = end + 2;
    }
    return lines;
}

std::vector<std::wstring_view> SplitFields(std::wstring_view line) {
    std::vector<std::wstring_view> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = line.find(L',', start);
        // An empty line gives one empty field.
        if (comma == std::wstring_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

}  // namespace MString
