// Turning pictures upright: the eight EXIF orientations on a small
// asymmetric picture, written out as a camera would store it; larger
// pictures across the tile edges against the standard's sentences; in-place
// turns; and the spans it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/pixels/orientation.h"

namespace {

// A picture as rows of letters, top row first; each letter one pixel whose
// four bytes all differ, so a pixel taken apart would show.
using Rows = std::vector<std::string>;

std::uint32_t PixelOf(char letter) {
    return 0x11223300u | static_cast<std::uint8_t>(letter);
}

// Pixels in the image object's layout (bottom row first) and their span.
struct Picture {
    std::vector<std::uint8_t> bytes;
    codec::PixelSpan span;

    Picture(std::uint32_t w, std::uint32_t h) : bytes(std::size_t{w} * h * 4) {
        span = {bytes.data(), bytes.size(), w, h};
    }
    std::uint32_t At(std::uint32_t x, std::uint32_t yFromTop) const {
        std::uint32_t v;
        std::memcpy(&v, span.Row(yFromTop) + std::size_t{x} * 4, 4);
        return v;
    }
    void Set(std::uint32_t x, std::uint32_t yFromTop, std::uint32_t v) {
        std::memcpy(span.Row(yFromTop) + std::size_t{x} * 4, &v, 4);
    }
};

Picture Make(const Rows& rows) {
    Picture p(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()));
    for (std::uint32_t y = 0; y < p.span.height; ++y)
        for (std::uint32_t x = 0; x < p.span.width; ++x) p.Set(x, y, PixelOf(rows[y][x]));
    return p;
}

Rows Letters(const Picture& p) {
    Rows rows(p.span.height, std::string(p.span.width, '?'));
    for (std::uint32_t y = 0; y < p.span.height; ++y)
        for (std::uint32_t x = 0; x < p.span.width; ++x)
            rows[y][x] = static_cast<char>(p.At(x, y) & 0xFF);
    return rows;
}

// Where the stored pixel of row r, column c stands in the upright picture
// (uw x uh), transcribed from EXIF 2.3's sentence for each value: "the 0th
// row is the visual top / bottom / left / right, the 0th column is the
// visual left / right / top / bottom".
void Place(std::uint8_t o, std::uint32_t r, std::uint32_t c, std::uint32_t uw, std::uint32_t uh,
           std::uint32_t& x, std::uint32_t& y) {
    switch (o) {
        case 1:  // top, left
            x = c, y = r;
            break;
        case 2:  // top, right
            x = uw - 1 - c, y = r;
            break;
        case 3:  // bottom, right
            x = uw - 1 - c, y = uh - 1 - r;
            break;
        case 4:  // bottom, left
            x = c, y = uh - 1 - r;
            break;
        case 5:  // left, top
            x = r, y = c;
            break;
        case 6:  // right, top
            x = uw - 1 - r, y = c;
            break;
        case 7:  // right, bottom
            x = uw - 1 - r, y = uh - 1 - c;
            break;
        default:  // 8: left, bottom
            x = r, y = uh - 1 - c;
            break;
    }
}

}  // namespace

TEST(Orientation, TheEightValues) {
    const Rows upright = {"ABC", "DEF"};
    // The same picture as a camera stores it for each value.
    const struct {
        std::uint8_t value;
        const char* meaning;
        Rows stored;
    } cases[] = {
        {1, "as stored", {"ABC", "DEF"}},
        {2, "mirror left-right", {"CBA", "FED"}},
        {3, "rotate 180", {"FED", "CBA"}},
        {4, "mirror top-bottom", {"DEF", "ABC"}},
        {5, "transpose", {"AD", "BE", "CF"}},
        {6, "rotate 90 clockwise", {"CF", "BE", "AD"}},
        {7, "transverse", {"FC", "EB", "DA"}},
        {8, "rotate 90 counter-clockwise", {"DA", "EB", "FC"}},
    };
    for (const auto& c : cases) {
        const Picture stored = Make(c.stored);
        const pixels::Size size =
            pixels::UprightSize(stored.span.width, stored.span.height, c.value);
        ASSERT_EQ(size.width, 3u) << c.meaning;
        ASSERT_EQ(size.height, 2u) << c.meaning;
        Picture out(size.width, size.height);
        ASSERT_EQ(pixels::TurnUpright(stored.span, c.value, out.span), pixels::OrientError::None)
            << c.meaning;
        EXPECT_EQ(Letters(out), upright) << c.meaning;
        // The table agrees with the standard's sentences.
        for (std::uint32_t r = 0; r < c.stored.size(); ++r) {
            for (std::uint32_t col = 0; col < c.stored[r].size(); ++col) {
                std::uint32_t x = 0, y = 0;
                Place(c.value, r, col, 3, 2, x, y);
                EXPECT_EQ(upright[y][x], c.stored[r][col]) << c.meaning;
            }
        }
        if (c.value <= 4) {
            Picture inPlace = Make(c.stored);
            ASSERT_EQ(pixels::TurnUpright(inPlace.span, c.value, inPlace.span),
                      pixels::OrientError::None);
            EXPECT_EQ(Letters(inPlace), upright) << c.meaning << ", in place";
        }
    }
}

