#include "app/placed_preview_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace placed_preview {

fit::Size RegionInBox(const Frame& f) {
    auto side = [](std::uint32_t region, std::uint32_t slot, LONG box) {
        if (slot == 0 || box <= 0) return std::uint32_t{1};
        const auto n = static_cast<std::uint32_t>(std::lround(double(region) * box / slot));
        return std::clamp<std::uint32_t>(n, 1, static_cast<std::uint32_t>(box));
    };
    return {side(f.region.width, f.slot.width, f.box.cx),
            side(f.region.height, f.slot.height, f.box.cy)};
}

double ToRegionX(const Frame& f, double boxX) {
    return f.box.cx > 0 ? boxX * f.slot.width / f.box.cx : 0;
}
double ToRegionY(const Frame& f, double boxY) {
    return f.box.cy > 0 ? boxY * f.slot.height / f.box.cy : 0;
}

bool Reduce(fit::ConstPixels picture, const Frame& f, double sharpUpTo, Reduced& out) {
    if (picture.width == 0 || picture.height == 0 || f.region.width == 0 || f.region.height == 0 ||
        f.slot.width == 0 || f.slot.height == 0 || f.box.cx <= 0 || f.box.cy <= 0)
        return false;
    const double w = picture.width, h = picture.height;
    // Fill's scale at zoom 1, then the box's two scales.
    const double s = std::max(f.region.width / w, f.region.height / h) * sharpUpTo;
    double kx = s * f.box.cx / f.slot.width, ky = s * f.box.cy / f.slot.height;
    // A picture of an extreme shape filled would make a long copy: it is
    // kept to a few times the box's area, sharpness giving way.
    const double most = 16.0 * f.box.cx * f.box.cy;
    if (w * kx * h * ky > most) {
        const double t = std::sqrt(most / (w * kx * h * ky));
        kx *= t;
        ky *= t;
    }
    const fit::Size size{static_cast<std::uint32_t>(std::max(1.0, std::round(w * kx))),
                         static_cast<std::uint32_t>(std::max(1.0, std::round(h * ky)))};
    std::vector<std::uint8_t> bits(std::size_t{size.width} * size.height * 4);
    fit::Placement stretch;
    stretch.mode = fit::Mode::Stretch;
    if (fit::FitToSlot(picture, size, {bits.data(), bits.size(), size.width, size.height},
                       stretch) != fit::Error::None)
        return false;
    out.bits = std::move(bits);
    out.size = size;
    return true;
}

bool Draw(const Reduced& reduced, const Frame& f, const fit::Placement& placement, HBITMAP preview,
          std::vector<std::uint8_t>& work) {
    // The system tells no section's row order (its height comes back
    // positive either way): the preview's is top-down by how it is made.
    DIBSECTION dib{};
    if (!preview || !GetObjectW(preview, sizeof(dib), &dib) || !dib.dsBm.bmBits ||
        dib.dsBm.bmBitsPixel != 32 || dib.dsBm.bmWidth != f.box.cx || dib.dsBm.bmHeight != f.box.cy)
        return false;
    const auto bw = static_cast<std::uint32_t>(f.box.cx), bh = static_cast<std::uint32_t>(f.box.cy);
    work.resize(std::size_t{bw} * bh * 4);
    if (fit::FitToSlot(
            {reduced.bits.data(), reduced.bits.size(), reduced.size.width, reduced.size.height},
            RegionInBox(f), {work.data(), work.size(), bw, bh}, placement) != fit::Error::None)
        return false;
    GdiFlush();
    // The fit's rows come bottom first, the preview's top first; a pixel
    // with see-through parts lets the ground through.
    const std::uint8_t ground[3] = {GetBValue(kGround), GetGValue(kGround), GetRValue(kGround)};
    for (std::uint32_t y = 0; y < bh; ++y) {
        const std::uint8_t* from = work.data() + std::size_t{bh - 1 - y} * bw * 4;
        auto* to = static_cast<std::uint8_t*>(dib.dsBm.bmBits) +
                   std::size_t{y} * static_cast<std::size_t>(dib.dsBm.bmWidthBytes);
        for (std::uint32_t x = 0; x < bw; ++x, from += 4, to += 4) {
            const unsigned a = from[3];
            if (a == 255) {
                std::memcpy(to, from, 4);
                continue;
            }
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<std::uint8_t>(from[c] + (ground[c] * (255 - a) + 127) / 255);
            to[3] = 255;
        }
    }
    return true;
}

}  // namespace placed_preview
