// The values that PNG properties are set with and read back as: the few
// kinds a caller of the image object passes (nothing, Null, a number, a
// text, a date). Dates are day serials as the system's date type keeps them:
// days since 30 December 1899, the time of day as the fraction.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

struct PngNull {
    friend bool operator==(const PngNull&, const PngNull&) = default;
};

struct PngDate {
    double serial = 0;
    friend bool operator==(const PngDate&, const PngDate&) = default;
};

// std::monostate is the empty value (nothing stored, or an ID outside the
// table).
using PngValue =
    std::variant<std::monostate, PngNull, bool, std::int32_t, double, std::wstring, PngDate>;