// Sizes around the 64-pixel tiles, odd and even, one row and one column.
TEST(Orientation, LargerPicturesAcrossTiles) {
    const std::uint32_t sizes[][2] = {{1, 1},    {1, 7},   {7, 1}, {64, 64},
                                      {65, 130}, {200, 3}, {2, 2}};
    std::mt19937 random(7);
    for (const auto& wh : sizes) {
        Picture stored(wh[0], wh[1]);
        for (std::size_t i = 0; i < stored.bytes.size(); ++i)
            stored.bytes[i] = static_cast<std::uint8_t>(random());
        for (std::uint8_t o = 1; o <= 8; ++o) {
            const pixels::Size size = pixels::UprightSize(wh[0], wh[1], o);
            Picture out(size.width, size.height);
            ASSERT_EQ(pixels::TurnUpright(stored.span, o, out.span), pixels::OrientError::None);
            Picture inPlace = stored;
            inPlace.span.bits = inPlace.bytes.data();
            if (o <= 4) {
                ASSERT_EQ(pixels::TurnUpright(inPlace.span, o, inPlace.span),
                          pixels::OrientError::None);
            }
            bool same = true;
            for (std::uint32_t r = 0; r < wh[1] && same; ++r) {
                for (std::uint32_t c = 0; c < wh[0] && same; ++c) {
                    std::uint32_t x = 0, y = 0;
                    Place(o, r, c, size.width, size.height, x, y);
                    same = out.At(x, y) == stored.At(c, r) &&
                           (o > 4 || inPlace.At(x, y) == stored.At(c, r));
                }
            }
            EXPECT_TRUE(same) << wh[0] << " x " << wh[1] << ", orientation " << int(o);
        }
    }
}

TEST(Orientation, RefusedSpans) {
    Picture wide(3, 2);
    Picture tall(2, 3);
    Picture twin(3, 2);
    codec::PixelSpan noBits = twin.span;
    noBits.bits = nullptr;
    codec::PixelSpan shortBytes = twin.span;
    shortBytes.bytes -= 1;
    // Half a row on: the target overlaps the source.
    std::vector<std::uint8_t> shared(3 * 2 * 4 * 2);
    const codec::PixelSpan first{shared.data(), 24, 3, 2};
    const codec::PixelSpan shifted{shared.data() + 8, 24, 3, 2};
    const codec::PixelSpan shiftedTall{shared.data() + 8, 24, 2, 3};
    const struct {
        const char* name;
        codec::PixelSpan stored;
        std::uint8_t orientation;
        codec::PixelSpan upright;
        pixels::OrientError want;
    } cases[] = {
        {"orientation 0", wide.span, 0, twin.span, pixels::OrientError::BadOrientation},
        {"orientation 9", wide.span, 9, twin.span, pixels::OrientError::BadOrientation},
        {"6 into the stored size", wide.span, 6, twin.span, pixels::OrientError::BadPixels},
        {"2 into the turned size", wide.span, 2, tall.span, pixels::OrientError::BadPixels},
        {"no memory", wide.span, 1, noBits, pixels::OrientError::BadPixels},
        {"a byte short", wide.span, 3, shortBytes, pixels::OrientError::BadPixels},
        {"source a byte short", shortBytes, 3, wide.span, pixels::OrientError::BadPixels},
        {"2 into overlapping memory", first, 2, shifted, pixels::OrientError::BadPixels},
        {"6 into overlapping memory", first, 6, shiftedTall, pixels::OrientError::BadPixels},
        {"6 in place", wide.span, 6, codec::PixelSpan{wide.bytes.data(), 24, 2, 3},
         pixels::OrientError::BadPixels},
        {"0 x 0",
         {wide.bytes.data(), 24, 0, 0},
         6,
         {twin.bytes.data(), 24, 0, 0},
         pixels::OrientError::None},
        {"6 into its own size", wide.span, 6, tall.span, pixels::OrientError::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixels::TurnUpright(c.stored, c.orientation, c.upright), c.want) << c.name;
}
