// Window regions from one-pixel-high boxes (see imaging/pixels/alpha_shapes.h).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/pixels/alpha_shapes.h"

namespace region_win {

// The boxes as one region made in one call: a rectangle list whose bounds
// run from x 0 to `width` and from the first box's top to the last box's
// bottom. Null on failure.
HRGN RegionInOneCall(std::span<const alpha_shapes::Box> boxes, std::int32_t width);

// The same region made `batch` boxes at a time and joined; null (nothing
// left behind) when any part fails.
HRGN RegionInBatches(std::span<const alpha_shapes::Box> boxes, std::int32_t width,
                     std::size_t batch);

// One call; when that fails and there are more than 2000 boxes, batches of
// 2000 (older systems limit how many rectangles one call takes).
HRGN RegionFromBoxes(std::span<const alpha_shapes::Box> boxes, std::int32_t width);

}  // namespace region_win
