// Render's own path into a host image: opacity, blending, lightness,
// grayscale, mirroring, scaling, clipping and rotation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/pixels/render_ops.h"

namespace {

// Pixels given top row first as 0xAARRGGBB (premultiplied).
void Fill(cAlphaDIB& dib, int w, int h, const std::vector<std::uint32_t>& px) {
    // The fatal check returns from the function it stands in, which is why this helper has to
    // return void.
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(dib.BitsPointer() + (static_cast<std::size_t>(h - 1 - y) * w + x) * 4,
                        &px[y * w + x], 4);
    dib.Alpha(GradedAlpha);
}

// Undoes the row order of Fill, so tests can use coordinates counted from the top left. The caller
// must keep x and y inside the image, as nothing is checked here.
std::uint32_t Px(const cAlphaDIB& dib, int x, int y) {
    std::uint32_t v;
    std::memcpy(
        &v,
        dib.BitsPointer() + (static_cast<std::size_t>(dib.Height() - 1 - y) * dib.Width() + x) * 4,
        4);
    return v;
}

// Both objects on the engine's own path (no AlphaBlend, no GDI+).
struct Scene {
    cAlphaDIB picture, host;
    // The picture is the source and the host is the target, filled with one colour so that any
    // changed pixel can be told from the background.
    Scene(int w, int h, const std::vector<std::uint32_t>& px, int hw, int hh,
          std::uint32_t background) {
        Fill(picture, w, h, px);
        Fill(host, hw, hh,
             std::vector<std::uint32_t>(static_cast<std::size_t>(hw) * hh, background));
        picture.isAlphaBlendFriendly(false);
    }
};

}  // namespace

TEST(RenderOwnPath, OpacityAndBlendFormulas) {
    // Colours are premultiplied, so the source is added to what its alpha leaves of the target.
    // For alpha 128 over 100 that is 100 x 127 / 255 = 49 rounded down, giving 50 + 49 = 0x63 in
    // red and 0x31 elsewhere. Opacities of 150 and 200 act as 50 and 100 percent, and 200 at one
    // half comes out as 99.
    struct Case {
        const char* name;
        std::uint32_t src, dst;
        int opacity;
        std::uint32_t want;
    } cases[] = {
        {"opaque copies", 0xFF102030, 0xFF646464, 100, 0xFF102030},
        {"alpha 128 over grey", 0x80320000, 0xFF646464, 100, 0xFF633131},
        {"transparent leaves", 0x00000000, 0xFF646464, 100, 0xFF646464},
        {"opacity 150 is 50 %", 0xFF000000 | 200, 0xFF000000, 150, 0xFF000063},
        {"opacity 200 is 100 %", 0xFF0000C8, 0xFF000000, 200, 0xFF0000C8},
    };
    for (const Case& c : cases) {
        Scene s(1, 1, {c.src}, 1, 1, c.dst);
        // Widths and heights of 0 stand for the picture's own size. The device context is null
        // because the host image is the target.
        ASSERT_TRUE(
            s.picture.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, c.opacity, true, true, &s.host))
            << c.name;
        EXPECT_EQ(Px(s.host, 0, 0), c.want) << c.name;
    }
}

TEST(RenderOwnPath, NothingToDraw) {
    Scene s(1, 1, {0xFFFFFFFF}, 1, 1, 0xFF000000);
    // Opacity 0 counts as success with nothing drawn, unlike the cases below, which return false.
    EXPECT_TRUE(s.picture.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, true, &s.host))
        << "opacity 0";
    EXPECT_EQ(Px(s.host, 0, 0), 0xFF000000u);
    EXPECT_FALSE(s.picture.Render(nullptr)) << "no target";
    cAlphaDIB empty;
    // A picture without pixels fails even at opacity 0, so that shortcut does not hide the missing
    // image.
    EXPECT_FALSE(empty.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, true, &s.host));
    EXPECT_FALSE(s.picture.Render(nullptr, 5, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &s.host))
        << "empty after clipping";
}

TEST(RenderOwnPath, Lightness) {
    // For 0x80 the shift at 50 is 127: 128 + 127 = 255 and 128 - 127 = 1. A value of 150 leaves
    // the pixel as it is, just like 0.
    struct Case {
        float light;
        std::uint32_t want;
    } cases[] = {{50, 0xFFFFFFFF}, {150, 0xFF808080}, {-50, 0xFF010101}, {0, 0xFF808080}};
    for (const Case& c : cases) {
        Scene s(1, 1, {0xFF808080}, 1, 1, 0xFF000000);
        ASSERT_TRUE(s.picture.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &s.host, -1,
                                     c.light));
        EXPECT_EQ(Px(s.host, 0, 0), c.want) << c.light;
    }
    // Never above the alpha when lightening.
    Scene s(1, 1, {0x80404040}, 1, 1, 0x00000000);
    ASSERT_TRUE(
        s.picture.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &s.host, -1, 100));
    // The channels 0x40 would rise past 0x80 but stop at the alpha, since a premultiplied colour
    // may not exceed it. The empty background adds nothing to the result.
    EXPECT_EQ(Px(s.host, 0, 0), 0x80808080u);
}

TEST(RenderOwnPath, GrayScale) {
    Scene s(2, 1, {0xFFFF0000, 0x80000080}, 2, 1, 0xFF000000);
    ASSERT_TRUE(s.picture.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &s.host, 2));
    EXPECT_EQ(Px(s.host, 0, 0), 0xFF555555u) << "0.333 x 255 = 84.9";
    // 42.6 is rounded to 43 (0x2B). The black background adds no colour, but it does bring the
    // alpha back to 255.
    EXPECT_EQ(Px(s.host, 1, 0), 0xFF2B2B2Bu)
        << "blue 128 x 0.333 = 42.6, over black with alpha 128";
}

