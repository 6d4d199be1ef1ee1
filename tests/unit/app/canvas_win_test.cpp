// The canvas's rounded rectangles and frames skip the distance of pixels
// whose coverage is known; they must come out exactly as the plain fill
// by distance would draw them, whatever the position, size and radius, at
// 96 dpi and at a density. At a density the canvas draws in its pixels what
// it is given at 96 dpi.
#include "app/canvas_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using look::Canvas;
using look::Rgb;

namespace {

struct Shape {
    float x, y, w, h, radius, thickness;
};

bool SamePixels(const Canvas& a, const Canvas& b) {
    for (int y = 0; y < a.PixelHeight(); ++y)
        for (int x = 0; x < a.PixelWidth(); ++x) {
            const Rgb p = a.Get(x, y), q = b.Get(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                return false;
            }
        }
    return true;
}

RECT Bounds(const Shape& s) {
    return {static_cast<LONG>(std::floor(s.x)), static_cast<LONG>(std::floor(s.y)),
            static_cast<LONG>(std::ceil(s.x + s.w)), static_cast<LONG>(std::ceil(s.y + s.h))};
}

}  // namespace

TEST(Canvas, RoundShapesMatchThePlainFillByDistance) {
    const Shape shapes[] = {
        {3, 4, 50, 30, 0, 1},          // square corners
        {2.5f, 3.5f, 41, 23, 5, 1},    // half-pixel position
        {0.25f, 1.75f, 60, 7, 3, 2},   // too low for an inside
        {-6, -3, 70, 45, 8, 3},        // partly off the canvas
        {10, 5, 33.3f, 29.7f, 12, 4},  // radius larger than the frame
        {4, 4, 2, 2, 1, 1},            // tiny
        {-40, 8, 45, 30, 4, 2},        // inside wholly off the canvas
    };
    const Rgb top{200, 40, 10}, bottom{10, 90, 220}, frame{250, 250, 120};
    for (const Shape& s : shapes) {
        for (const auto& [alpha, dpi] : {std::pair{1.0f, 96u}, std::pair{0.37f, 96u},
                                         std::pair{1.0f, 192u}, std::pair{0.37f, 192u}}) {
            Canvas fast(64, 48, {dpi}), plain(64, 48, {dpi});
            ASSERT_TRUE(fast.Ok() && plain.Ok());
            for (Canvas* c : {&fast, &plain})
                c->VerticalGradient({0, 0, 64, 48}, {20, 20, 30}, {0, 0, 0});

            fast.RoundRectGradient(s.x, s.y, s.w, s.h, s.radius, top, bottom, alpha);
            fast.RoundFrame(s.x + 1, s.y + 1, s.w - 2, s.h - 2, s.radius, s.thickness, frame,
                            alpha);

            plain.Fill(
                Bounds(s),
                [&](float px, float py) {
                    return look::RoundRectDistance(px, py, s.x, s.y, s.w, s.h, s.radius);
                },
                [&](float, float py) {
                    return look::Mix(top, bottom, (py - s.y) / std::max(1.0f, s.h));
                },
                alpha);
            const Shape f{s.x + 1, s.y + 1, s.w - 2, s.h - 2, s.radius, s.thickness};
            plain.Fill(
                Bounds(f),
                [&](float px, float py) {
                    const float outer =
                        look::RoundRectDistance(px, py, f.x, f.y, f.w, f.h, f.radius);
                    const float inner = look::RoundRectDistance(
                        px, py, f.x + f.thickness, f.y + f.thickness, f.w - 2 * f.thickness,
                        f.h - 2 * f.thickness, std::max(0.0f, f.radius - f.thickness));
                    return std::max(outer, -inner);
                },
                [&](float, float) { return frame; }, alpha);

            EXPECT_TRUE(SamePixels(fast, plain))
                << "shape at " << s.x << "," << s.y << " alpha " << alpha << " at " << dpi;
        }
    }
}

TEST(Canvas, DrawsAtItsDensity) {
    const Rgb white{255, 255, 255};
    struct Case {
        UINT dpi;
        int pixelWidth, pixelHeight;
        RECT filled;  // the pixels of the area {10, 5, 20, 15} at 96 dpi
    };
    for (const Case c : {Case{96, 40, 30, {10, 5, 20, 15}}, Case{144, 60, 45, {15, 8, 30, 23}},
                         Case{192, 80, 60, {20, 10, 40, 30}}}) {
        Canvas canvas(40, 30, {c.dpi});
        ASSERT_TRUE(canvas.Ok());
        EXPECT_EQ(canvas.Width(), 40);
        EXPECT_EQ(canvas.PixelWidth(), c.pixelWidth);
        EXPECT_EQ(canvas.PixelHeight(), c.pixelHeight);
        canvas.BlendRect({10, 5, 20, 15}, white, 1);
        for (int y = 0; y < c.pixelHeight; ++y)
            for (int x = 0; x < c.pixelWidth; ++x) {
                const POINT p{x, y};
                EXPECT_EQ(canvas.Get(x, y).r, PtInRect(&c.filled, p) ? 255 : 0)
                    << x << "," << y << " at " << c.dpi;
            }
    }
    // Text in a font of the density's size: measured back at 96 dpi, about
    // the same at every density.
    Canvas at96(200, 40), at192(200, 40, {192});
    const SIZE small = at96.Measure(L"Select Background", 13, FW_BOLD);
    const SIZE large = at192.Measure(L"Select Background", 13, FW_BOLD);
    EXPECT_GT(small.cx, 60);
    EXPECT_NEAR(large.cx, small.cx, 2 + small.cx / 20);
    EXPECT_NEAR(large.cy, small.cy, 1);
    // A place's canvas covers the place scaled edge by edge.
    const Canvas place(RECT{9, 305, 84, 327}, {144});
    EXPECT_EQ(place.PixelWidth(), 126 - 14);
    EXPECT_EQ(place.PixelHeight(), 491 - 458);
}
