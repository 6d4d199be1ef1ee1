/*
 * Draws shapes by arithmetic on the pixels of a DIB section and text through GDI on the same
 * bitmap. A shape method takes its measures from 96 dpi to pixels, describes the shape as a signed
 * distance and hands it to FillPixels, which turns distance into coverage and blends. Gradients
 * and Glow write the rows themselves. Because GDI may batch its work, code that writes pixels
 * directly calls GdiFlush first. The state they share is bits_: it is null when construction
 * failed or after Release, and drawing then does nothing.
 */
#include "app/canvas_win.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace look {
namespace {

// The difference is taken as int, so a falling channel works too, and the clamp keeps the result
// between a and b, so the cast cannot overflow. From 10 to 20 at t = 0.25: 12.5 + 0.5 gives 13.
uint8_t Lerp(uint8_t a, uint8_t b, float t) {
    // Rounded to the nearest level; the value is never negative.
    return static_cast<uint8_t>(a + (b - a) * std::clamp(t, 0.0f, 1.0f) + 0.5f);
}

float Length(float dx, float dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// The minus sign asks GDI for the height of the characters themselves; a positive number would
// mean the cell height, with the leading included.
HFONT MakeFont(int heightPx, int weight, const wchar_t* face) {
    return CreateFontW(-heightPx, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
}

// A font selected into a DC for one call; the old one is back afterwards.
class FontIn {
   public:
    FontIn(HDC dc, int heightPx, int weight, const wchar_t* face)
        : font_(MakeFont(heightPx, weight, face)), selected_(dc, font_.get()) {}

   private:
    // The order matters: members go in reverse, so the selection puts the old font back before
    // this one is deleted. GDI does not delete a font that is still selected.
    scoped::Font font_;
    scoped::Selection selected_;
};

}  // namespace

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h, int fromX, int fromY) {
    if (!bitmap) return;
    scoped::MemoryDc mem(CreateCompatibleDC(dc));
    // Declared after the DC so that the bitmap leaves it before the DC goes. GDI allows a bitmap
    // in one DC at a time, so it must not be selected elsewhere, such as in a live Canvas.
    scoped::Selection source(mem.get(), bitmap);
    BitBlt(dc, x, y, w, h, mem.get(), fromX, fromY, SRCCOPY);
}

Rgb Mix(Rgb a, Rgb b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)};
}

// Measures from the rectangle shrunk by the radius, then takes the radius off again, which rounds
// the corners. For 100 x 40 at 0, 0 with radius 10, the point 95, 5 gives qx = qy = 5, so 7.07 -
// 10 = -2.93: inside. The point 99, 1 gives 12.73 - 10 = 2.73: outside.
float RoundRectDistance(float px, float py, float x, float y, float w, float h, float radius) {
    const float hw = w / 2, hh = h / 2;
    const float qx = std::fabs(px - (x + hw)) - (hw - radius);
    const float qy = std::fabs(py - (y + hh)) - (hh - radius);
    // Inside the straight edges no corner is near: no square root needed.
    if (qx <= 0 || qy <= 0) return std::max(qx, qy) - radius;
    return std::sqrt(qx * qx + qy * qy) - radius;
}

Canvas::Canvas(int width, int height, dpi::Density density)
    : Canvas(width, height, density.Scale(width), density.Scale(height), density) {}

Canvas::Canvas(const RECT& place, dpi::Density density)
    : Canvas(place.right - place.left, place.bottom - place.top,
             density.Scale(place.right) - density.Scale(place.left),
             density.Scale(place.bottom) - density.Scale(place.top), density) {}

