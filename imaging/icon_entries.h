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
