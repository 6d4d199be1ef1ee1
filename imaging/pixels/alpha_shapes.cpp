// Alpha-channel scans: a pixel is visible when its alpha byte is not 0.
#include "imaging/pixels/alpha_shapes.h"

#include <algorithm>
#include <cstring>

namespace alpha_shapes {

namespace {

// Three scans share one test, the fourth byte of a pixel, and none looks at colour. A helper finds
// the outer visible columns of a row, or says the row is blank; both the single bounding box and
// the one-box-per-row list are built on it. The per-run list walks the row itself, and the mask
// copy takes alpha bytes as they are. Boxes are in view coordinates with exclusive right and
// bottom edges.
inline bool Visible(const std::uint8_t* pixel) {
    return pixel[3] != 0;
}

// First and last visible column of a row, or false.
bool RowExtent(const std::uint8_t* row, std::int32_t width, std::int32_t& first,
               std::int32_t& last) {
    std::int32_t x = 0;
    while (x < width && !Visible(row + static_cast<std::size_t>(x) * 4)) ++x;
    if (x == width) return false;
    first = x;
    // The backward scan has no lower bound because column `first` is visible and stops it at the
    // latest.
    std::int32_t y = width - 1;
    while (!Visible(row + static_cast<std::size_t>(y) * 4)) --y;
    last = y;
    return true;
}

}  // namespace

void AlphaMask(render::ConstPixels px, render::Rect r, std::size_t rowLength, bool bottomUp,
               std::uint8_t* out) {
    for (std::int32_t y = 0; y < r.height; ++y) {
        const std::uint8_t* s = px.At(r.x, r.y + y);
        // With height 3 and `bottomUp`, source row 0 goes to output row 2.
        const std::size_t outRow = static_cast<std::size_t>(bottomUp ? r.height - 1 - y : y);
        std::uint8_t* d = out + outRow * rowLength;
        for (std::int32_t x = 0; x < r.width; ++x) d[x] = s[static_cast<std::size_t>(x) * 4 + 3];
    }
}

bool VisibleBounds(render::ConstPixels px, Box& box) {
    std::int32_t top = 0;
    std::int32_t first = 0, last = 0;
    while (top < px.height && !RowExtent(px.At(0, top), px.width, first, last)) ++top;
    if (top == px.height) return false;
    // Row `top` is known to hold a visible pixel, so the upward scan ends there at the latest.
    std::int32_t bottom = px.height - 1;
    // Saved now, since the scan from the bottom overwrites `first` and `last`.
    std::int32_t left = first, right = last;
    while (!RowExtent(px.At(0, bottom), px.width, first, last)) --bottom;
    left = std::min(left, first);
    right = std::max(right, last);
    // Rows between: only columns outside the box found so far can widen it.
    for (std::int32_t y = top + 1; y < bottom; ++y) {
        const std::uint8_t* row = px.At(0, y);
        for (std::int32_t x = 0; x < left; ++x) {
            if (Visible(row + static_cast<std::size_t>(x) * 4)) {
                left = x;
                break;
            }
        }
        for (std::int32_t x = px.width - 1; x > right; --x) {
            if (Visible(row + static_cast<std::size_t>(x) * 4)) {
                right = x;
                break;
            }
        }
    }
    box = {left, top, right + 1, bottom + 1};
    return true;
}

void RowBoxes(render::ConstPixels px, bool perRun, std::vector<Box>& boxes) {
    boxes.clear();
    for (std::int32_t y = 0; y < px.height; ++y) {
        const std::uint8_t* row = px.At(0, y);
        if (!perRun) {
            std::int32_t first = 0, last = 0;
            if (RowExtent(row, px.width, first, last)) boxes.push_back({first, y, last + 1, y + 1});
            continue;
        }
        // A row with visible columns 1, 2 and 5 gives boxes 1 to 3 and 5 to 6.
        std::int32_t x = 0;
        while (x < px.width) {
            while (x < px.width && !Visible(row + static_cast<std::size_t>(x) * 4)) ++x;
            if (x == px.width) break;
            const std::int32_t start = x;
            while (x < px.width && Visible(row + static_cast<std::size_t>(x) * 4)) ++x;
            boxes.push_back({start, y, x, y + 1});
        }
    }
}

}  // namespace alpha_shapes
