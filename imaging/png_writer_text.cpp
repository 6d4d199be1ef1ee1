// Keyword and text rules of the PNG writer's properties, and the value
// conversions they are set through (numbers, texts and day-serial dates as
// the system's value type converts them).
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <limits>

#include "imaging/png_writer.h"

namespace png_writer_text {

namespace {

// The limit holds for characters here and for bytes in the chunk, since NormaliseKeyword lets
// through only Latin-1 characters, which take one byte each.
constexpr std::size_t kMaxKeywordChars = 79;  // PNG §11.3.4.3: 1 to 79 bytes
constexpr std::size_t kMaxTextChars = 32700;

// The position in this table fixes the ID: entry i has the value 1 << i, so reordering the entries
// changes the IDs that callers see.
constexpr std::wstring_view kStandardKeywords[10] = {
    L"Title",    L"Author",     L"Description", L"Copyright", L"Creation Time",
    L"Software", L"Disclaimer", L"Warning",     L"Source",    L"Comment"};

// Letter case folded for the Latin-1 letters that keywords may hold.
wchar_t Fold(wchar_t c) {
    // In Latin-1 a capital lies 0x20 below its small letter, so 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign, which would otherwise match the division sign at 0xF7.
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
}

}  // namespace

bool SameKeyword(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// Returns the keyword cut, trimmed and with runs of spaces reduced, or an empty string when
// nothing but spaces is left or a character is not allowed. The cut comes before the trim, so a
// space that ends up last through the cut goes too.
std::wstring NormaliseKeyword(std::wstring_view keyword) {
    std::wstring k(keyword.substr(0, kMaxKeywordChars));
    const std::size_t first = k.find_first_not_of(L' ');
    if (first == std::wstring::npos) return {};
    k = k.substr(first, k.find_last_not_of(L' ') - first + 1);
    // Each pass removes one space of a pair and searches again, so three spaces in a row take two
    // passes to become one.
    for (std::size_t at; (at = k.find(L"  ")) != std::wstring::npos;) k.erase(at, 1);
    for (wchar_t& c : k) {
        if (c == 160) c = L' ';
        // One character outside printable Latin-1 rejects the whole keyword; it is not dropped or
        // replaced.
        if (!((c >= 32 && c <= 126) || (c >= 161 && c <= 255))) return {};
    }
    return k;
}

// Turns CR LF and a lone CR into LF. Any other control character except tab gives an empty result,
// which a caller cannot tell from an empty text. The length limit applies to the input, so a CR LF
// pair counts as two characters.
std::wstring NormaliseText(std::wstring_view text) {
    std::wstring t(text.substr(0, kMaxTextChars));
    std::wstring out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        wchar_t c = t[i];
        if (c == L'\r') {
            if (i + 1 < t.size() && t[i + 1] == L'\n') ++i;
            c = L'\n';
        } else if (c < 32 && c != L'\t' && c != L'\n') {
            return {};
        }
        out.push_back(c);
    }
    return out;
}

std::int32_t StandardKeywordID(std::wstring_view keyword) {
    for (int i = 0; i < 10; ++i) {
        if (SameKeyword(keyword, kStandardKeywords[i])) return 1 << i;
    }
    return 0;
}

// The reverse of StandardKeywordID. Only a single bit matches, so a combination such as 3 gives an
// empty view. The view points at a literal and stays valid.
std::wstring_view StandardKeyword(std::int32_t id) {
    for (int i = 0; i < 10; ++i) {
        if (id == (1 << i)) return kStandardKeywords[i];
    }
    return {};
}

}  // namespace png_writer_text

