// The entries an icon or cursor file lists (the sizes SourceIconSizes
// reports), read by the ICO reader without decoding any image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct IconEntry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitDepth = 0;
};

// True when `bytes` are an icon or cursor file the ICO reader takes (checked
// as its LoadStream checks them for a 32 x 32, 32-bit wish, with no image to
// fill and no GDI+ token); `entries` then lists its entries in file order.
bool ListIconEntries(std::span<const std::uint8_t> bytes, std::vector<IconEntry>& entries);

// The fourth column SourceIconSizes reports for an entry of `bitDepth` bits:
// its number of colours up to 8 bits; past that the fixed values the image
// object's callers know (16776960 up to 23 bits, -16777216 for 24, -1 above).
constexpr std::int32_t IconColorColumn(std::int32_t bitDepth) {
    switch (bitDepth) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 4:
            return 16;
        case 8:
            return 256;
        case 24:
            return -16777216;
        default:
            return bitDepth < 24 ? 16776960 : -1;
    }
}
