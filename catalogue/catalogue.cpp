/*
 * Turns the lines of two text files into a filled entry, and that entry into a selection with
 * numeric sizes. Select finds a names line, uses its third field as an index into the data lines
 * and has ApplyDataLine copy that line's fields. MakeSelection later reads the sizes back out of
 * the text slots. Numbers pass through ParseShort, so unreadable text yields nothing instead of
 * zero.
 */
#include "catalogue/catalogue.h"

#include "util/lines.h"

#include <algorithm>

namespace catalogue {
namespace {

// Lower case of the letters the Windows ANSI code pages hold: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic. Other characters compare as they are.
char32_t Fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c >= 0x100 && c <= 0x137) return c | 1;  // pairs: even upper, odd lower
    // The pairing flips in this range: odd is upper, even lower, so 0x139 becomes 0x13A and 0x13A
    // stays.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    // The lower case of this one lies back in Latin-1, outside the pairs.
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

}  // namespace

std::wstring_view DisplayName(std::wstring_view namesLine) {
    // Without a comma, find gives npos and substr returns the whole line.
    return namesLine.substr(0, namesLine.find(L','));
}

void ApplyDataLine(BackgroundEntry& entry, std::wstring_view dataLine) {
    const auto fields = MString::SplitFields(dataLine);
    // Stops at slot 7, because field 8 is the used region and not the Suffix slot of the same
    // number.
    for (size_t i = 0; i < 8 && i < fields.size(); ++i) entry.da[i] = fields[i];
    entry.usedRegion = fields.size() > 8 ? std::wstring(fields[8]) : std::wstring();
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
    // A path with one backslash ends its second level at the end of the text, so a\b and a\b\c
    // both give a\b\.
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
    // At most six digits keeps value at 999999 or below, so the int32_t sum cannot overflow;
    // leading zeros count towards the six.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    if (negative) value = -value;
    // Checked after the sign is applied, so -32768 passes while 32768 is refused.
    if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(value);
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(static_cast<char32_t>(text[i])) != Fold(static_cast<char32_t>(prefix[i])))
            return false;
    return true;
}

Catalogue Catalogue::FromText(std::wstring_view namesText, std::wstring_view dataText) {
    return Catalogue(MString::SplitLines(namesText), MString::SplitLines(dataText));
}

std::vector<std::wstring> Catalogue::Names() const {
    std::vector<std::wstring> names;
    for (size_t i = 1; i < names_.size(); ++i) names.emplace_back(DisplayName(names_[i]));
    return names;
}

bool Catalogue::Select(std::wstring_view displayName, BackgroundEntry& entry) const {
    // The comma makes the match cover the whole display name: "Main" does not pick a line starting
    // "Main 2,".
    const std::wstring wanted = std::wstring(displayName) + L",";
    const auto line = std::find_if(names_.begin(), names_.end(), [&](const std::wstring& l) {
        return StartsWithIgnoringCase(l, wanted);
    });
    if (line == names_.end()) return false;
    const auto fields = MString::SplitFields(*line);
    bool applied = false;
    if (fields.size() > 2) {
        const auto position = ParseShort(fields[2]);
        // Positions count from 0, and the sign is tested before the cast, which would turn a
        // negative number into a huge index.
        if (position && *position >= 0 && static_cast<size_t>(*position) < data_.size()) {
            ApplyDataLine(entry, data_[static_cast<size_t>(*position)]);
            applied = true;
        }
    }
    // Runs even when no data line was applied, so a false result does not mean the entry is
    // unchanged.
    if (fields.size() > 1) entry[BackgroundEntry::Suffix] = fields[1];
    return applied;
}

std::optional<Region> ParseRegion(std::wstring_view text) {
    // Splits at the first x: "512x300" gives 512 and 300, while "1x2x3" fails because "2x3" is no
    // number.
    const size_t x = text.find_first_of(L"xX");
    if (x == std::wstring_view::npos) return std::nullopt;
    const auto w = ParseShort(text.substr(0, x));
    const auto h = ParseShort(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1) return std::nullopt;
    return Region{*w, *h};
}

Selection MakeSelection(std::wstring name, const BackgroundEntry& entry) {
    Selection s{std::move(name), entry, std::nullopt, std::nullopt, std::nullopt};
    if (const auto w = ParseShort(entry[BackgroundEntry::Width])) s.width = *w;
    if (const auto h = ParseShort(entry[BackgroundEntry::Height])) s.height = *h;
    const auto region = ParseRegion(entry.usedRegion);
    // The sizes must be known before they are compared. In a 640x480 slot a 512x300 region is
    // kept, and 800x300 is dropped.
    if (region && s.width && s.height && region->width <= *s.width && region->height <= *s.height)
        s.region = region;
    return s;
}

}  // namespace catalogue
