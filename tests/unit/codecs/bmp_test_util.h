// Small bitmap files for the BMP tests, assembled field by field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmptest {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// File and info headers (40 bytes), then `palette` (4 bytes an entry), then
// `rows` as given.
inline Bytes MakeBmp(std::int32_t width, std::int32_t height, std::uint16_t bits,
                     std::uint32_t compression, const Bytes& palette, const Bytes& rows) {
    // One allocation of the whole file, parts copied in place.
    Bytes b(54 + palette.size() + rows.size(), 0);
    std::copy(palette.begin(), palette.end(), b.begin() + 54);
    std::copy(rows.begin(), rows.end(),
              b.begin() + 54 + static_cast<std::ptrdiff_t>(palette.size()));
    b[0] = 'B';
    b[1] = 'M';
    const std::uint32_t offset = static_cast<std::uint32_t>(54 + palette.size());
    Put32(b, 2, offset + static_cast<std::uint32_t>(rows.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
    Put32(b, 46, bits <= 8 ? static_cast<std::uint32_t>(palette.size() / 4) : 0);
    return b;
}

}  // namespace bmptest
