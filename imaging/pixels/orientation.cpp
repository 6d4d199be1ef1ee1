// Mirrors and quarter turns of 32-bit pixel rows. Mirrors and the half turn
// go row by row (and can work in place); the quarter turns read the stored
// picture column-wise, tile by tile, so that the rows a tile reads stay in
// the cache while it is written.
#include "imaging/pixels/orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pixels {

namespace {

constexpr std::size_t kPixelBytes = 4;
// A tile's side in pixels: 64 source rows of 64 pixels are 16 KiB.
constexpr std::uint32_t kTile = 64;

bool Overlap(const codec::PixelSpan& a, std::size_t aBytes, const codec::PixelSpan& b,
             std::size_t bBytes) {
    const auto pa = reinterpret_cast<std::uintptr_t>(a.bits);
    const auto pb = reinterpret_cast<std::uintptr_t>(b.bits);
    return pa < pb + bBytes && pb < pa + aBytes;
}

void ReverseRow(std::uint8_t* row, std::uint32_t width) {
    std::uint8_t* left = row;
    std::uint8_t* right = row + (static_cast<std::size_t>(width) - 1) * kPixelBytes;
    while (left < right) {
        std::uint8_t t[kPixelBytes];
        std::memcpy(t, left, kPixelBytes);
        std::memcpy(left, right, kPixelBytes);
        std::memcpy(right, t, kPixelBytes);
        left += kPixelBytes;
        right -= kPixelBytes;
    }
}

void CopyReversed(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t width) {
    const std::uint8_t* s = src + (static_cast<std::size_t>(width) - 1) * kPixelBytes;
    for (std::uint32_t x = 0; x < width; ++x, dst += kPixelBytes, s -= kPixelBytes)
        std::memcpy(dst, s, kPixelBytes);
}

// 1 to 4 in place: mirror top-bottom by swapping rows, left-right by
// reversing each row; the half turn is both.
void MirrorInPlace(const codec::PixelSpan& p, bool topBottom, bool leftRight) {
    const std::size_t rowBytes = static_cast<std::size_t>(p.width) * kPixelBytes;
    if (topBottom) {
        for (std::uint32_t y = 0; y < p.height / 2; ++y)
            std::swap_ranges(p.Row(y), p.Row(y) + rowBytes, p.Row(p.height - 1 - y));
    }
    if (leftRight) {
        for (std::uint32_t y = 0; y < p.height; ++y) ReverseRow(p.Row(y), p.width);
    }
}

// 1 to 4 into other memory.
void MirrorCopy(const codec::PixelSpan& src, const codec::PixelSpan& dst, bool topBottom,
                bool leftRight) {
    const std::size_t rowBytes = static_cast<std::size_t>(src.width) * kPixelBytes;
    for (std::uint32_t y = 0; y < dst.height; ++y) {
        const std::uint8_t* from = src.Row(topBottom ? src.height - 1 - y : y);
        if (leftRight) {
            CopyReversed(dst.Row(y), from, src.width);
        } else {
            std::memcpy(dst.Row(y), from, rowBytes);
        }
    }
}

// 5 to 8. Upright pixel (x, y), counted from the top left, comes from the
// stored column sx = y (5, 6) or width - 1 - y (7, 8), and the stored row
// sy = x (5, 8) or height - 1 - x (6, 7): along an upright row the source
// walks down or up a stored column.
void QuarterTurn(const codec::PixelSpan& src, const codec::PixelSpan& dst,
                 std::uint8_t orientation) {
    const bool columnFromLeft = orientation == 5 || orientation == 6;
    const bool rowFromTop = orientation == 5 || orientation == 8;
    // Memory holds the bottom row first: a step down the stored picture is a
    // step back in memory.
    const auto rowStep = static_cast<std::ptrdiff_t>(src.width) * kPixelBytes;
    const std::ptrdiff_t step = rowFromTop ? -rowStep : rowStep;
    for (std::uint32_t ty = 0; ty < dst.height; ty += kTile) {
        const std::uint32_t yEnd = std::min(dst.height, ty + kTile);
        for (std::uint32_t tx = 0; tx < dst.width; tx += kTile) {
            const std::uint32_t xEnd = std::min(dst.width, tx + kTile);
            for (std::uint32_t y = ty; y < yEnd; ++y) {
                const std::uint32_t sx = columnFromLeft ? y : src.width - 1 - y;
                const std::uint32_t sy = rowFromTop ? tx : src.height - 1 - tx;
                const std::uint8_t* s = src.Row(sy) + static_cast<std::size_t>(sx) * kPixelBytes;
                std::uint8_t* d = dst.Row(y) + static_cast<std::size_t>(tx) * kPixelBytes;
                for (std::uint32_t i = 0; i < xEnd - tx; ++i)
                    std::memcpy(d + i * kPixelBytes, s + static_cast<std::ptrdiff_t>(i) * step,
                                kPixelBytes);
            }
        }
    }
}

}  // namespace

const char* ErrorName(OrientError e) {
    switch (e) {
        case OrientError::None:
            return "no error";
        case OrientError::BadOrientation:
            return "an orientation outside 1 to 8";
        case OrientError::BadPixels:
            return "the pixels do not hold the picture, or overlap";
    }
    return "unknown error";
}

Size UprightSize(std::uint32_t width, std::uint32_t height, std::uint8_t orientation) {
    if (orientation >= 5 && orientation <= 8) return {height, width};
    return {width, height};
}

OrientError TurnUpright(const codec::PixelSpan& stored, std::uint8_t orientation,
                        const codec::PixelSpan& upright) {
    if (orientation < 1 || orientation > 8) return OrientError::BadOrientation;
    const Size size = UprightSize(stored.width, stored.height, orientation);
    if (!stored.Holds(stored.width, stored.height) || !upright.Holds(size.width, size.height))
        return OrientError::BadPixels;
    const std::size_t bytes = static_cast<std::size_t>(stored.width) * stored.height * kPixelBytes;
    if (bytes == 0) return OrientError::None;
    const bool inPlace = stored.bits == upright.bits;
    if (orientation <= 4) {
        const bool topBottom = orientation == 3 || orientation == 4;
        const bool leftRight = orientation == 2 || orientation == 3;
        if (inPlace) {
            MirrorInPlace(upright, topBottom, leftRight);
            return OrientError::None;
        }
        if (Overlap(stored, bytes, upright, bytes)) return OrientError::BadPixels;
        MirrorCopy(stored, upright, topBottom, leftRight);
        return OrientError::None;
    }
    if (Overlap(stored, bytes, upright, bytes)) return OrientError::BadPixels;
    QuarterTurn(stored, upright, orientation);
    return OrientError::None;
}

}  // namespace pixels
