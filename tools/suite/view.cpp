/*
 * Works out the size at which the viewer shows a picture and the text of its title, from plain
 * values and without shared state.
 */
#include "tools/suite/view.h"

#include <algorithm>

namespace suite {

Extent FitInside(Extent picture, Extent room) {
    if (picture.width == 0 || picture.height == 0) return {1, 1};
    room.width = std::max<uint32_t>(room.width, 1);
    room.height = std::max<uint32_t>(room.height, 1);
    if (picture.width <= room.width && picture.height <= room.height) return picture;
    // Scale by the tighter side: compare w/W with h/H without division.
    const uint64_t byWidth = uint64_t{room.width} * picture.height;
    // 64-bit products, since two 32-bit sides multiplied can exceed 32 bits.
    const uint64_t byHeight = uint64_t{room.height} * picture.width;
    Extent out;
    // For 400 x 200 in a room of 100 x 100, byWidth is 20000 and byHeight 40000: width is tighter,
    // and the height becomes 20000 / 400 = 50.
    if (byWidth <= byHeight) {
        out.width = room.width;
        out.height = static_cast<uint32_t>(byWidth / picture.width);
    } else {
        out.height = room.height;
        out.width = static_cast<uint32_t>(byHeight / picture.height);
    }
    // Very thin pictures divide down to 0: 1000 x 1 in 100 x 100 gives height 100 / 1000.
    out.width = std::max<uint32_t>(out.width, 1);
    out.height = std::max<uint32_t>(out.height, 1);
    return out;
}

std::string ViewTitle(const std::string& archive, const std::vector<std::string>& path,
                      Extent picture) {
    std::string title = archive;
    std::string joined;
    for (const std::string& part : path) {
        if (!joined.empty()) joined += " > ";
        // FSH names are four raw bytes, often padded with blanks or NULs.
        std::string shown;
        // NULs become blanks first, so one loop trims both kinds of padding.
        for (char c : part) shown += (c == '\0') ? ' ' : c;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        joined += shown.empty() ? "(unnamed)" : shown;
    }
    if (!joined.empty()) title += " - " + joined;
    title += " (" + std::to_string(picture.width) + " x " + std::to_string(picture.height) + ")";
    return title;
}

}  // namespace suite
