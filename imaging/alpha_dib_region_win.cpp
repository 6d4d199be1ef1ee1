// cAlphaDIB::CreateRegion: a window region from the alpha channel, built
// from the boxes alpha_shapes finds, in one system call where possible.
#include <windows.h>

#include <new>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/pixels/alpha_shapes.h"
#include "imaging/platform/region_win.h"

// The caller gets a new region, or null on failure or when there is nothing to cover. An image
// without alpha gives its full rectangle for any valid Style.
void* cAlphaDIB::CreateRegion(std::int32_t Style, std::int32_t xOffset,
                              std::int32_t yOffset) const {
    if (Handle() == nullptr || Style < 0 || Style > 2) return nullptr;
    const render::ConstPixels view{BitsPointer(), width_, height_};
    HRGN region = nullptr;
    if (alpha_ == NoAlpha) {
        region = CreateRectRgn(0, 0, width_, height_);
    } else if (Style == 0) {
        alpha_shapes::Box box;
        // A picture with no visible pixel yields null, not an empty region.
        if (!alpha_shapes::VisibleBounds(view, box)) return nullptr;
        region = CreateRectRgn(box.left, box.top, box.right, box.bottom);
    } else {
        std::vector<alpha_shapes::Box> boxes;
        try {
            // Room for three boxes per column, so a 100-pixel-wide image reserves 300. Both this
            // and later growth can throw, so both sit inside the try.
            boxes.reserve(static_cast<std::size_t>(width_) * 3);
            alpha_shapes::RowBoxes(view, Style == 2, boxes);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        region = region_win::RegionFromBoxes(boxes, width_);
    }
    // The boxes are in image coordinates; the offset moves the finished region.
    if (region != nullptr && (xOffset != 0 || yOffset != 0)) OffsetRgn(region, xOffset, yOffset);
    return region;
}
