// The preview of a placement while the player places the picture: drawn
// from a reduced copy of the picture, so that a drag step costs about what
// the preview's own size costs, whatever the picture's size.
//
// The preview shows the whole slot picture stretched over the box (as the
// stored picture is drawn there), so the box's two axes scale differently.
// Fitting commutes with scaling the picture and the region alike, so the
// reduced copy is made stretched by the box's own two scales, and the fit of
// it to the region as the box shows it is the preview itself, pixel for box
// pixel, with no second stretch.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/pixels/fit.h"

namespace placed_preview {

// The slot, its used region (at its top-left corner) and the preview box
// that shows the whole slot, in pixels.
struct Frame {
    fit::Size slot, region;
    SIZE box{};
};

// The region as the box shows it; a side of at least one pixel.
fit::Size RegionInBox(const Frame& frame);
// A point of the box (its pixel's centre) in region pixels, and a move by
// box pixels in region pixels.
double ToRegionX(const Frame& frame, double boxX);
double ToRegionY(const Frame& frame, double boxY);

struct Reduced {
    std::vector<std::uint8_t> bits;  // the engine's pixels, bottom row first
    fit::Size size;
};

// The copy of an upright picture to draw the box from: scaled so that
// filling the box's region at zoom `sharpUpTo` takes it as it is (a zoom
// beyond that enlarges it). False when it cannot be made.
bool Reduce(fit::ConstPixels picture, const Frame& frame, double sharpUpTo, Reduced& out);

// Draws the placement into the preview, a 32-bit top-down DIB section of
// the box's size, over the box's dark ground as the stored picture is
// drawn. `work` is kept between steps. False, the preview unchanged, when
// the preview is not such a section or the fit fails.
bool Draw(const Reduced& reduced, const Frame& frame, const fit::Placement& placement,
          HBITMAP preview, std::vector<std::uint8_t>& work);

// The box's dark ground, under a picture with see-through parts.
inline constexpr COLORREF kGround = RGB(24, 26, 32);

}  // namespace placed_preview
