// The image object's effects on small pictures, with the pixels they must
// give worked out by hand (or, for the blur, by summing boxes here).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "imaging/alpha_dib.h"
#include "imaging/ico_parser_entries.h"
#include "tests/unit/pictures.h"

namespace {

using pictures::All;
using pictures::Fill;
using pictures::Pixels;
using pictures::Px;

// An object without a picture must refuse by its return value: false, a null pointer or a count of
// 0. The arguments are otherwise valid, so the missing picture is the reason for the refusal.
TEST(Effects, WithoutAPictureNothingHappens) {
    cAlphaDIB empty;
    ByteArray mask;
    std::int32_t x = 1, y = 1, w = 1, h = 1;
    std::vector<std::array<std::int32_t, 4>> sizes;
    EXPECT_FALSE(empty.MakeGrayScale(0));
    EXPECT_FALSE(empty.MakeLighterDarker(10));
    EXPECT_FALSE(empty.MirrorImage(true, true));
    EXPECT_FALSE(empty.MakeImageInverse());
    EXPECT_FALSE(empty.MakeTransparent(0xFFFFFF));
    EXPECT_FALSE(empty.BlendToColor(0, 50));
    EXPECT_FALSE(empty.GetAlphaMask(mask));
    EXPECT_EQ(empty.CreateDropShadow(), nullptr);
    EXPECT_FALSE(empty.TrimImage(true, 0, x, y, w, h));
    EXPECT_FALSE(empty.CreateCheckerBoard());
    EXPECT_EQ(empty.SourceIconSizes(sizes), 0);
    EXPECT_EQ(empty.Handle(), nullptr);
}

TEST(Effects, GrayScaleFormulas) {
    // Opaque (B 10, G 100, R 200) and, at alpha 128, (5, 50, 100): the grey
    // of the single-precision weights, summed exactly and rounded.
    struct Case {
        // Formula 99 expects the results of formula 0, so a number that is too large falls back
        // and does not fail. The half column is weighted from the premultiplied bytes, not halved
        // from the opaque grey: 115 goes with 57, but 103 with 52.
        std::int32_t formula;
        std::uint32_t opaque, half;
    } cases[] = {
        {0, 120, 60}, {1, 115, 57}, {2, 103, 52}, {3, 171, 86},  {4, 101, 51},
        {5, 38, 19},  {6, 136, 68}, {7, 69, 35},  {99, 120, 60},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib;
        Fill(dib, 3, 1, {0xFFC8640A, 0x80643205, 0x00000000});
        ASSERT_TRUE(dib.MakeGrayScale(c.formula)) << c.formula;
        // Multiplying by 0x010101 copies the grey byte into the three colour channels: 120 is 0x78
        // and gives 0x787878.
        EXPECT_EQ(Px(dib, 0, 0), 0xFF000000u | c.opaque * 0x010101u) << c.formula;
        EXPECT_EQ(Px(dib, 1, 0), 0x80000000u | c.half * 0x010101u) << c.formula;
        EXPECT_EQ(Px(dib, 2, 0), 0u) << c.formula;
    }
    cAlphaDIB dib;
    Fill(dib, 1, 1, {0xFFC8640A});
    // A negative formula is refused, unlike one that is too large, and the pixel must keep its
    // colour.
    EXPECT_FALSE(dib.MakeGrayScale(-1));
    EXPECT_EQ(Px(dib, 0, 0), 0xFFC8640Au);
}

TEST(Effects, LighterAndDarker) {
    struct Case {
        // Zero and values beyond 100 either way return false and change nothing. At -50 the opaque
        // step is -127, so grey 128 ends at 1 and not 0. At 50 the half-transparent pixel would
        // reach 100 + 64 = 164 and stops at its alpha, 128.
        float percent;
        bool done;
        std::uint32_t grey, half;  // from opaque grey 128 and (100, 100, 100, alpha 128)
    } cases[] = {
        {150, false, 0xFF808080, 0x80646464}, {-150, false, 0xFF808080, 0x80646464},
        {0, false, 0xFF808080, 0x80646464},   {50, true, 0xFFFFFFFF, 0x80808080},
        {-50, true, 0xFF010101, 0x80242424},  {10, true, 0xFF999999, 0x80707070},
        {100, true, 0xFFFFFFFF, 0x80808080},  {-100, true, 0xFF000000, 0x80000000},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib;
        Fill(dib, 2, 1, {0xFF808080, 0x80646464});
        EXPECT_EQ(dib.MakeLighterDarker(c.percent), c.done) << c.percent;
        EXPECT_EQ(Px(dib, 0, 0), c.grey) << c.percent;
        EXPECT_EQ(Px(dib, 1, 0), c.half) << c.percent;
    }
}

TEST(Effects, MirrorAndInverse) {
    // The values act as labels for positions. Their alpha is 0, so the cases also show that
    // mirroring moves transparent pixels with their colour intact.
    const Pixels px = {1, 2, 3, 4, 5, 6};  // 3 x 2, top row first
    struct Case {
        // The first flag swaps left and right, the second top and bottom, and both together turn
        // the picture by half. With neither set there is nothing to do, and the call reports
        // false.
        bool x, y, done;
        Pixels want;
    } cases[] = {
        {false, false, false, {1, 2, 3, 4, 5, 6}},
        {true, false, true, {3, 2, 1, 6, 5, 4}},
        {false, true, true, {4, 5, 6, 1, 2, 3}},
        {true, true, true, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib;
        Fill(dib, 3, 2, px);
        EXPECT_EQ(dib.MirrorImage(c.x, c.y), c.done);
        EXPECT_EQ(All(dib), c.want) << c.x << c.y;
    }

    cAlphaDIB dib;
    // The first pixel has alpha 128 and red 30, green 20, blue 10. Subtracting each from 128 gives
    // 98, 108 and 118, that is 0x62, 0x6C and 0x76.
    Fill(dib, 3, 1, {0x801E140A, 0xFF00FF00, 0x00000000});
    ASSERT_TRUE(dib.MakeImageInverse());
    EXPECT_EQ(All(dib), (Pixels{0x80626C76, 0xFFFF00FF, 0x00000000}));
}

TEST(Effects, TransparentColourAndBack) {
    cAlphaDIB dib;
    Fill(dib, 3, 1, {0xFFFFFFFF, 0xFF102030, 0xFFFFFFFF}, NoAlpha);
    // Set by hand so that the change to the premultiplied type, made once the picture gains
    // transparent pixels, can be seen below.
    dib.SetImageType(Bitmap);
    ASSERT_TRUE(dib.MakeTransparent(0xFFFFFF));
    EXPECT_EQ(All(dib), (Pixels{0, 0xFF102030, 0}));
    EXPECT_EQ(dib.Alpha(), BinaryAlpha);
    EXPECT_EQ(dib.ImageType(), BitmapPremultiplied);

    // The second argument reverses the direction: transparent pixels take the colour. No
    // transparency is left after that, so the alpha state and the image type must go back as well.
    ASSERT_TRUE(dib.MakeTransparent(0xFFFFFF, true));
    EXPECT_EQ(All(dib), (Pixels{0xFFFFFFFF, 0xFF102030, 0xFFFFFFFF}));
    EXPECT_EQ(dib.Alpha(), NoAlpha);
    EXPECT_EQ(dib.ImageType(), Bitmap);

    // Graded alpha stays graded; no match changes nothing.
    cAlphaDIB graded;
    // Blue is 0xFF0000 as an argument but 0x0000FF inside a pixel, because the two use opposite
    // byte orders. The half-transparent pixel must keep the alpha state graded even though the
    // match becomes fully transparent.
    Fill(graded, 2, 1, {0x80404040, 0xFF0000FF}, GradedAlpha);
    ASSERT_TRUE(graded.MakeTransparent(0xFF0000));  // blue
    EXPECT_EQ(All(graded), (Pixels{0x80404040, 0}));
    EXPECT_EQ(graded.Alpha(), GradedAlpha);
    // A colour that occurs nowhere still counts as success, so the return value does not say
    // whether pixels changed.
    ASSERT_TRUE(graded.MakeTransparent(0x00FF00));
    EXPECT_EQ(All(graded), (Pixels{0x80404040, 0}));
}

TEST(Effects, BlendToColor) {
    // Towards red (R 255) at 40 %: (A x 40 x K + 255 x 60 x c) \ 25500 for
    // the opaque (B 100, G 50, R 0) and the half-transparent (B 50, G 0,
    // R 128) pixels: the latter's blue becomes 30, as 60 % of its straight
    // 99.6 at alpha 128 (its colour is not multiplied by alpha twice).
    struct Case {
        // Opacity is clamped, not refused: -5 acts as 0 and 150 as 100, and the call returns true.
        // At 40 the opaque pixel gets red 102 (0x66), green 30 (0x1E) and blue 60 (0x3C).
        std::int32_t opacity;
        Pixels want;
    } cases[] = {
        {0, {0xFF003264, 0x80800032, 0}},   {-5, {0xFF003264, 0x80800032, 0}},
        {40, {0xFF661E3C, 0x8080001E, 0}},  {100, {0xFFFF0000, 0x80800000, 0}},
        {150, {0xFFFF0000, 0x80800000, 0}},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib;
        // The last pixel is transparent and must remain 0 even at full opacity.
        Fill(dib, 3, 1, {0xFF003264, 0x80800032, 0});
        EXPECT_TRUE(dib.BlendToColor(0x0000FF, c.opacity)) << c.opacity;
        EXPECT_EQ(All(dib), c.want) << c.opacity;
    }
}

TEST(Effects, AlphaMaskLayouts) {
    cAlphaDIB dib;
    // The alphas number the pixels from 1 to 6, top row first, so the expected bytes show the
    // order of rows and where padding went.
    Fill(dib, 3, 2, {0x01000000, 0x02000000, 0x03000000, 0x04000000, 0x05000000, 0x06000000});
    struct Case {
        const char* name;
        // A two-dimensional result reports its row length and a flat one reports 0, though both
        // may be padded. Alignment rounds rows up to 4 bytes with zeros, and bottom-up puts 4, 5,
        // 6 before 1, 2, 3.
        bool as2d, aligned, bottomUp;
        // A width or height of 0 means up to the picture's edge, and larger values are clipped: 9
        // columns from X 1 leave 2. A start at X 3, just past the last column, fails.
        std::int32_t x, y, w, h;
        bool ok;
        std::size_t rowLength;
        std::vector<std::uint8_t> want;
    } cases[] = {
        {"defaults", true, true, true, 0, 0, 0, 0, true, 4, {4, 5, 6, 0, 1, 2, 3, 0}},
        {"flat, packed, top down", false, false, false, 0, 0, 0, 0, true, 0, {1, 2, 3, 4, 5, 6}},
        {"rectangle clipped", true, false, false, 1, 0, 9, 1, true, 2, {2, 3}},
        {"lower row", false, true, true, 0, 1, 0, 0, true, 0, {4, 5, 6, 0}},
        {"negative X", true, true, true, -1, 0, 0, 0, false, 0, {}},
        {"outside", true, true, true, 3, 0, 0, 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        ByteArray out;
        ASSERT_EQ(dib.GetAlphaMask(out, c.as2d, c.aligned, c.bottomUp, c.x, c.y, c.w, c.h), c.ok)
            << c.name;
        // After a refusal the contents of the output are left unchecked.
        if (!c.ok) continue;
        EXPECT_EQ(out.bytes, c.want) << c.name;
        EXPECT_EQ(out.rowLength, c.rowLength) << c.name;
    }
}

// The shadow's alpha by plain box sums.
std::uint32_t BoxAlpha(const Pixels& px, int w, int h, int n, int x, int y) {
    // The box covers n + 1 pixels each way and ends at (x, y), which pushes the blur right and
    // down. Positions off the picture add nothing, yet the divisor stays the full box, so edges
    // fade. With n = 2, a lone opaque pixel gives 255 / 9 = 28.
    std::uint32_t sum = 0;
    for (int sy = y - n; sy <= y; ++sy)
        for (int sx = x - n; sx <= x; ++sx)
            if (sx >= 0 && sy >= 0 && sx < w && sy < h) sum += px[sy * w + sx] >> 24;
    return sum / static_cast<std::uint32_t>((n + 1) * (n + 1));
}

TEST(Effects, DropShadowIsABoxBlurredSilhouette) {
    const int w = 7, h = 5;
    const Pixels px = pictures::Varied(w, h);
    cAlphaDIB dib;
    Fill(dib, w, h, px);
    const std::int32_t color = 0x204080;  // R 128, G 64, B 32
    for (std::int32_t depth : {0, 1, 2, 20}) {
        std::unique_ptr<cAlphaDIB> shadow = dib.CreateDropShadow(depth, color);
        ASSERT_NE(shadow, nullptr);
        // Depth is capped at 10, so 20 gives n = 20. Width and height both grow by n. At depth 0
        // the box is a single pixel and the shadow has the picture's own size and alpha.
        const int n = 2 * std::min(depth, 10);
        ASSERT_EQ(shadow->Width(), w + n) << depth;
        ASSERT_EQ(shadow->Height(), h + n) << depth;
        EXPECT_EQ(shadow->Alpha(), GradedAlpha);
        EXPECT_EQ(shadow->ImageType(), BitmapPremultiplied);
        for (int y = 0; y < h + n; ++y) {
            for (int x = 0; x < w + n; ++x) {
                const std::uint32_t a = BoxAlpha(px, w, h, n, x, y);
                // The colour is multiplied by the blurred alpha and cut, not rounded: at alpha
                // 100, red 128 becomes 50.
                const std::uint32_t want =
                    a == 0 ? 0
                           : a << 24 | (128 * a / 255) << 16 | (64 * a / 255) << 8 | 32 * a / 255;
                ASSERT_EQ(Px(*shadow, x, y), want) << "depth " << depth << " at " << x << "," << y;
            }
        }
    }
}

TEST(Effects, DropShadowDrawnAtOnce) {
    cAlphaDIB dib, host;
    Fill(dib, 1, 1, {0xFFFFFFFF});
    Fill(host, 3, 3, Pixels(9, 0xFF000000));
    // The device context below is null and the picture passed last receives the shadow. The source
    // is one pixel and the depth 0, so just (1, 2) should change.
    dib.isAlphaBlendFriendly(false);
    // Depth 0 in red (200) at 50 %: (128 x 0 + 127 x 200) \ 255 = 99 (one
    // more or less where the system's AlphaBlend draws it).
    ASSERT_TRUE(dib.RenderDropShadow_JIT(nullptr, 1, 2, 0, 0x0000C8, 50, 0, &host));
    EXPECT_NEAR(static_cast<int>(Px(host, 1, 2) >> 16 & 255), 99, 1);
    EXPECT_EQ(Px(host, 1, 2) & 0xFFFF, 0u);
    EXPECT_EQ(Px(host, 0, 0), 0xFF000000u);
    // A source without a picture is refused even though the target is usable.
    cAlphaDIB empty;
    EXPECT_FALSE(empty.RenderDropShadow_JIT(nullptr, 0, 0, 4, 0, 50, 0, &host));
}

TEST(Effects, TrimMethods) {
    // 6 x 5, visible pixels at (2, 1), (3, 1) and (2, 2).
    Pixels px(30, 0);
    // Indexes are row x 6 + column. One of the three pixels is half-transparent, so trimming must
    // count partial alpha as visible.
    px[1 * 6 + 2] = 0xFF0000FF;
    px[1 * 6 + 3] = 0x80000080;
    px[2 * 6 + 2] = 0xFF00FF00;
    struct Case {
        // The method is a set of sides: 1 left, 2 top, 4 right, 8 bottom. 0 means the same as 15,
        // and 5 trims left and right to columns 2 and 3. 16 names no side, so the whole picture
        // comes back with success.
        std::int32_t method;
        bool ok;
        std::int32_t x, y, w, h;
    } cases[] = {
        {0, true, 2, 1, 2, 2}, {15, true, 2, 1, 2, 2}, {1, true, 2, 0, 4, 5},
        {2, true, 0, 1, 6, 4}, {4, true, 0, 0, 4, 5},  {8, true, 0, 0, 6, 3},
        {5, true, 2, 0, 2, 5}, {16, true, 0, 0, 6, 5}, {-1, false, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib;
        Fill(dib, 6, 5, px);
        // The value 9 marks untouched outputs: the negative method must leave all four as they
        // were.
        std::int32_t x = 9, y = 9, w = 9, h = 9;
        EXPECT_EQ(dib.TrimImage(false, c.method, x, y, w, h), c.ok) << c.method;
        EXPECT_EQ((std::array{x, y, w, h}), (std::array{c.x, c.y, c.w, c.h})) << c.method;
        EXPECT_EQ(dib.Width(), 6);
    }

    cAlphaDIB dib;
    Fill(dib, 6, 5, px);
    dib.SetImageType(Png);
    // These bytes and the type stand for the picture's source. Both must survive the trimming,
    // although the pixels no longer match them.
    dib.OriginalBytes() = {1, 2, 3};
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(dib.TrimImage(true, 0, x, y, w, h));
    // After a real trim the rectangle is given in the new picture, so it starts at 0, 0, where
    // measuring alone reports 2, 1.
    EXPECT_EQ((std::array{x, y, w, h}), (std::array{0, 0, 2, 2}));
    EXPECT_EQ(All(dib), (Pixels{0xFF0000FF, 0x80000080, 0xFF00FF00, 0}));
    EXPECT_EQ(dib.ImageType(), Png);
    EXPECT_EQ(dib.Alpha(), GradedAlpha);
    EXPECT_EQ(dib.OriginalBytes(), (std::vector<std::uint8_t>{1, 2, 3}));

    cAlphaDIB clear;
    Fill(clear, 2, 2, Pixels(4, 0));
    // Nothing visible is also a failure, but here the outputs are set to 0, unlike with a negative
    // method. The picture keeps its size.
    x = y = w = h = 7;
    EXPECT_FALSE(clear.TrimImage(true, 0, x, y, w, h));
    EXPECT_EQ((std::array{x, y, w, h}), (std::array{0, 0, 0, 0}));
    EXPECT_EQ(clear.Width(), 2);
}

TEST(Effects, CheckerBoard) {
    cAlphaDIB dib;
    Fill(dib, 5, 3, Pixels(15, 0x80102030));
    // A square is red when x / 2 + y / 2 is even: (4, 0) gives 2 and is red, (4, 2) gives 3 and is
    // green. Squares are cut at the right and bottom edges, and the half-transparent pixels
    // beneath are replaced, not blended.
    ASSERT_TRUE(dib.CreateCheckerBoard(2, 0x0000FF, 0x00FF00));  // red, then green
    const std::uint32_t r = 0xFFFF0000, g = 0xFF00FF00;
    EXPECT_EQ(All(dib), (Pixels{r, r, g, g, r,  //
                                r, r, g, g, r,  //
                                g, g, r, r, g}));
    EXPECT_EQ(dib.Alpha(), NoAlpha);
    EXPECT_EQ(dib.ImageType(), CheckerBoard);
    EXPECT_FALSE(dib.CreateCheckerBoard(0));
}

TEST(Effects, SourceIconSizes) {
    std::vector<std::array<std::int32_t, 4>> sizes;
    cAlphaDIB dib;
    Fill(dib, 16, 24, Pixels(16 * 24, 0xFF000000));
    dib.SetImageType(Png);
    EXPECT_EQ(dib.SourceIconSizes(sizes), 0);
    dib.SetImageType(IconWithAlpha);
    // Without kept bytes an icon describes itself as one entry: width, height, 32 bits and -1, the
    // value IconColorColumn gives for 32.
    ASSERT_EQ(dib.SourceIconSizes(sizes), 1);
    EXPECT_EQ(sizes, (std::vector<std::array<std::int32_t, 4>>{{16, 24, 32, -1}}));
    // Kept bytes that no icon reader takes list nothing.
    dib.OriginalBytes() = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(dib.SourceIconSizes(sizes), 0);

    // Up to 8 bits the value is 2 to the power of the depth. 23 sits just below the change at 24,
    // and 0 gets the same value as 16.
    const std::int32_t columns[][2] = {{1, 2},          {2, 4},         {4, 16},
                                       {8, 256},        {16, 16776960}, {23, 16776960},
                                       {24, -16777216}, {32, -1},       {0, 16776960}};
    for (const auto& c : columns) EXPECT_EQ(IconColorColumn(c[0]), c[1]) << c[0] << " bits";
}

}  // namespace
