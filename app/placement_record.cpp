/*
 * Turns a picture's placement and the facts of its original file into one line of text and back.
 * Format writes the fields with single spaces between them and Parse takes them off the front in
 * the same order, so the two must change together. The path comes last because it may itself hold
 * spaces.
 */
#include "app/placement_record.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

namespace placement_record {
namespace {

// Indexed by the value of fit::Mode in both directions, so the order must follow that enum's.
constexpr const wchar_t* kModeNames[] = {L"fill", L"fit", L"stretch"};

// Without a precision, to_chars writes the shortest text that reads back as the same double, at
// most 24 characters.
std::wstring Number(double v) {
    char text[32];
    const auto end = std::to_chars(std::begin(text), std::end(text), v).ptr;
    return std::wstring(text, end);
}

// The next space-separated field, taken off the front of `rest`.
std::wstring_view NextField(std::wstring_view& rest) {
    const size_t space = rest.find(L' ');
    const std::wstring_view field = rest.substr(0, space);
    rest = space == std::wstring_view::npos ? std::wstring_view{} : rest.substr(space + 1);
    return field;
}

// Plain ASCII digits, signs, points and exponents only: the wide field is
// narrowed one character for one.
bool Narrow(std::wstring_view field, std::string& out) {
    if (field.empty() || field.size() > 40) return false;
    out.clear();
    for (wchar_t c : field) {
        // Checked before the cast, which could otherwise turn U+0131 into the digit 1.
        if (c > 0x7F) return false;
        out += static_cast<char>(c);
    }
    return true;
}

bool ReadReal(std::wstring_view field, double& v) {
    std::string s;
    if (!Narrow(field, s)) return false;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end check refuses "1.5x"; isfinite refuses "inf" and "nan", which from_chars accepts.
    return error == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

bool ReadWhole(std::wstring_view field, std::uint64_t& v) {
    std::string s;
    if (!Narrow(field, s)) return false;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
    return error == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::wstring Format(const Record& r) {
    const auto mode = static_cast<size_t>(r.placement.mode);
    return std::wstring(mode < std::size(kModeNames) ? kModeNames[mode] : L"fill") + L" " +
           Number(r.placement.x) + L" " + Number(r.placement.y) + L" " + Number(r.placement.zoom) +
           L" " + std::to_wstring(r.original.bytes) + L" " + std::to_wstring(r.original.writeTime) +
           L" " + r.original.path;
}

std::optional<Record> Parse(std::wstring_view text) {
    Record r;
    const std::wstring_view mode = NextField(text);
    size_t m = 0;
    while (m < std::size(kModeNames) && mode != kModeNames[m]) ++m;
    if (m == std::size(kModeNames)) return std::nullopt;
    r.placement.mode = static_cast<fit::Mode>(m);
    // The tests run left to right, each taking one field; what remains is the path, which must not
    // be empty.
    if (!ReadReal(NextField(text), r.placement.x) || !ReadReal(NextField(text), r.placement.y) ||
        !ReadReal(NextField(text), r.placement.zoom) ||
        !ReadWhole(NextField(text), r.original.bytes) ||
        !ReadWhole(NextField(text), r.original.writeTime) || text.empty())
        return std::nullopt;
    if (fit::PlacementOutOfRange(r.placement)) return std::nullopt;
    r.original.path = std::wstring(text);
    return r;
}

std::wstring KeyFor(const std::wstring& pngName) {
    return L"Placement " + pngName;
}

}  // namespace placement_record