Canvas::Canvas(int width, int height, int pixelWidth, int pixelHeight, dpi::Density density)
    : width_(width),
      height_(height),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      // Across and down each as the pixels fall, so that the whole surface
      // is covered; lengths by the density itself.
      sx_(width > 0 ? static_cast<float>(pixelWidth) / width : 1.0f),
      sy_(height > 0 ? static_cast<float>(pixelHeight) / height : 1.0f),
      scale_(density.Factor()) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = pixelWidth;
    bi.bmiHeader.biHeight = -pixelHeight;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows have no padding, so row y starts exactly y * pixelWidth_ values
    // in. All the indexing here rests on that.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = scoped::Bitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap_.get()) return;
    dc_ = scoped::MemoryDc(CreateCompatibleDC(nullptr));
    if (!dc_.get()) return;
    selected_.emplace(dc_.get(), bitmap_.get());
    // Set only once both the bitmap and its DC exist, so a non-null bits_ means that pixels and
    // text can both be drawn.
    bits_ = static_cast<uint32_t*>(bits);
    SetBkMode(dc_.get(), TRANSPARENT);
}

Rgb Canvas::Get(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) return {};
    const uint32_t p = bits_[static_cast<size_t>(y) * pixelWidth_ + x];
    // A pixel is 0x00RRGGBB, the layout Pack writes; each cast keeps the low byte alone.
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

RECT Canvas::Clip(RECT b) const {
    RECT r{std::max<LONG>(0, b.left), std::max<LONG>(0, b.top),
           std::min<LONG>(pixelWidth_, b.right), std::min<LONG>(pixelHeight_, b.bottom)};
    // Bounds wholly off the canvas come out reversed: 120 to 150 on a width of 100 gives left 120,
    // right 100. Making them empty stops the loops and keeps the limits of std::clamp in
    // FillPixels in order.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void Canvas::BlendRect(RECT area, Rgb c, float alpha) {
    Shade(area, [&](float, float) { return std::pair{c, alpha}; });
}

// Gradients fill whole rows or columns of one colour: computed once each.
void Canvas::VerticalGradient(RECT area, Rgb top, Rgb bottom) {
    if (!bits_) return;
    GdiFlush();
    const RECT rc = Pixels(area);
    // One less than the number of rows, so that the last row gets exactly the bottom colour: five
    // rows give t = 0, 0.25, 0.5, 0.75 and 1. At least 1, so a single row does not divide by zero.
    const float h = static_cast<float>(std::max<LONG>(1, rc.bottom - rc.top - 1));
    // Clipped only for the loop. The ramp is still measured from the whole area, so an area partly
    // off the canvas shows its own slice of the gradient, not a squeezed one.
    const RECT r = Clip(rc);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t c = Pack(Mix(top, bottom, (y - rc.top) / h));
        std::fill(bits_ + static_cast<size_t>(y) * pixelWidth_ + r.left,
                  bits_ + static_cast<size_t>(y) * pixelWidth_ + r.right, c);
    }
}

void Canvas::HorizontalGradient(RECT area, Rgb left, Rgb right) {
    if (!bits_) return;
    GdiFlush();
    const RECT rc = Pixels(area);
    const float w = static_cast<float>(std::max<LONG>(1, rc.right - rc.left - 1));
    const RECT r = Clip(rc);
    if (r.right <= r.left) return;
    // One row of colours is mixed here and then copied to each row below.
    std::vector<uint32_t> colours;
    for (int x = r.left; x < r.right; ++x)
        colours.push_back(Pack(Mix(left, right, (x - rc.left) / w)));
    for (int y = r.top; y < r.bottom; ++y)
        std::copy(colours.begin(), colours.end(),
                  bits_ + static_cast<size_t>(y) * pixelWidth_ + r.left);
}

namespace {

// The pixels lying wholly inside a rounded rectangle: those whose centres
// are further than the corner radius and half a pixel from every side (one
// pixel, to be safe from rounding).
RECT WhollyInside(float x, float y, float w, float h, float radius) {
    // A pixel's centre lies half a pixel past its number, hence the 0.5. With x = 0, w = 20 and
    // radius 4 the inset is 5 and the columns run from 5 up to, not including, 15. A shape too
    // small for this gives a reversed rectangle, which FillPixels treats as nothing known.
    const float inset = radius + 1.0f;
    return {static_cast<LONG>(std::ceil(x + inset - 0.5f)),
            static_cast<LONG>(std::ceil(y + inset - 0.5f)),
            static_cast<LONG>(std::floor(x + w - inset - 0.5f)) + 1,
            static_cast<LONG>(std::floor(y + h - inset - 0.5f)) + 1};
}

}  // namespace

