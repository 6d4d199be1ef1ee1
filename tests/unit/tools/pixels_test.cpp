/*
 * Checks the conversions between the engine's premultiplied, bottom-up pixels and straight,
 * top-down pictures, then the viewer's sizing and titles. The single-channel functions are tried
 * over their whole range first. The whole-picture test takes an expected value from them, and the
 * in-place conversion is compared with the copying one, so a failure early on can explain those
 * after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/suite/pixels.h"
#include "tools/suite/view.h"

namespace {

TEST(Pixels, UnpremultiplyIsTheWayBackOfTheEnginesPremultiply) {
    // Alpha starts at 1 because premultiplying by 0 leaves no colour to recover. Low alphas map
    // many colours to one p: at a = 1 the bound below is 256 and admits any guess, at a = 128 it
    // is 255 / 128 + 1 = 2.
    for (int a = 1; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            const uint8_t p = suite::Premultiply(uint8_t(c), uint8_t(a));
            const uint8_t back = suite::Unpremultiply(p, uint8_t(a));
            ASSERT_EQ(suite::Premultiply(back, uint8_t(a)), p) << "c=" << c << " a=" << a;
            // The guess lies within the spread of values that share p.
            ASSERT_LE(std::abs(back - c), 255 / a + 1) << "c=" << c << " a=" << a;
        }
    for (int c = 0; c < 256; ++c) EXPECT_EQ(suite::Unpremultiply(uint8_t(c), 255), c);
}

TEST(Pixels, ConversionFlipsRowsAndUndoesAlpha) {
    // 2 x 2, bottom row first: bottom = {opaque blue, transparent}, top = {half red, opaque white}.
    const std::vector<uint8_t> engine = {255, 0, 0,  255, 0,   0,   0,   0,  //
                                         0,   0, 64, 128, 255, 255, 255, 255};
    const fsh::Picture p = suite::FromPremultipliedBottomUp(2, 2, engine);
    ASSERT_EQ(p.width, 2u);
    // A row is 8 bytes, so the engine's second 8 bytes come first here.
    const std::vector<uint8_t> want = {0,   0,   suite::Unpremultiply(64, 128),
                                       128, 255, 255,
                                       255, 255,  //
                                       255, 0,   0,
                                       255, 0,   0,
                                       0,   0};
    EXPECT_EQ(p.bgra, want);
    EXPECT_EQ(suite::ToPremultipliedBottomUp({p.width, p.height, p.bgra}), engine);
    // Three rows of two pixels need 24 bytes; given 16, the result is an empty picture.
    EXPECT_TRUE(suite::FromPremultipliedBottomUp(2, 3, engine).bgra.empty());
}

TEST(Pixels, InPlaceConversionGivesTheSamePicture) {
    // Even and odd heights: an odd one has a middle row that stays where it is.
    for (uint32_t h : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(h);
        std::vector<uint8_t> engine(size_t{3} * h * 4);
        for (size_t i = 0; i < engine.size(); ++i) engine[i] = uint8_t(i * 53 + 7);
        const uint8_t alphas[] = {255, 0, 128, 1};
        // Four alphas over rows of three pixels give neighbouring rows different patterns, so a
        // missed row swap shows.
        for (size_t i = 3; i < engine.size(); i += 4) engine[i] = alphas[(i / 4) % 4];
        const fsh::Picture want = suite::FromPremultipliedBottomUp(3, h, engine);
        std::vector<uint8_t> buffer = engine;
        const fsh::Picture got = suite::FromPremultipliedBottomUpInPlace(3, h, std::move(buffer));
        EXPECT_EQ(got.width, 3u);
        EXPECT_EQ(got.height, h);
        EXPECT_EQ(got.bgra, want.bgra);
    }
    EXPECT_TRUE(
        suite::FromPremultipliedBottomUpInPlace(2, 3, std::vector<uint8_t>(16)).bgra.empty());
}

TEST(View, FitInsideScalesDownKeepingProportions) {
    struct Case {
        suite::Extent picture, room, want;
    };
    // The smaller ratio scales both sides: 2048 x 768 in 1024 x 1000 takes 0.5 rather than 1.3.
    const Case cases[] = {
        {{2048, 768}, {4000, 3000}, {2048, 768}},  // fits: unchanged
        {{2048, 768}, {1024, 1000}, {1024, 384}},  // width binds
        {{1024, 512}, {2000, 256}, {512, 256}},    // height binds
        {{4000, 1}, {100, 100}, {100, 1}},         // never below one pixel
        {{0, 5}, {100, 100}, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(suite::FitInside(c.picture, c.room), c.want);
}

TEST(View, TitleNamesArchiveAndPath) {
    // The explicit length keeps the name's zero bytes, which the title must drop.
    EXPECT_EQ(suite::ViewTitle("ex.big", {"fe_main_a.fsh", std::string("1\0\0\0", 4)}, {2048, 768}),
              "ex.big - fe_main_a.fsh > 1 (2048 x 768)");
    EXPECT_EQ(suite::ViewTitle("a.fsh", {"    "}, {1, 2}), "a.fsh - (unnamed) (1 x 2)");
}

}  // namespace
