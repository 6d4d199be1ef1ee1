// Fitting a picture of any size to a background slot: the picture is scaled
// to cover the slot's used region (its top-left part, the part the game
// shows), centred on that region, and the slot pixels beyond the scaled
// picture continue its edge pixels. A placement (below) chooses otherwise:
// fit the whole picture in the region or stretch it to the region, put
// another of its points at the region's centre, zoom in or out.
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
    BadPlacement,  // a placement out of its ranges (PlacementOutOfRange says why)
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

// ---- Placing the picture ----
//
// fill scales the picture by s = zoom x max(RW / w, RH / h), fit by
// s = zoom x min(RW / w, RH / h); stretch scales it to exactly RW x RH (the
// point and the zoom do not apply). The picture's point (x % of w, y % of h)
// goes to the region's centre: the scaled picture's left edge is
// RW / 2 - s x w x / 100, then held so that a picture wider than the region
// still covers it and a narrower one stays inside it; the top alike.

enum class Mode : std::uint8_t { Fill, Fit, Stretch };

struct Placement {
    Mode mode = Mode::Fill;
    double x = 50, y = 50;  // percent of the picture's width and height put at the region's centre
    double zoom = 1;        // 1 to 8 for fill, 0.25 to 8 for fit; x, y 0 to 100
};

inline constexpr double kMaxZoom = 8;
inline constexpr double kMinFillZoom = 1;
inline constexpr double kMinFitZoom = 0.25;

// The least zoom of a mode (fill's 1, fit's 0.25; stretch has none of its
// own and takes fit's).
double MinZoom(Mode mode);

// Why a placement is out of range, as one line of English; nullptr when it
// is in range. Not-a-number is out of every range.
const char* PlacementOutOfRange(const Placement& p);

// Where the scaled picture lies in region coordinates (top-left origin),
// held as the placement says: left, top, and the scaled width and height.
struct Layout {
    double left, top, width, height;
};
Layout PlaceInRegion(Size picture, Size region, const Placement& p);

// The placement after the picture was moved by (dx, dy) region pixels (a
// drag): x, y re-derived from the held position, so a drag past an edge
// does not pile up beyond it. Stretch does not move.
Placement Moved(Size picture, Size region, const Placement& p, double dx, double dy);

// The placement after zooming by `factor` around the region point (px, py)
// (the wheel): the picture point under it stays under it where the holding
// allows; the zoom is kept within its mode's range. Stretch does not zoom.
Placement Zoomed(Size picture, Size region, const Placement& p, double factor, double px,
                 double py);

// Fills all of `slot` with `picture` placed in the region at the slot's
// top-left corner; slot pixels beyond the region continue the scaled
// picture's edge as the fit does. Where fit leaves the region uncovered it
// shows bands: the picture itself filling the region, strongly blurred and
// slightly darkened. The default placement gives the very bytes of the fit
// above. On an error the slot is left as it was.
Error FitToSlot(ConstPixels picture, Size region, Pixels slot, const Placement& p,
                const Limits& limits = {});

}  // namespace fit
