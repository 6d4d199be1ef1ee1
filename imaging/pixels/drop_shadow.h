// A drop shadow: the picture's silhouette, box-blurred, in one colour.
#pragma once

#include <cstdint>

#include "imaging/pixels/pixel_views.h"

namespace drop_shadow {

// Fills `shadow` ((src.width + spread) x (src.height + spread), spread >= 0):
// its pixel (x, y) takes as alpha the sum of the source's alpha over the
// source pixels (x - spread ... x, y - spread ... y) (pixels outside the
// source counting 0) divided by (spread + 1)^2, and the colour `color`
// (0x00BBGGRR) premultiplied by it. The sums are running sums, so each pixel
// costs the same whatever the spread.
void Blur(render::ConstPixels src, std::int32_t spread, std::int32_t color, render::Pixels shadow);

}  // namespace drop_shadow
