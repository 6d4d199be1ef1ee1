// Resizing, copying and tiling against plain reference versions written
// here: nearest neighbour exactly, bilinear within one step of each byte,
// tiling pixel by pixel from where each tile must fall.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "imaging/alpha_dib.h"
#include "imaging/pixels/cpu_features.h"
#include "tests/unit/pictures.h"

namespace {

using pictures::All;
using pictures::Fill;
using pictures::Pixels;
using pictures::Px;

// Output pixel (x, y from the top) of a w x h scale samples the source at
// x x W / w from the left and, counted from the bottom row, y x H / h.
Pixels NearestRef(const Pixels& px, int sw, int sh, int w, int h) {
    Pixels out;
    // Ratios are source over output: 7 x 5 to 3 x 2 has xr = 2.33 and yr = 2.5, so output x = 2
    // reads column int(4.67) = 4.
    const double xr = static_cast<double>(sw) / w, yr = static_cast<double>(sh) / h;
    for (int y = 0; y < h; ++y) {
        // Truncating from the bottom picks other rows than truncating from the top would. With 5
        // rows going to 2, the output takes rows 2 and 4 of px; counted from the top it would be 0
        // and 2.
        const int fromBottom = static_cast<int>((h - 1 - y) * yr);
        for (int x = 0; x < w; ++x)
            out.push_back(px[(sh - 1 - fromBottom) * sw + static_cast<int>(x * xr)]);
    }
    return out;
}

// Samples at the same positions as NearestRef but blends the four source pixels there, weighted by
// the fractions of the position. Each byte is blended on its own, alpha included, without
// premultiplying.
Pixels BilinearRef(const Pixels& px, int sw, int sh, int w, int h) {
    Pixels out;
    const double xr = static_cast<double>(sw) / w, yr = static_cast<double>(sh) / h;
    auto at = [&](int x, int fromBottom) { return px[(sh - 1 - fromBottom) * sw + x]; };
    for (int y = 0; y < h; ++y) {
        const double v = (h - 1 - y) * yr;
        const int row = static_cast<int>(v);
        // The last source row and column have no further neighbour, so the fraction becomes 0 and
        // the index below is clamped, which keeps at() inside px. Going from 5 rows to 10, y = 0
        // gives v = 4.5 and row 4, taken unblended.
        const double fy = row + 1 < sh ? v - row : 0;
        for (int x = 0; x < w; ++x) {
            const double u = x * xr;
            const int col = static_cast<int>(u);
            const double fx = col + 1 < sw ? u - col : 0;
            const int right = std::min(col + 1, sw - 1), up = std::min(row + 1, sh - 1);
            std::uint32_t pixel = 0;
            for (int c = 0; c < 32; c += 8) {
                auto ch = [&](std::uint32_t p) { return static_cast<double>(p >> c & 255); };
                const double sum = ch(at(col, row)) * (1 - fx) * (1 - fy) +
                                   ch(at(right, row)) * fx * (1 - fy) +
                                   ch(at(col, up)) * (1 - fx) * fy + ch(at(right, up)) * fx * fy;
                // The cast cuts the fraction off, so a sum a hair under a whole number drops one
                // step, which ExpectWithinOne allows.
                pixel |= static_cast<std::uint32_t>(sum) << c;
            }
            out.push_back(pixel);
        }
    }
    return out;
}

// The tests flip the source before scaling it; with truncation the order matters. Columns 0 to 4
// scaled to two give 4, 2 when flipped first, but 2, 0 when flipped afterwards.
Pixels Mirror(const Pixels& px, int w, int h, bool x, bool y) {
    Pixels out;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            out.push_back(px[(y ? h - 1 - r : r) * w + (x ? w - 1 - c : c)]);
    return out;
}

// The size check comes first because the loop indexes want by the length of got. A failed ASSERT
// leaves this function, not the calling test.
void ExpectWithinOne(const Pixels& got, const Pixels& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < 32; c += 8)
            ASSERT_LE(std::abs(static_cast<int>(got[i] >> c & 255) -
                               static_cast<int>(want[i] >> c & 255)),
                      1)
                << what << ": pixel " << i;
}