namespace png_value {

namespace {

// Days from 1 March of year 0 of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end, where it shifts no other month.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years; plain division would
    // round towards zero. An era is 400 years, or 146097 days.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The formula gives the days before a month counted from March: 0 for March, (153 + 2) / 5 =
    // 31 for April.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe);
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on the era's final
    // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

const std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);  // serial 0

// The system's date range: 1 January 100 to 31 December 9999.
constexpr double kMinSerial = -657434.0;
constexpr double kMaxSerial = 2958465.99999;

int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// True only if the whole text, apart from blanks around it, is one finite number. The trailing
// blanks must go first because wcstod stops at them and the end test would fail.
bool ParseNumber(std::wstring_view s, double& out) {
    std::wstring t(s);
    const std::size_t first = t.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return false;
    const std::size_t last = t.find_last_not_of(L" \t");
    t = t.substr(first, last - first + 1);
    wchar_t* end = nullptr;
    out = std::wcstod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(out);
}

// yyyy-mm-dd, optionally followed by a space or T and hh:mm[:ss].
bool ParseDate(std::wstring_view s, double& serial) {
    CivilTime t{};
    wchar_t sep = 0;
    wchar_t rest[2] = {};
    const std::wstring text(s);
    // The count of converted fields tells the forms apart: 3 is a date alone, 6 has hours and
    // minutes, 7 has seconds too. The last field catches a character after the seconds, which
    // makes the count 8 and fails.
    int n = std::swscanf(text.c_str(), L"%4d-%2d-%2d%lc%2d:%2d:%2d%1lc", &t.year, &t.month, &t.day,
                         &sep, &t.hour, &t.minute, &t.second, rest);
    if (n == 3) return ToSerial(t, serial);
    if (sep != L' ' && sep != L'T') return false;
    if (n == 6) {
        t.second = 0;
        return ToSerial(t, serial);
    }
    return n == 7 && ToSerial(t, serial);
}

// Leaves the time out at midnight. ParseDate reads both forms back.
std::wstring DateText(double serial) {
    const CivilTime t = FromSerial(serial);
    wchar_t buf[32];
    if (t.hour == 0 && t.minute == 0 && t.second == 0) {
        std::swprintf(buf, 32, L"%04d-%02d-%02d", t.year, t.month, t.day);
    } else {
        std::swprintf(buf, 32, L"%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
    }
    return buf;
}

}  // namespace

CivilTime FromSerial(double serial) {
    double whole = std::trunc(serial);
    // The fraction is the time of day on both sides of serial 0.
    std::int64_t seconds = std::llround(std::fabs(serial - whole) * 86400.0);
    // Rounding to whole seconds can reach a full day: 1.999999 gives 86400 seconds, which becomes
    // day 2 at 00:00:00 instead of hour 24.
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += serial < 0 ? -1 : 1;
    }
    CivilTime t{};
    CivilFromDays(kEpoch + static_cast<std::int64_t>(whole), t.year, t.month, t.day);
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    return t;
}

bool ToSerial(const CivilTime& t, double& serial) {
    // The month is tested before DaysInMonth is called, which uses it as an array index.
    if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59) {
        return false;
    }
    const double days = static_cast<double>(
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
        kEpoch);
    const double time = (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
    // Before serial 0 the time is subtracted, since FromSerial reads the fraction without its
    // sign: 29 December 1899 06:00 is day -1 and becomes -1.25, not -0.75.
    serial = days < 0 ? days - time : days + time;
    return true;
}

// Empty counts as 0 and true as -1; Null and texts that are no number fail. Dates give their
// rounded serial.
bool ToLong(const PngValue& value, std::int32_t& out) {
    double d = 0;
    if (std::holds_alternative<std::monostate>(value)) {
        d = 0;
    } else if (const bool* b = std::get_if<bool>(&value)) {
        d = *b ? -1 : 0;
    } else if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        out = *i;
        return true;
    } else if (const double* x = std::get_if<double>(&value)) {
        d = *x;
    } else if (const PngDate* date = std::get_if<PngDate>(&value)) {
        d = date->serial;
    } else if (const std::wstring* s = std::get_if<std::wstring>(&value)) {
        if (!ParseNumber(*s, d)) return false;
    } else {
        return false;  // Null
    }
    d = std::nearbyint(d);  // half to even, as the system rounds
    // Tested after rounding and written so that NaN fails as well; the cast below would be
    // undefined for values out of range.
    if (!(d >= std::numeric_limits<std::int32_t>::min() &&
          d <= std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    out = static_cast<std::int32_t>(d);
    return true;
}

bool ToDate(const PngValue& value, PngDate& out) {
    double serial = 0;
    if (const PngDate* date = std::get_if<PngDate>(&value)) {
        serial = date->serial;
    } else if (const std::wstring* s = std::get_if<std::wstring>(&value)) {
        if (!ParseDate(*s, serial)) return false;
    } else if (std::holds_alternative<PngNull>(value)) {
        return false;
    } else {
        // Empty, Boolean and integer values go through ToLong, so an empty value becomes serial 0,
        // 30 December 1899. Doubles skip it to keep their time of day.
        std::int32_t whole = 0;
        if (const double* x = std::get_if<double>(&value)) {
            serial = *x;
        } else if (ToLong(value, whole)) {
            serial = whole;
        }
    }
    if (!(serial >= kMinSerial && serial <= kMaxSerial)) return false;
    out.serial = serial;
    return true;
}

bool ToText(const PngValue& value, std::wstring& out) {
    if (std::holds_alternative<std::monostate>(value)) {
        out.clear();
    } else if (const std::wstring* s = std::get_if<std::wstring>(&value)) {
        out = *s;
    } else if (const bool* b = std::get_if<bool>(&value)) {
        out = *b ? L"True" : L"False";
    } else if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        out = std::to_wstring(*i);
    } else if (const double* x = std::get_if<double>(&value)) {
        wchar_t buf[40];
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads 0.3.
        std::swprintf(buf, 40, L"%.15G", *x);
        out = buf;
    } else if (const PngDate* date = std::get_if<PngDate>(&value)) {
        // A PngDate can hold any double, so the range is checked before FromSerial converts it to
        // integers.
        if (!(date->serial >= kMinSerial && date->serial <= kMaxSerial)) return false;
        out = DateText(date->serial);
    } else {
        return false;  // Null
    }
    return true;
}

}  // namespace png_value
