// Window regions from boxes: one ExtCreateRegion call where the system takes
// that many rectangles, else batches joined with CombineRgn.
#include "imaging/platform/region_win.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace region_win {

namespace {

// Also the threshold for the retry: at or below this count a single batch would only repeat the
// call that has just failed.
constexpr std::size_t kBatch = 2000;

}  // namespace

HRGN RegionInOneCall(std::span<const alpha_shapes::Box> boxes, std::int32_t width) {
    if (boxes.empty()) return nullptr;
    std::vector<std::uint8_t> data;
    try {
        // RGNDATA is a header followed directly by the rectangles: 32 bytes plus 16 for each, so 3
        // boxes take 80 bytes.
        data.resize(sizeof(RGNDATAHEADER) + boxes.size() * sizeof(RECT));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    RGNDATAHEADER header{};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(boxes.size());
    header.nRgnSize = static_cast<DWORD>(boxes.size() * sizeof(RECT));
    // The bounds come from the first and last box alone, so the boxes must be ordered from top to
    // bottom.
    header.rcBound = {0, boxes.front().top, width, boxes.back().bottom};
    std::memcpy(data.data(), &header, sizeof header);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const RECT rc{boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom};
        std::memcpy(data.data() + sizeof header + i * sizeof(RECT), &rc, sizeof rc);
    }
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                           reinterpret_cast<const RGNDATA*>(data.data()));
}

HRGN RegionInBatches(std::span<const alpha_shapes::Box> boxes, std::int32_t width,
                     std::size_t batch) {
    // A batch of 0 would never advance the loop below.
    if (boxes.empty() || batch == 0) return nullptr;
    HRGN whole = nullptr;
    // With 4500 boxes and a batch of 2000 the parts start at 0, 2000 and 4000, and the last one
    // holds 500.
    for (std::size_t start = 0; start < boxes.size(); start += batch) {
        HRGN part =
            RegionInOneCall(boxes.subspan(start, std::min(batch, boxes.size() - start)), width);
        if (part == nullptr) {
            if (whole != nullptr) DeleteObject(whole);
            return nullptr;
        }
        if (whole == nullptr) {
            // The first part becomes the accumulator and must not be deleted as the later ones
            // are.
            whole = part;
            continue;
        }
        // CombineRgn accepts the destination as a source too and copies from `part`, which can
        // therefore be deleted before the result is checked.
        const int joined = CombineRgn(whole, whole, part, RGN_OR);
        DeleteObject(part);
        if (joined == ERROR) {
            DeleteObject(whole);
            return nullptr;
        }
    }
    return whole;
}

HRGN RegionFromBoxes(std::span<const alpha_shapes::Box> boxes, std::int32_t width) {
    HRGN region = RegionInOneCall(boxes, width);
    if (region == nullptr && boxes.size() > kBatch) region = RegionInBatches(boxes, width, kBatch);
    return region;
}

}  // namespace region_win
