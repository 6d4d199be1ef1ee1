// Shapes read from a picture's alpha channel: the alpha bytes of a
// rectangle, the smallest rectangle that holds every visible pixel, and the
// one-pixel-high rectangles a window region is built from. Rectangles are
// counted from the top-left corner; right and bottom are exclusive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/pixels/pixel_views.h"

namespace alpha_shapes {

struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Copies the alpha of rectangle `r` into rows of `rowLength` bytes (at
// least r.width; the rest is left as it is), bottom row first when
// `bottomUp`, else top row first.
void AlphaMask(render::ConstPixels px, render::Rect r, std::size_t rowLength, bool bottomUp,
               std::uint8_t* out);

// The smallest box holding every pixel whose alpha is not 0; false when
// there is none.
bool VisibleBounds(render::ConstPixels px, Box& box);

// One box per row (top row first) from its first to its last visible pixel
// (`perRun` false), or one per run of visible pixels (`perRun` true).
void RowBoxes(render::ConstPixels px, bool perRun, std::vector<Box>& boxes);

}  // namespace alpha_shapes
