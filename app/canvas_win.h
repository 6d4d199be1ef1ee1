// A small drawing surface for the window's own pictures: a 32-bit DIB section
// whose pixels are blended directly, so shapes get smooth (anti-aliased)
// edges that plain GDI does not give, while text still goes through GDI.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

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

class Canvas {
   public:
    Canvas(int width, int height);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    HDC Dc() const { return dc_.get(); }
    bool Ok() const { return bits_ != nullptr; }

    Rgb Get(int x, int y) const;
    // Blends one pixel: alpha 0 keeps it, 1 replaces it.
    void Blend(int x, int y, Rgb c, float alpha);

    // Fills by a shape's signed distance (negative inside) with a colour per
    // pixel; the edge gets a one-pixel soft ramp.
    using Distance = std::function<float(float x, float y)>;
    using Paint = std::function<Rgb(float x, float y)>;
    void Fill(RECT bounds, const Distance& distance, const Paint& paint, float alpha = 1.0f);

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

    // Text in Arial (or another face) of a pixel height, anti-aliased.
    void Text(const wchar_t* text, int x, int y, int heightPx, int weight, Rgb c,
              const wchar_t* face = L"Arial", int spacing = 0);
    // Text placed in a box: DT_* alignment flags.
    void TextIn(const wchar_t* text, RECT box, UINT format, int heightPx, int weight, Rgb c,
                const wchar_t* face = L"Arial");
    SIZE Measure(const wchar_t* text, int heightPx, int weight, const wchar_t* face = L"Arial");

    // Copies another canvas's area here.
    void CopyFrom(const Canvas& from, int fromX, int fromY);

    // A device-dependent copy for painting, owned by the caller.
    HBITMAP Snapshot() const;
    // Hands the DIB section itself to the caller; the canvas is empty after.
    HBITMAP Release();

   private:
    int width_, height_;
    // Destroyed in reverse: the bitmap leaves the DC, the DC goes, then the bitmap.
    scoped::Bitmap bitmap_;
    scoped::MemoryDc dc_;
    std::optional<scoped::Selection> selected_;
    uint32_t* bits_ = nullptr;
};

// Signed distance of a point to a rounded rectangle (negative inside).
float RoundRectDistance(float px, float py, float x, float y, float w, float h, float radius);

}  // namespace look
