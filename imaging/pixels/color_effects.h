// Per-pixel colour effects over premultiplied BGRA pixels (4 bytes a pixel,
// any row order), in place: grayscale, lightening and darkening, inverse,
// colour keying and tinting. Pixels whose alpha is 0 are never changed. The
// loops run four pixels at a time with SSE2, eight with AVX2 where the
// processor has it; every path gives the same bytes as the scalar rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/pixels/graphic_parsers.h"

namespace color_effects {

using Pixels = std::span<std::uint8_t>;

// The opaque pixel of a colour 0x00BBGGRR, as the 32-bit value of its bytes.
constexpr std::uint32_t OpaquePixel(std::int32_t color) {
    const auto c = static_cast<std::uint32_t>(color);
    return 0xFF000000u | (c & 255) << 16 | (c & 0xFF00) | (c >> 16 & 255);
}

// Blue, green and red all become wB x B + wG x G + wR x R of the pixel's
// bytes, rounded to a byte (halves to even); the sum is exact in double
// precision.
void GrayScale(Pixels pixels, GrayWeights w);

// Adds `percent` (-100 ... 100, not 0) of full brightness: with P = percent /
// 100 x 255 (single precision) and alpha A, each colour byte c becomes
// c + Round(A x P) \ 255, at most A when lightening and at least 0 when
// darkening. `src` and `dst` (count pixels each) may be the same memory.
void Lighten(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, float percent);

// Each colour byte c becomes A - c.
void Invert(Pixels pixels);

// Pixels equal to `key` (a whole BGRA value) become fully transparent;
// returns how many did.
std::size_t KeyToTransparent(Pixels pixels, std::uint32_t key);
// Fully transparent pixels (all four bytes 0) become `key`; returns how many.
std::size_t TransparentToKey(Pixels pixels, std::uint32_t key);

// Tints towards `color` (0x00BBGGRR) by `opacity` percent (1 ... 100): each
// colour byte c with the colour's channel K becomes
// (A x opacity x K + 255 x (100 - opacity) x c) \ 25500.
void BlendToColor(Pixels pixels, std::int32_t color, std::int32_t opacity);

}  // namespace color_effects
