// The views over 32-bit premultiplied pixel buffers (bottom row first, Width
// x 4 bytes a row) that the pixel routines share: a picture read-only or
// writable, a work buffer of the same layout, and a rectangle given from the
// top-left corner of the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace render {

// A picture's pixels, read-only or writable; rows bottom-up.
struct ConstPixels {
    const std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;

    const std::uint8_t* At(std::int32_t x, std::int32_t yFromTop) const {
        return bits + (static_cast<std::size_t>(height - 1 - yFromTop) * width + x) * 4;
    }
};

// The same, writable.
struct Pixels {
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::uint8_t* At(std::int32_t x, std::int32_t yFromTop) const {
        return bits + (static_cast<std::size_t>(height - 1 - yFromTop) * width + x) * 4;
    }
    ConstPixels View() const { return {bits, width, height}; }
};

// A work buffer of the same layout.
struct Buffer {
    std::vector<std::uint8_t> bytes;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // Zero-filled; False without memory.
    bool Allocate(std::int32_t w, std::int32_t h) {
        if (w < 1 || h < 1) return false;
        try {
            bytes.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        width = w;
        height = h;
        return true;
    }
    ConstPixels View() const { return {bytes.data(), width, height}; }
};

struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

}  // namespace render