void Canvas::RoundRect(float x, float y, float w, float h, float radius, Rgb c, float alpha) {
    RoundRectGradient(x, y, w, h, radius, c, c, alpha);
}

// Each shape below takes its measures to pixels first and is then drawn in
// pixels.
void Canvas::RoundRectGradient(float ux, float uy, float uw, float uh, float uradius, Rgb top,
                               Rgb bottom, float alpha) {
    // X and Y serve for sizes as well as places, since the conversion is a plain factor with no
    // offset.
    const float x = X(ux), y = Y(uy), w = X(uw), h = Y(uh), radius = L(uradius);
    const RECT bounds{static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y)),
                      static_cast<LONG>(std::ceil(x + w)), static_cast<LONG>(std::ceil(y + h))};
    // The colour depends on the height within the shape, with the divisor kept at 1 or more for
    // very flat ones. The middle is passed as known to be covered, which spares most of a large
    // shape the distance.
    FillPixels(
        bounds, [=](float px, float py) { return RoundRectDistance(px, py, x, y, w, h, radius); },
        [=](float, float py) { return Mix(top, bottom, (py - y) / std::max(1.0f, h)); }, alpha,
        WhollyInside(x, y, w, h, radius), true);
}

void Canvas::RoundFrame(float ux, float uy, float uw, float uh, float uradius, float uthickness,
                        Rgb c, float alpha) {
    const float x = X(ux), y = Y(uy), w = X(uw), h = Y(uh), radius = L(uradius);
    const float thickness = L(uthickness);
    const RECT bounds{static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y)),
                      static_cast<LONG>(std::ceil(x + w)), static_cast<LONG>(std::ceil(y + h))};
    // The hole is passed as known and not covered, so its pixels are skipped without being
    // measured.
    FillPixels(
        bounds,
        [=](float px, float py) {
            const float outer = RoundRectDistance(px, py, x, y, w, h, radius);
            const float inner =
                RoundRectDistance(px, py, x + thickness, y + thickness, w - 2 * thickness,
                                  h - 2 * thickness, std::max(0.0f, radius - thickness));
            // Inside the outer shape and outside the inner one. With thickness 2, a point 1 pixel
            // in from a straight edge gives max(-1, -1) = -1 and is drawn; one 5 pixels in gives
            // max(-5, 3) = 3 and is not.
            return std::max(outer, -inner);
        },
        [=](float, float) { return c; }, alpha,
        WhollyInside(x + thickness, y + thickness, w - 2 * thickness, h - 2 * thickness,
                     std::max(0.0f, radius - thickness)),
        false);
}

void Canvas::Circle(float ucx, float ucy, float uradius, Rgb c, float alpha) {
    const float cx = X(ucx), cy = Y(ucy), radius = L(uradius);
    // The casts cut off fractions, so the margins of 1 and 2 leave room for that and for the soft
    // edge; right and bottom are exclusive.
    const RECT bounds{static_cast<LONG>(cx - radius - 1), static_cast<LONG>(cy - radius - 1),
                      static_cast<LONG>(cx + radius + 2), static_cast<LONG>(cy + radius + 2)};
    FillPixels(
        bounds, [=](float px, float py) { return Length(px - cx, py - cy) - radius; },
        [=](float, float) { return c; }, alpha);
}

void Canvas::Ring(float ucx, float ucy, float uradius, float uthickness, Rgb c, float alpha) {
    const float cx = X(ucx), cy = Y(ucy), radius = L(uradius), thickness = L(uthickness);
    const RECT bounds{static_cast<LONG>(cx - radius - 1), static_cast<LONG>(cy - radius - 1),
                      static_cast<LONG>(cx + radius + 2), static_cast<LONG>(cy + radius + 2)};
    FillPixels(
        bounds,
        [=](float px, float py) {
            // The radius is the outer edge: radius 10 and thickness 2 fill the band from 8 to 10,
            // centred on 9. Arc takes its radius differently.
            return std::fabs(Length(px - cx, py - cy) - (radius - thickness / 2)) - thickness / 2;
        },
        [=](float, float) { return c; }, alpha);
}

