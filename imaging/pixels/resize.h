// Scaling a rectangle of a picture to a new size, nearest neighbour or
// bilinear, straight into the rows of the output (no work buffer), and the
// fit-into-a-box arithmetic. Render's own path and the image object's
// resizing and copying share them.
#pragma once

#include <cstdint>

#include "imaging/pixels/pixel_views.h"

namespace resize {

// Writes `outHeight` rows of `outWidth` pixels to `out` (bottom row first,
// outWidth x 4 bytes a row): rectangle `r` of `src` scaled to |destWidth| x
// |destHeight|, without its first `skipX` columns and without its top rows
// beyond outHeight. Output column x samples the source at (x + skipX) x
// r.width / |destWidth| from the rectangle's left edge, output row y (from
// the bottom) at y x r.height / |destHeight| from its bottom row. Bilinear:
// the pixel there, its right, upper and diagonal neighbours weighted by the
// fractions (the weight of a neighbour beyond the rectangle's last column or
// top row goes to the pixels kept), each channel summed in double precision
// and truncated. False (nothing written) when memory runs out.
bool ScaleRows(render::ConstPixels src, render::Rect r, std::int32_t destWidth,
               std::int32_t destHeight, std::int32_t skipX, bool bilinear, std::uint8_t* out,
               std::int32_t outWidth, std::int32_t outHeight);

// The size that fits a width x height picture into destWidth x destHeight:
// mode 0 keeps its proportions, 1 too but never enlarges, 2 stretches, any
// other keeps the picture's size.
void FitSize(std::int32_t width, std::int32_t height, std::int32_t destWidth,
             std::int32_t destHeight, std::int32_t mode, std::int32_t& newWidth,
             std::int32_t& newHeight);

}  // namespace resize
