// A small drawing surface for the window's own pictures: a 32-bit DIB section
// whose pixels are blended directly, so shapes get smooth (anti-aliased)
// edges that plain GDI does not give, while text still goes through GDI. It
// draws at the window's screen density (dpi_win.h).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "app/dpi_win.h"
#include "util/scoped_win.h"

namespace look {

// Copies part of a bitmap (from fromX, fromY) onto a DC at x, y; nothing
// when there is no bitmap.
void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h, int fromX, int fromY);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};
constexpr Rgb ToRgb(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}
Rgb Mix(Rgb a, Rgb b, float t);  // a at t = 0, b at t = 1

// A surface whose drawing calls take places and sizes at 96 dpi while its
// pixels are those of a density: shapes, lines and text are drawn at the
// density's size (text in a font of that size), never drawn small and
// stretched, so edges and letters stay sharp. At 96 dpi a unit is a pixel.
class Canvas {
   public:
    // width x height at 96 dpi, in pixels of the density.
    Canvas(int width, int height, dpi::Density density = {});
    // A window's place at 96 dpi, covering that place scaled edge by edge
    // (dpi::Density::Scale), so that it fits the place exactly.
    Canvas(const RECT& place, dpi::Density density);
    // width x height at 96 dpi over pixelWidth x pixelHeight pixels.
    Canvas(int width, int height, int pixelWidth, int pixelHeight, dpi::Density density);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // At 96 dpi.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // In pixels.
    int PixelWidth() const { return pixelWidth_; }
    int PixelHeight() const { return pixelHeight_; }
    HDC Dc() const { return dc_.get(); }
    bool Ok() const { return bits_ != nullptr; }
    // A pixel (in pixels, not at 96 dpi); black outside the canvas.
    Rgb Get(int x, int y) const;

    // Fills by a shape's signed distance (negative inside) with a colour per
    // point; the edge gets a one-pixel soft ramp. Both are called at pixel
    // centres, at 96 dpi: float(float x, float y) and Rgb(float x, float y).
    template <class Distance, class Paint>
    void Fill(RECT bounds, Distance distance, Paint paint, float alpha = 1.0f);
    // Blends every pixel of an area with what shade(x, y) gives, a colour and
    // an alpha (0 keeps the pixel). x and y are at 96 dpi and whole numbers
    // at 96 dpi, so that a pattern of whole units keeps its grid.
    template <class ShadeFn>
    void Shade(RECT area, ShadeFn shade);
    void BlendRect(RECT area, Rgb c, float alpha);

    void VerticalGradient(RECT rc, Rgb top, Rgb bottom);
    void HorizontalGradient(RECT rc, Rgb left, Rgb right);
    void RoundRect(float x, float y, float w, float h, float radius, Rgb c, float alpha = 1.0f);
    void RoundRectGradient(float x, float y, float w, float h, float radius, Rgb top, Rgb bottom,
                           float alpha = 1.0f);
    // A ring of the given thickness along the rounded rectangle's edge, inside it.
    void RoundFrame(float x, float y, float w, float h, float radius, float thickness, Rgb c,
                    float alpha = 1.0f);
    void Circle(float cx, float cy, float radius, Rgb c, float alpha = 1.0f);
    void Ring(float cx, float cy, float radius, float thickness, Rgb c, float alpha = 1.0f);
    void Line(float x0, float y0, float x1, float y1, float width, Rgb c, float alpha = 1.0f);
    // An ellipse turned by `angle` radians.
    void Ellipse(float cx, float cy, float rx, float ry, float angle, Rgb c, float alpha = 1.0f);
    // Part of a ring from angle a0 to a1 (radians, clockwise on screen), round ends.
    void Arc(float cx, float cy, float radius, float thickness, float a0, float a1, Rgb c,
             float alpha = 1.0f);
    // A soft round light: full alpha in the middle, fading out at the radius.
    void Glow(float cx, float cy, float radius, Rgb c, float alpha);

    // Text in Arial (or another face) of a pixel height at 96 dpi, anti-aliased.
    void Text(const wchar_t* text, int x, int y, int heightPx, int weight, Rgb c,
              const wchar_t* face = L"Arial", int spacing = 0);
    // Text placed in a box: DT_* alignment flags.
    void TextIn(const wchar_t* text, RECT box, UINT format, int heightPx, int weight, Rgb c,
                const wchar_t* face = L"Arial");
    // The text's size at 96 dpi.
    SIZE Measure(const wchar_t* text, int heightPx, int weight, const wchar_t* face = L"Arial");

    // Hands the DIB section itself to the caller; the canvas is empty after.
    HBITMAP Release();