TEST(RenderOwnPath, MirrorAndClip) {
    const std::vector<std::uint32_t> px = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    // The pixels are opaque and numbered 1 2 over 3 4, so each result names its source pixel, and
    // each full draw overwrites the last one in the same host.
    Scene s(2, 2, px, 2, 2, 0xFF000000);
    ASSERT_TRUE(s.picture.Render(nullptr, 0, 0, 0, 0, 0, 0, -2, 0, 100, true, true, &s.host));
    EXPECT_EQ(Px(s.host, 0, 0), 0xFF000002u) << "negative source width mirrors";
    EXPECT_EQ(Px(s.host, 1, 1), 0xFF000003u);
    ASSERT_TRUE(s.picture.Render(nullptr, 0, 0, 2, -2, 0, 0, 0, 0, 100, true, true, &s.host));
    EXPECT_EQ(Px(s.host, 0, 0), 0xFF000003u) << "negative destination height flips rows";
    ASSERT_TRUE(s.picture.Render(nullptr, -1, 1, 0, 0, 0, 0, 0, 0, 100, true, true, &s.host));
    // Drawn at (-1, 1), only the picture's top right pixel falls on the host, at its bottom left.
    EXPECT_EQ(Px(s.host, 0, 1), 0xFF000002u) << "left column and bottom row fall outside";
}

TEST(RenderOwnPath, ScaleNearestAndBilinear) {
    Scene s(2, 1, {0xFF000000, 0xFF0000C8}, 4, 1, 0xFF000000);
    s.picture.HighQualityInterpolation(false);
    ASSERT_TRUE(s.picture.Render(nullptr, 0, 0, 4, 1, 0, 0, 0, 0, 100, true, true, &s.host));
    // At a scale of two, columns 0 and 1 take the first source pixel and columns 2 and 3 the
    // second.
    EXPECT_EQ(Px(s.host, 1, 0), 0xFF000000u);
    EXPECT_EQ(Px(s.host, 2, 0), 0xFF0000C8u);
    s.picture.HighQualityInterpolation(true);
    ASSERT_TRUE(s.picture.Render(nullptr, 0, 0, 4, 1, 0, 0, 0, 0, 100, true, true, &s.host));
    EXPECT_EQ(Px(s.host, 1, 0), 0xFF000064u) << "half way: 100";
    // Column 3 maps to source position 1.5, which has no right neighbour. It must keep the full
    // 200 and not fade towards nothing.
    EXPECT_EQ(Px(s.host, 3, 0), 0xFF0000C8u) << "last column keeps its weight";
    // Drawing left of the target produces only the visible part.
    cAlphaDIB host;
    Fill(host, 2, 1, {0xFF000000, 0xFF000000});
    s.picture.HighQualityInterpolation(false);
    ASSERT_TRUE(s.picture.Render(nullptr, -2, 0, 4, 1, 0, 0, 0, 0, 100, true, true, &host));
    // The host shows columns 2 and 3 of the scaled picture. Scaling only the visible part must
    // still count from the picture's true left edge, or this pixel would be black.
    EXPECT_EQ(Px(host, 0, 0), 0xFF0000C8u);
}

TEST(RenderOwnPath, Rotation) {
    Scene s(2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFF), 4, 4, 0xFF000000);
    ASSERT_TRUE(
        s.picture.Render(nullptr, 1, 1, 0, 0, 0, 0, 0, 0, 100, true, true, &s.host, -1, 0, 360));
    EXPECT_EQ(Px(s.host, 0, 0), 0xFF000000u) << "360 degrees: no rotation";
    EXPECT_EQ(Px(s.host, 1, 1), 0xFFFFFFFFu);
    Scene t(4, 2,
            {0xFF000001, 0xFF000001, 0xFF000002, 0xFF000002, 0xFF000003, 0xFF000003, 0xFF000004,
             0xFF000004},
            8, 8, 0xFF000000);
    // The last argument makes (4, 4) the centre of the picture instead of its corner. The 4 x 2
    // picture then covers columns 3 to 4 and rows 2 to 5.
    ASSERT_TRUE(t.picture.Render(nullptr, 4, 4, 0, 0, 0, 0, 0, 0, 100, true, true, &t.host, -1, 0,
                                 90, true));
    // Turned clockwise about (4, 4): the left half now lies on top, the top row on the right.
    EXPECT_EQ(Px(t.host, 4, 2), 0xFF000001u);
    EXPECT_EQ(Px(t.host, 3, 2), 0xFF000003u);
    EXPECT_EQ(Px(t.host, 4, 5), 0xFF000002u);
}

TEST(RenderOps, AdjustLightnessKeepsTransparentPixels) {
    // The first pixel has alpha 0 and must keep its bytes even at full lightening; the second
    // stops at its alpha of 40.
    std::vector<std::uint8_t> px = {10, 20, 30, 0, 10, 20, 30, 40};
    // The same buffer is source and destination, so the change is made in place.
    render::AdjustLightness(100, {px.data(), 2, 1}, {0, 0, 2, 1}, px.data());
    EXPECT_EQ(px, (std::vector<std::uint8_t>{10, 20, 30, 0, 40, 40, 40, 40}));
}