TEST(Resize, ScaleImageSizes) {
    // Mode 0 fits the picture into the box and may enlarge it, mode 1 fits without enlarging, mode
    // 2 takes the box as it is, and 7 leaves the picture's size. 1600 x 600 in 800 x 600 scales by
    // min(0.5, 1) to 800 x 300; 3 x 7 in 10 x 10 scales by 10/7, and the width 4.29 becomes 4.
    struct Case {
        int w, h, boxW, boxH, mode, wantW, wantH;
    } cases[] = {
        {400, 300, 800, 600, 1, 400, 300},  {400, 300, 800, 600, 0, 800, 600},
        {1600, 600, 800, 600, 1, 800, 300}, {1600, 600, 800, 600, 0, 800, 300},
        {400, 300, 100, 900, 1, 100, 75},   {400, 300, 123, 45, 2, 123, 45},
        {400, 300, 123, 45, 7, 400, 300},   {3, 7, 10, 10, 0, 4, 10},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib;
        ASSERT_TRUE(dib.InitializeDIB(c.w, c.h));
        std::int32_t w = -1, h = -1;
        dib.ScaleImage(c.boxW, c.boxH, w, h, c.mode);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " mode " << c.mode;
    }
    cAlphaDIB empty;
    std::int32_t w = 5, h = 6;
    empty.ScaleImage(100, 100, w, h);
    EXPECT_EQ(w * 10 + h, 56) << "without a picture nothing is computed";
}

TEST(Resize, SameSizeAndFailures) {
    cAlphaDIB empty;
    EXPECT_FALSE(empty.Resize(10, 10));
    cAlphaDIB dib;
    const Pixels px = pictures::Varied(5, 3);
    Fill(dib, 5, 3, px);
    std::uint8_t* bits = dib.BitsPointer();
    // Zero keeps that side, so these three calls all ask for 5 x 3 and count as success, unlike
    // the call on the empty picture.
    EXPECT_TRUE(dib.Resize(0, 0));
    EXPECT_TRUE(dib.Resize(5, 3));
    EXPECT_TRUE(dib.Resize(0, 3));
    EXPECT_EQ(dib.BitsPointer(), bits) << "no new picture";
    EXPECT_EQ(All(dib), px);
}

TEST(Resize, NearestAndBilinearAgainstReferences) {
    const int sw = 7, sh = 5;
    const Pixels px = pictures::Varied(sw, sh);
    const int sizes[][2] = {{14, 10}, {3, 2}, {9, 4}, {1, 1}, {7, 13}, {20, 5}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (bool bilinear : {false, true}) {
            Pixels byLevel[2];
            for (int level = 0; level < 2; ++level) {
                cpu::LimitTo(level == 0 ? cpu::Level::Sse2 : cpu::Level::Avx512);
                cAlphaDIB dib;
                Fill(dib, sw, sh, px);
                dib.SetImageType(Png);
                // Resize has to carry these over to the new size, so they are set before it; the
                // byte 7 is a marker to recognise afterwards.
                dib.OriginalBytes() = {7};
                dib.HighQualityInterpolation(bilinear);
                ASSERT_TRUE(dib.Resize(w, h));
                ASSERT_EQ(dib.Width(), w);
                ASSERT_EQ(dib.Height(), h);
                EXPECT_EQ(dib.ImageType(), Png);
                EXPECT_EQ(dib.Alpha(), GradedAlpha);
                EXPECT_EQ(dib.OriginalBytes(), std::vector<std::uint8_t>{7});
                byLevel[level] = All(dib);
            }
            cpu::LimitTo(cpu::Level::Avx512);
            // The levels must agree exactly even for bilinear, so one comparison with the
            // reference covers both.
            EXPECT_EQ(byLevel[0], byLevel[1]) << "every processor level gives the same bytes";
            if (bilinear) {
                ExpectWithinOne(byLevel[1], BilinearRef(px, sw, sh, w, h), "bilinear");
            } else {
                EXPECT_EQ(byLevel[1], NearestRef(px, sw, sh, w, h)) << w << "x" << h;
            }
        }
    }
}

TEST(Resize, NegativeSizesMirror) {
    const int sw = 4, sh = 3;
    const Pixels px = pictures::Varied(sw, sh);
    struct Case {
        int w, h;
        bool flipX, flipY;
    } cases[] = {{-4, 3, true, false},
                 {4, -3, false, true},
                 {-4, -3, true, true},
                 {0, -3, false, true},
                 {-8, 6, true, false}};
    for (const Case& c : cases) {
        cAlphaDIB dib;
        Fill(dib, sw, sh, px);
        dib.HighQualityInterpolation(false);
        ASSERT_TRUE(dib.Resize(c.w, c.h));
        // Zero keeps the source width. For -8 x 6 the row is mirrored and then doubled, so output
        // columns 0 and 1 both show source column 3.
        const int w = c.w == 0 ? sw : std::abs(c.w), h = std::abs(c.h);
        EXPECT_EQ(All(dib), NearestRef(Mirror(px, sw, sh, c.flipX, c.flipY), sw, sh, w, h))
            << c.w << "x" << c.h;
    }
}