void Canvas::Line(float ux0, float uy0, float ux1, float uy1, float uwidth, Rgb c, float alpha) {
    const float x0 = X(ux0), y0 = Y(uy0), x1 = X(ux1), y1 = Y(uy1), width = L(uwidth);
    const RECT bounds{static_cast<LONG>(std::min(x0, x1) - width - 1),
                      static_cast<LONG>(std::min(y0, y1) - width - 1),
                      static_cast<LONG>(std::max(x0, x1) + width + 2),
                      static_cast<LONG>(std::max(y0, y1) + width + 2)};
    const float dx = x1 - x0, dy = y1 - y0;
    // Two equal end points would divide by zero; with this floor t becomes 0 and the line is a
    // round dot.
    const float len2 = std::max(1e-6f, dx * dx + dy * dy);
    FillPixels(
        bounds,
        [=](float px, float py) {
            // The nearest place on the segment, as a fraction of its length. Holding it to 0 to 1
            // is what rounds the ends: for a line from 0, 0 to 10, 0 of width 4, the point 12, 0
            // gives t = 1.2, held to 1, and lies 2 - 2 = 0 from the edge.
            const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f);
            return Length(px - (x0 + t * dx), py - (y0 + t * dy)) - width / 2;
        },
        [=](float, float) { return c; }, alpha);
}

void Canvas::Ellipse(float ucx, float ucy, float urx, float ury, float angle, Rgb c, float alpha) {
    const float cx = X(ucx), cy = Y(ucy), rx = L(urx), ry = L(ury);
    const float r = std::max(rx, ry);
    const RECT bounds{static_cast<LONG>(cx - r - 1), static_cast<LONG>(cy - r - 1),
                      static_cast<LONG>(cx + r + 2), static_cast<LONG>(cy + r + 2)};
    const float cs = std::cos(angle), sn = std::sin(angle);
    FillPixels(
        bounds,
        [=](float px, float py) {
            const float dx = px - cx, dy = py - cy;
            // The point is turned back by the angle and divided by the radii, which makes the
            // ellipse a unit circle. Neither radius may be zero.
            const float u = (dx * cs + dy * sn) / rx, v = (-dx * sn + dy * cs) / ry;
            // An estimate scaled by the shorter radius: right along the short axis, too small
            // along the long one. With radii 8 and 2, a point 1 pixel past the long end gives
            // 0.25, so the tips are softer than the sides.
            return (Length(u, v) - 1) * std::min(rx, ry);
        },
        [=](float, float) { return c; }, alpha);
}

void Canvas::Arc(float ucx, float ucy, float uradius, float uthickness, float a0, float a1, Rgb c,
                 float alpha) {
    const float cx = X(ucx), cy = Y(ucy), radius = L(uradius), thickness = L(uthickness);
    const RECT bounds{static_cast<LONG>(cx - radius - thickness - 1),
                      static_cast<LONG>(cy - radius - thickness - 1),
                      static_cast<LONG>(cx + radius + thickness + 2),
                      static_cast<LONG>(cy + radius + thickness + 2)};
    // The middles of the two round ends. The radius here is the centre line of the stroke: radius
    // 10 and thickness 2 cover 9 to 11.
    const float ex0 = cx + radius * std::cos(a0), ey0 = cy + radius * std::sin(a0);
    const float ex1 = cx + radius * std::cos(a1), ey1 = cy + radius * std::sin(a1);
    constexpr float kTurn = 6.2831853f;
    FillPixels(
        bounds,
        [=](float px, float py) {
            // atan2 answers from -pi to pi, so the angle is moved by whole turns until it lies in
            // the turn that starts at a0. With a0 = 3 and a1 = 4, an angle of -2.5 becomes 3.78
            // and counts as on the arc. a1 is expected not to be below a0.
            float a = std::atan2(py - cy, px - cx);
            while (a < a0) a += kTurn;
            while (a > a0 + kTurn) a -= kTurn;
            if (a <= a1) return std::fabs(Length(px - cx, py - cy) - radius) - thickness / 2;
            // Past the ends, the nearer end point gives the distance, which draws the round caps.
            const float d0 = Length(px - ex0, py - ey0), d1 = Length(px - ex1, py - ey1);
            return std::min(d0, d1) - thickness / 2;
        },
        [=](float, float) { return c; }, alpha);
}

