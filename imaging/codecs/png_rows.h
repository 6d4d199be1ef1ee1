// Inside the PNG reader: turning one unfiltered row of samples into
// premultiplied blue-green-red-alpha pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// The reader's types by name only: its own header, png_decode.h, builds on
// these converters, so this one does not include it.
namespace png {
struct Info;
enum class Error : std::uint8_t;
}  // namespace png

namespace png::rows {

// The conversion chosen once per picture from its header, palette and
// transparency.
struct Converter {
    // Grey at 1 to 8 bits and palette images: every sample value maps to a
    // finished pixel; `valid` values have one (the palette's entries).
    std::uint32_t lookup[256] = {};
    int valid = 0;
    const Info* info = nullptr;
    // Converts `count` pixels of `src` to `out`, `stepBytes` apart. False: a
    // palette index beyond the palette.
    bool (*convert)(const Converter&, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
                    std::size_t stepBytes) = nullptr;
};

// BadPairing for depth and colour type pairings PNG forbids, BadHeader for a
// transparency the converter cannot use.
Error MakeConverter(const Info& info, Converter& c);

// Bytes that the converters may read past the end of a row (a row buffer
// has this much room to spare).
inline constexpr std::size_t kRowSlack = 16;

}  // namespace png::rows