TEST(Resize, CopyImageTo) {
    const Pixels px = pictures::Varied(6, 4);
    cAlphaDIB dib;
    Fill(dib, 6, 4, px);
    dib.SetImageType(Gif);
    dib.OriginalBytes() = {1, 2};
    dib.HighQualityInterpolation(false);

    std::unique_ptr<cAlphaDIB> made;
    dib.CopyImageTo(made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(All(*made), px);
    EXPECT_EQ(made->ImageType(), Gif);
    EXPECT_EQ(made->Alpha(), GradedAlpha);
    EXPECT_FALSE(made->HighQualityInterpolation());
    EXPECT_TRUE(made->OriginalBytes().empty());

    cAlphaDIB target;
    ASSERT_TRUE(target.InitializeDIB(2, 2));
    dib.CopyImageTo(target, 9, 5, true);
    ASSERT_EQ(target.Width(), 9);
    EXPECT_EQ(All(target), NearestRef(px, 6, 4, 9, 5));
    EXPECT_EQ(target.OriginalBytes(), (std::vector<std::uint8_t>{1, 2}));

    // The target is already 9 x 5, and -9 asks for that width mirrored, so the pixels must be
    // rewritten in the existing buffer.
    std::uint8_t* bits = target.BitsPointer();
    dib.CopyImageTo(target, -9, 5);
    EXPECT_EQ(target.BitsPointer(), bits) << "same size: no new picture";
    EXPECT_EQ(All(target), NearestRef(Mirror(px, 6, 4, true, false), 6, 4, 9, 5));

    cAlphaDIB empty;
    empty.CopyImageTo(target);
    EXPECT_EQ(target.Width(), 9) << "nothing to copy";
    std::unique_ptr<cAlphaDIB> none;
    empty.CopyImageTo(none);
    EXPECT_EQ(none, nullptr);
}

// Where each tile falls: tile rows every th + rowGap rows, tiles every tw +
// columnGap columns, odd tile rows moved right by tw / 2 + columnGap when
// staggered, odd tiles (also the one before the first) the second tile.
Pixels TileRef(const Pixels& first, const Pixels* second, int tw, int th, int w, int h,
               int columnGap, int rowGap, bool stagger) {
    Pixels out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int band = y / (th + rowGap), ty = y % (th + rowGap);
            const int xx = x - (stagger && band % 2 == 1 ? tw / 2 + columnGap : 0);
            const int period = tw + columnGap;
            // Division rounded down, since plain integer division would put x just left of the
            // first tile into tile 0. With tw = 5 and a gap of 1 the stagger is 3 and the period
            // 6: x = 0 gives xx = -3, k = -1 and tx = 3, the fourth column of the tile before the
            // first.
            const int k = xx >= 0 ? xx / period : -((-xx + period - 1) / period);
            const int tx = xx - k * period;
            if (ty >= th || tx >= tw) {
                out.push_back(0);
                continue;
            }
            // Tested against 0 and not 1, because -1 % 2 is -1 in C++.
            const Pixels& tile = second != nullptr && k % 2 != 0 ? *second : first;
            out.push_back(tile[ty * tw + tx]);
        }
    }
    return out;
}

