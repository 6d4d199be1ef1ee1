// Fitting a picture of any size to a background slot: the picture is scaled
// to cover the slot's used region (its top-left part, the part the game
// shows), centred on that region, and the slot pixels beyond the scaled
// picture continue its edge pixels.
//
// With the picture w x h, the region RW x RH and s = max(RW / w, RH / h),
// the scaled picture is w·s x h·s with its centre on the region's centre;
// slot pixel x covers the picture's span (x - ox) / s to (x + 1 - ox) / s,
// ox being the scaled picture's left edge in the slot (rows alike, counted
// from the top). A slot pixel takes the Lanczos-3 filter over that span:
// centred on the span's middle, stretched to the span's width when
// shrinking (every picture pixel under a slot pixel counts) and of one
// picture pixel when enlarging; the picture continues its edge pixels
// under the filter's tails. The filter works on the stored values
// (premultiplied, gamma-encoded), as image tools do, and each result is
// kept a valid premultiplied pixel (no colour above its alpha). A picture
// of exactly the slot's size is the slot picture as it is.
//
// Pixels are the engine's: blue, green, red, alpha premultiplied, rows of
// width x 4 bytes, the bottom row first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/codecs/codec_limits.h"

namespace fit {

enum class Error : std::uint8_t {
    None,
    EmptyPicture,  // the picture has a side of 0
    EmptySlot,     // the slot has a side of 0
    BadRegion,     // the region has a side of 0, or one longer than the slot's
    BadPixels,     // no pixels, or fewer bytes than the size needs
    // Over the limits, not wrong:
    TooLarge,       // the picture or the slot has more pixels than the limit
    TooMuchShrink,  // the picture is more than maxShrink times the region
    OutOfMemory,
};

const char* ErrorName(Error e);
bool IsOverLimit(Error e);

struct Limits {
    // The image object's own ceiling (32 x pixels within a signed 32-bit
    // integer).
    static constexpr std::uint64_t kDefaultMaxPixels = 67108863;
    // The most a picture may shrink, 1 / s. It keeps the filter's 14-bit
    // weights (a few thousand of them under one slot pixel) exact enough
    // and its sums within 32 bits; a lower value is taken, a higher one is
    // not.
    static constexpr std::uint32_t kMaxShrink = 1024;

    std::uint64_t maxPixels = kDefaultMaxPixels;  // picture and slot alike
    std::uint32_t maxShrink = kMaxShrink;
};

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A picture's pixels; `bytes` is the size of the memory at `bits`.
struct ConstPixels {
    const std::uint8_t* bits = nullptr;
    std::size_t bytes = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The slot's pixels: the decoders' own span of the caller's memory.
using Pixels = codec::PixelSpan;

// Fills all of `slot` with `picture` fitted to the region at the slot's
// top-left corner. The two may not share memory. On an error the slot is
// left as it was. Work memory: a few rows of the picture's width and the
// filter's weights, never a copy of the picture.
Error FitToSlot(ConstPixels picture, Size region, Pixels slot, const Limits& limits = {});

}  // namespace fit
