// The shadow's box blur: a running total per source column over the last
// spread + 1 rows, and along each row a running total of those column
// totals over the last spread + 1 columns. The division by the box's area
// is a multiplication by a 40-bit reciprocal, exact for every sum a box of
// at most 21 x 21 bytes can reach.
#include "imaging/pixels/drop_shadow.h"

#include <vector>

namespace drop_shadow {

void Blur(render::ConstPixels src, std::int32_t spread, std::int32_t color, render::Pixels shadow) {
    const std::int32_t n = spread;
    const auto area = static_cast<std::uint64_t>(n + 1) * static_cast<std::uint64_t>(n + 1);
    // q = sum x m >> 40 with m = ceil(2^40 / area) is sum \ area for every
    // sum below 2^40 / area, far above the largest, 255 x area.
    const std::uint64_t reciprocal = ((std::uint64_t{1} << 40) + area - 1) / area;
    const std::uint32_t blue = (static_cast<std::uint32_t>(color) >> 16) & 255;
    const std::uint32_t green = (static_cast<std::uint32_t>(color) >> 8) & 255;
    const std::uint32_t red = static_cast<std::uint32_t>(color) & 255;

    std::vector<std::uint32_t> columns(static_cast<std::size_t>(src.width), 0);
    for (std::int32_t y = 0; y < shadow.height; ++y) {
        // The column totals cover source rows y - n ... y.
        if (y < src.height) {
            const std::uint8_t* row = src.At(0, y);
            for (std::int32_t x = 0; x < src.width; ++x) columns[x] += row[x * 4 + 3];
        }
        if (y - n - 1 >= 0 && y - n - 1 < src.height) {
            const std::uint8_t* row = src.At(0, y - n - 1);
            for (std::int32_t x = 0; x < src.width; ++x) columns[x] -= row[x * 4 + 3];
        }
        std::uint8_t* out = shadow.At(0, y);
        std::uint64_t sum = 0;
        for (std::int32_t x = 0; x < shadow.width; ++x, out += 4) {
            if (x < src.width) sum += columns[x];
            if (x - n - 1 >= 0 && x - n - 1 < src.width) sum -= columns[x - n - 1];
            const auto a = static_cast<std::uint32_t>((sum * reciprocal) >> 40);
            if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            out[0] = static_cast<std::uint8_t>(blue * a / 255);
            out[1] = static_cast<std::uint8_t>(green * a / 255);
            out[2] = static_cast<std::uint8_t>(red * a / 255);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
}

}  // namespace drop_shadow