TEST(Tile, AgainstReference) {
    const int sw = 5, sh = 3;
    const Pixels px = pictures::Varied(sw, sh);
    struct Case {
        const char* name;
        int w, h, tw, th, columnGap, rowGap;
        bool stagger, flipX, flipY;
    } cases[] = {
        {"plain", 23, 11, 0, 0, 0, 0, false, false, false},
        {"gaps", 23, 11, 0, 0, 2, 1, false, false, false},
        {"staggered", 26, 13, 0, 0, 1, 2, true, false, false},
        {"flipped across", 23, 7, 0, 0, 1, 0, false, true, false},
        {"flipped upside down, staggered", 30, 12, 0, 0, 0, 0, true, false, true},
        {"both flips, gaps, staggered", 40, 17, 0, 0, 3, 2, true, true, true},
        {"scaled tiles", 37, 19, 8, 4, 1, 1, true, true, false},
        {"narrower than a tile", 3, 10, 0, 0, 0, 1, true, true, false},
        {"negative gaps count as positive", 20, 9, 0, 0, -2, -1, false, false, false},
        {"huge gap", 20, 9, 0, 0, 1000000, 0, true, false, false},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib, host;
        Fill(dib, sw, sh, px);
        dib.isAlphaBlendFriendly(false);
        dib.HighQualityInterpolation(false);
        // One spare pixel on each side of the drawn area stays 0, so drawing outside the area is
        // caught too.
        Fill(host, c.w + 2, c.h + 2, Pixels(static_cast<std::size_t>(c.w + 2) * (c.h + 2), 0));
        ASSERT_TRUE(dib.TileImage(nullptr, 1, 1, c.w, c.h, c.tw, c.th, c.columnGap, c.rowGap,
                                  c.stagger, c.flipX, c.flipY, 100, -1, 0, &host))
            << c.name;
        const int tw = c.tw == 0 ? sw : c.tw, th = c.th == 0 ? sh : c.th;
        const Pixels first = NearestRef(px, sw, sh, tw, th);
        const Pixels second = NearestRef(Mirror(px, sw, sh, c.flipX, c.flipY), sw, sh, tw, th);
        // Gaps count by magnitude and are cut to the area's size without changing the result. In
        // the huge gap case x = 0 of a staggered row is at -22 with period 25, column 3 of tile
        // -1; uncut, -1000002 + 1000005 is 3 as well.
        const int cg = std::min(std::abs(c.columnGap), c.w), rg = std::min(std::abs(c.rowGap), c.h);
        const Pixels want = TileRef(first, c.flipX || c.flipY ? &second : nullptr, tw, th, c.w, c.h,
                                    cg, rg, c.stagger);
        for (int y = 0; y < c.h + 2; ++y) {
            for (int x = 0; x < c.w + 2; ++x) {
                const bool inside = x >= 1 && y >= 1 && x <= c.w && y <= c.h;
                ASSERT_EQ(Px(host, x, y), inside ? want[(y - 1) * c.w + x - 1] : 0u)
                    << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(Tile, SmallerThanATileAndOpaqueTiles) {
    const Pixels px = pictures::Varied(5, 3);
    cAlphaDIB dib, host;
    Fill(dib, 5, 3, px);
    dib.isAlphaBlendFriendly(false);
    dib.HighQualityInterpolation(false);
    Fill(host, 4, 2, Pixels(8, 0));
    // An area smaller than a tile both ways gets the picture scaled to fit, and gaps, stagger and
    // flips have no effect. The narrow case in the table above is smaller in width alone and is
    // still tiled.
    ASSERT_TRUE(
        dib.TileImage(nullptr, 0, 0, 4, 2, 0, 0, 3, 3, true, true, true, 100, -1, 0, &host));
    EXPECT_EQ(All(host), NearestRef(px, 5, 3, 4, 2)) << "the whole picture squeezed in";

    // An opaque picture's tiles are scaled by nearest neighbour even when
    // high quality is asked for.
    Pixels opaque = px;
    for (std::uint32_t& p : opaque) p |= 0xFF000000;
    cAlphaDIB solid, wide;
    Fill(solid, 5, 3, opaque, NoAlpha);
    solid.isAlphaBlendFriendly(false);
    solid.HighQualityInterpolation(true);
    Fill(wide, 16, 5, Pixels(80, 0));
    ASSERT_TRUE(
        solid.TileImage(nullptr, 0, 0, 16, 5, 8, 5, 0, 0, false, false, false, 100, -1, 0, &wide));
    EXPECT_EQ(All(wide),
              TileRef(NearestRef(opaque, 5, 3, 8, 5), nullptr, 8, 5, 16, 5, 0, 0, false));
    EXPECT_TRUE(solid.HighQualityInterpolation()) << "the setting is back";

    // Grayscale goes to the tiles, opacity to the whole: at 50 % over
    // black, each grey g becomes (127 x g) \ 255 (one more or less where the
    // system's AlphaBlend draws it).
    cAlphaDIB dark;
    Fill(dark, 10, 3, Pixels(30, 0xFF000000), NoAlpha);
    ASSERT_TRUE(
        solid.TileImage(nullptr, 0, 0, 10, 3, 0, 0, 0, 0, false, false, false, 50, 0, 0, &dark));
    for (int x = 0; x < 10; ++x) {
        const std::uint32_t p = opaque[x % 5];
        // The weights are floats widened to double, which keeps their float rounding. Blue 200,
        // green 100, red 50 gives 96.45, so 96, and 96 * 127 / 255 is 47.
        const double l = double{0.114f} * (p & 255) + double{0.587f} * (p >> 8 & 255) +
                         double{0.299f} * (p >> 16 & 255);
        const auto g = static_cast<int>(std::nearbyint(l)) * 127 / 255;
        const std::uint32_t got = Px(dark, x, 0);
        // Multiplying by 0x0101 repeats a byte, so this holds when blue equals green.
        EXPECT_EQ(got & 0xFFFF, (got >> 8 & 0xFF) * 0x0101u) << "grey at " << x;
        EXPECT_NEAR(static_cast<int>(got & 255), g, 1) << x;
    }

    cAlphaDIB empty;
    EXPECT_FALSE(
        empty.TileImage(nullptr, 0, 0, 4, 4, 0, 0, 0, 0, false, false, false, 100, -1, 0, &wide));
    // With neither a first argument nor a host picture there is nowhere to draw; the next call
    // fails for its zero width.
    EXPECT_FALSE(solid.TileImage(nullptr, 0, 0, 4, 4));
    EXPECT_FALSE(
        solid.TileImage(nullptr, 0, 0, 0, 4, 0, 0, 0, 0, false, false, false, 100, -1, 0, &wide));
}

}  // namespace