   private:
    static uint32_t Pack(Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }
    // In fixed point: alpha in 256ths, each channel rounded to the nearest level.
    static void BlendAt(uint32_t& pixel, Rgb c, float alpha) {
        if (alpha >= 1) {
            pixel = Pack(c);
            return;
        }
        const int a = static_cast<int>(alpha * 256 + 0.5f);
        auto channel = [a](uint32_t d, int to) {
            const int from = static_cast<int>(d & 0xFF);
            return static_cast<uint32_t>(from + (((to - from) * a + 128) >> 8));
        };
        pixel = (channel(pixel >> 16, c.r) << 16) | (channel(pixel >> 8, c.g) << 8) |
                channel(pixel, c.b);
    }
    // From 96 dpi to pixels: coordinates across and down, lengths, and
    // whole-pixel edges.
    float X(float x) const { return x * sx_; }
    float Y(float y) const { return y * sy_; }
    float L(float length) const { return length * scale_; }
    LONG EdgeX(int x) const { return std::lround(x * sx_); }
    LONG EdgeY(int y) const { return std::lround(y * sy_); }
    RECT Pixels(RECT r) const {
        return {EdgeX(r.left), EdgeY(r.top), EdgeX(r.right), EdgeY(r.bottom)};
    }
    int FontHeight(int heightPx) const { return std::lround(heightPx * scale_); }
    // The area of the canvas inside bounds (in pixels); empty when they do not meet.
    RECT Clip(RECT bounds) const;
    // Fill in pixels: distance and paint at pixel coordinates. Pixels in
    // `known` are known to lie wholly inside the shape (covered) or wholly
    // outside it (not covered), so their distance is not asked for.
    template <class Distance, class Paint>
    void FillPixels(RECT bounds, Distance distance, Paint paint, float alpha = 1.0f,
                    RECT known = {}, bool covered = true);

    int width_, height_, pixelWidth_, pixelHeight_;
    float sx_, sy_, scale_;  // pixels per unit: across, down, and for lengths
    // Destroyed in reverse: the bitmap leaves the DC, the DC goes, then the bitmap.
    scoped::Bitmap bitmap_;
    scoped::MemoryDc dc_;
    std::optional<scoped::Selection> selected_;
    uint32_t* bits_ = nullptr;
};

template <class Distance, class Paint>
void Canvas::FillPixels(RECT bounds, Distance distance, Paint paint, float alpha, RECT known,
                        bool covered) {
    if (!bits_) return;
    GdiFlush();  // GDI may still be drawing into the pixels
    const RECT r = Clip(bounds);
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = bits_ + static_cast<size_t>(y) * pixelWidth_;
        const float py = y + 0.5f;
        auto byDistance = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const float px = x + 0.5f;
                const float d = 0.5f - distance(px, py);
                if (d <= 0) continue;
                const float coverage = d < 1 ? d : 1.0f;
                if (coverage * alpha > 0) BlendAt(row[x], paint(px, py), coverage * alpha);
            }
        };
        // The columns of this row whose coverage is known, if any.
        const int from = std::clamp<int>(known.left, r.left, r.right);
        const int to = std::clamp<int>(known.right, r.left, r.right);
        if (y < known.top || y >= known.bottom || from >= to) {
            byDistance(r.left, r.right);
            continue;
        }
        byDistance(r.left, from);
        if (covered && alpha > 0)
            for (int x = from; x < to; ++x) BlendAt(row[x], paint(x + 0.5f, py), alpha);
        byDistance(to, r.right);
    }
}

template <class Distance, class Paint>
void Canvas::Fill(RECT bounds, Distance distance, Paint paint, float alpha) {
    FillPixels(
        Pixels(bounds), [&](float px, float py) { return distance(px / sx_, py / sy_) * scale_; },
        [&](float px, float py) { return paint(px / sx_, py / sy_); }, alpha);
}

template <class ShadeFn>
void Canvas::Shade(RECT area, ShadeFn shade) {
    if (!bits_) return;
    GdiFlush();
    const RECT r = Clip(Pixels(area));
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = bits_ + static_cast<size_t>(y) * pixelWidth_;
        // The pixel's place at 96 dpi, its centre taken back by half a unit:
        // exactly the pixel's own number at 96 dpi.
        const float uy = (y + 0.5f) / sy_ - 0.5f;
        for (int x = r.left; x < r.right; ++x) {
            const auto [c, alpha] = shade((x + 0.5f) / sx_ - 0.5f, uy);
            if (alpha > 0) BlendAt(row[x], c, alpha);
        }
    }
}

// Signed distance of a point to a rounded rectangle (negative inside).
float RoundRectDistance(float px, float py, float x, float y, float w, float h, float radius);

}  // namespace look
