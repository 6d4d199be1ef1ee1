/*
 * Turns catalogue text into values, touching neither files nor windows. ApplyDataLine copies the
 * fields of a line and derives two more slots from its path with ReversePath and FirstTwoLevels.
 */
#include "app/catalogue.h"

#include "util/lines.h"

#include <algorithm>

namespace catalogue {

// Without a comma, find gives npos and the whole line is the name.
std::wstring_view DisplayName(std::wstring_view namesLine) {
    return namesLine.substr(0, namesLine.find(L','));
}

void ApplyDataLine(BackgroundEntry& entry, std::wstring_view dataLine) {
    const auto fields = MString::SplitFields(dataLine);
    for (size_t i = 0; i < 8 && i < fields.size(); ++i) entry.da[i] = fields[i];
    // A short line brings no path, so Reverse and Path2 keep their earlier values too.
    if (fields.size() < 8) return;
    const std::wstring_view path = fields[7];
    entry[BackgroundEntry::Reverse] = ReversePath(path);
    if (auto two = FirstTwoLevels(path)) entry[BackgroundEntry::Path2] = *two;
}

std::wstring ReversePath(std::wstring_view path) {
    std::wstring out(path);
    std::replace(out.begin(), out.end(), L'\\', L'/');
    return out;
}

std::optional<std::wstring> FirstTwoLevels(std::wstring_view path) {
    const size_t first = path.find(L'\\');
    if (first == std::wstring_view::npos) return std::nullopt;
    size_t second = path.find(L'\\', first + 1);
    // A path of just two levels ends here: "a\b" gives "a\b\", as "a\b\c" does.
    if (second == std::wstring_view::npos) second = path.size();
    std::wstring out(path.substr(0, first));
    out += L'\\';
    out += path.substr(first + 1, second - first - 1);
    out += L'\\';
    return out;
}

std::optional<int16_t> ParseShort(std::wstring_view text) {
    while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == L' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    // A lone sign is refused. Six digits at most keep the sum far from overflowing 32 bits before
    // the range check.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    if (negative) value = -value;
    if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(value);
}

}  // namespace catalogue
