// What every decoder of the engine shares: the limits a caller sets on what a
// decode may make, and the caller's pixel memory a decoder writes into.
//
// The shape of a decoder (PNG and BMP so far; the others follow it):
//   Result<Info, Error> ReadXxxInfo(bytes, limits)  header checks and limits,
//                                                   nothing large allocated
//   Error DecodeXxx(bytes, info, limits, PixelSpan)  into the caller's pixels
//   const char* ErrorName(Error)                     readable English text
// Over-limit errors are their own enumerators, apart from the ones for
// malformed data, so that a host can tell "too big for you" from "damaged".
#pragma once

#include <cstddef>
#include <cstdint>

namespace codec {

struct Limits {
    // The image object's own ceiling: 32 x width x height must stay within a
    // signed 32-bit integer.
    static constexpr std::uint64_t kDefaultMaxPixels = 67108863;

    std::uint32_t maxWidth = 0x7FFFFFFF;
    std::uint32_t maxHeight = 0x7FFFFFFF;
    std::uint64_t maxPixels = kDefaultMaxPixels;
    // Memory a decoder may allocate for itself, beyond the caller's pixels.
    std::uint64_t maxAllocBytes = std::uint64_t{1} << 33;

    // Width and height within every limit, their product included (both
    // are below 2^32, so the product cannot wrap in 64 bits).
    bool SizeFits(std::uint64_t width, std::uint64_t height) const {
        return width <= maxWidth && height <= maxHeight && width * height <= maxPixels;
    }
};

// Where a decoder puts its picture: premultiplied blue, green, red, alpha,
// `height` rows of width x 4 bytes, the bottom row first (the image object's
// layout). `bytes` is the size of the memory at `bits`; decoders check it.
struct PixelSpan {
    std::uint8_t* bits = nullptr;
    std::size_t bytes = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool Holds(std::uint32_t w, std::uint32_t h) const {
        return bits != nullptr && w == width && h == height && std::uint64_t{w} * h <= bytes / 4;
    }
    std::uint8_t* Row(std::uint32_t yFromTop) const {
        return bits + static_cast<std::size_t>(height - 1 - yFromTop) * width * 4;
    }
};

}  // namespace codec
