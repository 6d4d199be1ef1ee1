// The placement's geometry in doubles: where the scaled picture lies, and
// how a drag and the wheel change the placement.
#include <algorithm>
#include <cmath>

#include "imaging/pixels/fit.h"

namespace fit {

namespace {

bool Within(double v, double lo, double hi) {
    return v >= lo && v <= hi;  // false for not-a-number
}

double Scale(Size picture, Size region, const Placement& p) {
    const double across = static_cast<double>(region.width) / picture.width;
    const double down = static_cast<double>(region.height) / picture.height;
    return p.zoom * (p.mode == Mode::Fit ? std::min(across, down) : std::max(across, down));
}

// A picture side `scaled` long with its leading edge at `edge` in a region
// side: one longer than the region still covers it, a shorter one stays
// inside it.
double Hold(double edge, double scaled, double region) {
    const double room = region - scaled;
    return room < 0 ? std::clamp(edge, room, 0.0) : std::clamp(edge, 0.0, room);
}

// The percent of the picture side put at the region's centre by a leading
// edge; `was` where the side has no room to move (it fits exactly), so the
// point the player chose is not lost.
double PointOf(double edge, double scaled, double region, double was) {
    // A side scaled to the region's own is so up to rounding.
    if (std::fabs(scaled - region) <= 1e-9 * region) return was;
    return std::clamp((region / 2 - edge) / scaled * 100, 0.0, 100.0);
}

// The placement whose layout puts the picture's left edge at `left` and its
// top at `top` at the placement's zoom, held.
Placement At(Size picture, Size region, Placement p, double left, double top) {
    const double s = Scale(picture, region, p);
    const double w = s * picture.width, h = s * picture.height;
    p.x = PointOf(Hold(left, w, region.width), w, region.width, p.x);
    p.y = PointOf(Hold(top, h, region.height), h, region.height, p.y);
    return p;
}

bool Empty(Size picture, Size region) {
    return picture.width == 0 || picture.height == 0 || region.width == 0 || region.height == 0;
}

}  // namespace

double MinZoom(Mode mode) {
    return mode == Mode::Fill ? kMinFillZoom : kMinFitZoom;
}

const char* PlacementOutOfRange(const Placement& p) {
    switch (p.mode) {
        case Mode::Fill:
            if (!Within(p.zoom, kMinFillZoom, kMaxZoom))
                return "the zoom must be from 1 to 8 for fill";
            break;
        case Mode::Fit:
            if (!Within(p.zoom, kMinFitZoom, kMaxZoom))
                return "the zoom must be from 0.25 to 8 for fit";
            break;
        case Mode::Stretch:  // the zoom does not apply, but is kept sane
            if (!Within(p.zoom, kMinFitZoom, kMaxZoom)) return "the zoom must be from 0.25 to 8";
            break;
        default:
            return "the mode must be fill, fit or stretch";
    }
    if (!Within(p.x, 0, 100) || !Within(p.y, 0, 100))
        return "the point must be from 0 to 100 percent of the picture's width and height";
    return nullptr;
}

Layout PlaceInRegion(Size picture, Size region, const Placement& p) {
    const double rw = region.width, rh = region.height;
    if (Empty(picture, region) || p.mode == Mode::Stretch) return {0, 0, rw, rh};
    const double s = Scale(picture, region, p);
    const double w = s * picture.width, h = s * picture.height;
    return {Hold(rw / 2 - w * p.x / 100, w, rw), Hold(rh / 2 - h * p.y / 100, h, rh), w, h};
}

Placement Moved(Size picture, Size region, const Placement& p, double dx, double dy) {
    if (Empty(picture, region) || p.mode == Mode::Stretch) return p;
    const Layout at = PlaceInRegion(picture, region, p);
    return At(picture, region, p, at.left + dx, at.top + dy);
}

Placement Zoomed(Size picture, Size region, const Placement& p, double factor, double px,
                 double py) {
    if (Empty(picture, region) || p.mode == Mode::Stretch || !(factor > 0)) return p;
    const Layout at = PlaceInRegion(picture, region, p);
    // The picture point under (px, py), as fractions of the scaled picture.
    const double u = (px - at.left) / at.width, v = (py - at.top) / at.height;
    Placement z = p;
    z.zoom = std::clamp(p.zoom * factor, MinZoom(p.mode), kMaxZoom);
    const double s = Scale(picture, region, z);
    return At(picture, region, z, px - u * s * picture.width, py - v * s * picture.height);
}

}  // namespace fit