void Canvas::Glow(float ucx, float ucy, float uradius, Rgb c, float alpha) {
    const float cx = X(ucx), cy = Y(ucy), radius = L(uradius);
    // The radius is a divisor below, so zero must stop here.
    if (!bits_ || radius <= 0) return;
    GdiFlush();
    const RECT r = Clip({static_cast<LONG>(cx - radius), static_cast<LONG>(cy - radius),
                         static_cast<LONG>(cx + radius) + 2, static_cast<LONG>(cy + radius) + 2});
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = bits_ + static_cast<size_t>(y) * pixelWidth_;
        const float dy = y + 0.5f - cy;
        if (dy * dy >= radius * radius) continue;
        // Only the columns inside the circle on this row.
        const float half = std::sqrt(radius * radius - dy * dy);
        // Both ends are rounded outwards, so a column just outside the circle can slip in; the
        // test of d in the loop drops it.
        const int x0 = std::max<int>(r.left, static_cast<int>(std::floor(cx - half - 0.5f)));
        const int x1 = std::min<int>(r.right, static_cast<int>(std::ceil(cx + half + 0.5f)));
        for (int x = x0; x < x1; ++x) {
            const float dx = x + 0.5f - cx;
            const float d = std::sqrt(dx * dx + dy * dy) / radius;
            if (d >= 1) continue;
            // Fades with the square of what is left of the radius: halfway out, an alpha of 0.8
            // has fallen to 0.2.
            BlendAt(row[x], c, alpha * (1 - d) * (1 - d));
        }
    }
}

// Text goes through GDI in a font made for the density: its letters are
// hinted and smoothed at their size in pixels.
void Canvas::Text(const wchar_t* text, int x, int y, int heightPx, int weight, Rgb c,
                  const wchar_t* face, int spacing) {
    if (!bits_) return;
    HDC dc = dc_.get();
    FontIn font(dc, FontHeight(heightPx), weight, face);
    SetTextColor(dc, RGB(c.r, c.g, c.b));
    SetTextCharacterExtra(dc, std::lround(spacing * scale_));
    TextOutW(dc, EdgeX(x), EdgeY(y), text, lstrlenW(text));
    // The spacing stays in the DC, so without this reset it would widen later text and
    // measurements.
    SetTextCharacterExtra(dc, 0);
}

void Canvas::TextIn(const wchar_t* text, RECT box, UINT format, int heightPx, int weight, Rgb c,
                    const wchar_t* face) {
    if (!bits_) return;
    FontIn font(dc_.get(), FontHeight(heightPx), weight, face);
    SetTextColor(dc_.get(), RGB(c.r, c.g, c.b));
    // A converted copy: whatever DrawTextW writes back, as it does with DT_CALCRECT, does not
    // reach the caller.
    RECT pixels = Pixels(box);
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
    DrawTextW(dc_.get(), text, -1, &pixels, format | DT_NOPREFIX);
}

// Measures without letter spacing, so text drawn with Text's spacing argument comes out wider than
// this. A canvas that is not Ok gives 0 x 0.
SIZE Canvas::Measure(const wchar_t* text, int heightPx, int weight, const wchar_t* face) {
    SIZE size{};
    if (!bits_) return size;
    FontIn font(dc_.get(), FontHeight(heightPx), weight, face);
    GetTextExtentPoint32W(dc_.get(), text, lstrlenW(text), &size);
    return {std::lround(size.cx / sx_), std::lround(size.cy / sy_)};
}

// The bitmap must leave the DC before the DC goes, and before the caller can select it into
// another. The caller then owns it and has to delete it.
HBITMAP Canvas::Release() {
    GdiFlush();
    selected_.reset();
    dc_ = scoped::MemoryDc();
    bits_ = nullptr;
    return bitmap_.release();
}

}  // namespace look
