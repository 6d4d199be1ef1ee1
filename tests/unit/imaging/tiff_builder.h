// A small TIFF for the tests of what the platform decodes (GDI+, the
// system's imaging codecs): the engine has no TIFF reader of its own.
#pragma once

#include <cstdint>
#include <vector>

namespace tifftest {

using Bytes = std::vector<std::uint8_t>;

// An uncompressed baseline RGB TIFF (little-endian, one strip), with an
// orientation tag when `orientation` is not 0.
inline Bytes MakeTiff(int w, int h, const std::vector<std::uint32_t>& rgb,
                      std::uint32_t orientation = 0) {
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](std::uint32_t v) {
        t.push_back(static_cast<std::uint8_t>(v));
        t.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const std::uint32_t kEntries = orientation != 0 ? 10 : 9;
    const std::uint32_t bitsAt = 8 + 2 + kEntries * 12 + 4;
    const std::uint32_t stripAt = bitsAt + 6;
    const std::uint32_t stripBytes = static_cast<std::uint32_t>(w * h * 3);
    u16(kEntries);
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count,
                     std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    entry(256, 4, 1, static_cast<std::uint32_t>(w));  // ImageWidth
    entry(257, 4, 1, static_cast<std::uint32_t>(h));  // ImageLength
    entry(258, 3, 3, bitsAt);                         // BitsPerSample 8, 8, 8
    entry(259, 3, 1, 1);                              // no compression
    entry(262, 3, 1, 2);                              // RGB
    entry(273, 4, 1, stripAt);                        // StripOffsets
    if (orientation != 0) entry(274, 3, 1, orientation);
    entry(277, 3, 1, 3);                              // SamplesPerPixel
    entry(278, 4, 1, static_cast<std::uint32_t>(h));  // RowsPerStrip
    entry(279, 4, 1, stripBytes);                     // StripByteCounts
    u32(0);
    u16(8), u16(8), u16(8);
    for (std::uint32_t v : rgb) {
        t.push_back(static_cast<std::uint8_t>(v >> 16));
        t.push_back(static_cast<std::uint8_t>(v >> 8));
        t.push_back(static_cast<std::uint8_t>(v));
    }
    return t;
}

}  // namespace tifftest
