// FSH pixel formats decoded from hand-built bytes, palettes, S3TC blocks, level
// sizes and the mip box filter.
// Byte fixtures are laid out one header field or record per line, as the format
// description lists them; automatic formatting would scatter them.
// clang-format off
#include <gtest/gtest.h>

#include "fixture_bytes.h"
#include "formats/fsh.h"

namespace {

using fsh::Error;
using Px = std::vector<uint8_t>;

// A failed decode is recorded as a test failure and yields an empty vector, so value() is not
// called on an error and the caller's comparison still runs. The fixtures behind it are therefore
// expected to decode.
Px Decode(uint8_t code, uint32_t w, uint32_t h, const Px& data, const Px& palette = {}) {
    auto out = fsh::DecodePixels(code, w, h, data, palette);
    EXPECT_TRUE(out.ok()) << fsh::ErrorName(out.error());
    return out ? out.value() : Px{};
}

struct FormatCase {
    const char* name;
    uint8_t code;
    uint32_t width;
    Px data;
    Px want;  // B, G, R, A per pixel
};

// The last pixel of the 16-bit rows checks how narrow channels widen to eight bits. 0x4210 has the
// alpha bit clear and 16 in each five-bit channel, which becomes 132. 0x0820 is red 1, green 1,
// blue 0, and since green has six bits they come out as 8 and 4. The nibbles of 0x1234 are
// multiplied by 17, so blue 4 gives 68 and alpha 1 gives 17.
const FormatCase kFormats[] = {
    {"8888 is stored B, G, R, A", fsh::kArgb8888, 2, {1, 2, 3, 4, 5, 6, 7, 8},
     {1, 2, 3, 4, 5, 6, 7, 8}},
    {"888 is stored B, G, R", fsh::kRgb888, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
    {"1555: alpha bit, red, green, blue", fsh::kArgb1555, 4,
     Bytes().le16(0xFC00).le16(0x03E0).le16(0x801F).le16(0x4210),
     {0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 255, 132, 132, 132, 0}},
    {"565: red, green, blue, low bits", fsh::kRgb565, 4,
     Bytes().le16(0xF800).le16(0x07E0).le16(0x001F).le16(0x0820),
     {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 4, 8, 255}},
    {"4444: alpha, red, green, blue nibbles", fsh::kArgb4444, 2, Bytes().le16(0xF00F).le16(0x1234),
     {255, 0, 0, 255, 68, 51, 34, 17}},
};

TEST(FshPixels, DecodesEachPackedFormat) {
    for (const auto& c : kFormats) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.code, c.width, 1, c.data), c.want);
    }
}

TEST(FshPixels, IndexedFormatsAndNibbleOrder) {
    const Px palette = {10, 11, 12, 255, 20, 21, 22, 255, 30, 31, 32, 255, 40, 41, 42, 128};
    // Three 4-bit pixels fill one and a half bytes; the last nibble is unused.
    EXPECT_EQ(Decode(fsh::kIndexed4, 3, 1, {0x12, 0x30}, palette),
              (Px{20, 21, 22, 255, 30, 31, 32, 255, 40, 41, 42, 128}));
    // The same two bytes read from the low nibble give indices 2, 1, 0 instead of 1, 2, 3.
    EXPECT_EQ(Decode(fsh::kIndexed4LowFirst, 3, 1, {0x12, 0x30}, palette),
              (Px{30, 31, 32, 255, 20, 21, 22, 255, 10, 11, 12, 255}));
    // Indices past the palette are opaque black, never a read outside it.
    EXPECT_EQ(Decode(fsh::kIndexed8, 3, 1, {3, 4, 255}, palette),
              (Px{40, 41, 42, 128, 0, 0, 0, 255, 0, 0, 0, 255}));
    // With an empty palette even index 1 lies past the end, so the decode still succeeds and gives
    // opaque black.
    EXPECT_EQ(Decode(fsh::kIndexed4, 2, 1, {0x21}, {}), (Px{0, 0, 0, 255, 0, 0, 0, 255}));
}

// Code, link, count, a height of 1, the count again and six zero bytes make a 16-byte header, with
// the colours right behind it. The count is passed apart from the colours so that a block can
// claim more than it holds.
fsh::Block PaletteBlock(uint8_t code, uint16_t count, const Px& colours) {
    return {Bytes().u8(code).le24(0).le16(count).le16(1).le16(count).zeros(6).raw(colours)};
}

TEST(FshPixels, PaletteEntryLayouts) {
    struct Case {
        const char* name;
        fsh::Block block;
        Px want;
    };
    // In the 0x22 case only the low six bits of a byte count: 64 comes out as 0, while 63 becomes
    // 255, 32 becomes 130 and 62 becomes 251. The result is in B, G, R, A order whatever the
    // stored order. 0x7C00 has full red with the alpha bit clear, so its alpha is 0.
    const Case cases[] = {
        {"0x2A: B, G, R, A", PaletteBlock(0x2A, 1, {1, 2, 3, 4}), {1, 2, 3, 4}},
        {"0x24: R, G, B", PaletteBlock(0x24, 1, {1, 2, 3}), {3, 2, 1, 255}},
        {"0x22: six-bit R, G, B scaled", PaletteBlock(0x22, 2, {63, 32, 0, 64, 1, 62}),
         {0, 130, 255, 255, 251, 4, 0, 255}},
        {"0x2D: 1555", PaletteBlock(0x2D, 1, Bytes().le16(0x7C00)), {0, 0, 255, 0}},
        {"0x29: 565", PaletteBlock(0x29, 1, Bytes().le16(0x001F)), {255, 0, 0, 255}},
        {"no colours", PaletteBlock(0x2A, 0, {}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto colours = fsh::DecodePalette(c.block);
        ASSERT_TRUE(colours.ok()) << fsh::ErrorName(colours.error());
        EXPECT_EQ(colours.value(), c.want);
    }
    // Two 24-bit colours need six bytes and five are there.
    EXPECT_EQ(fsh::DecodePalette(PaletteBlock(0x24, 2, {1, 2, 3, 4, 5})).error(),
              Error::PaletteTruncated);
    // Six bytes hold the prefix and one field but not the whole 16-byte header, which is a
    // different error from missing colours.
    EXPECT_EQ(fsh::DecodePalette({{0x2A, 0, 0, 0, 1, 0}}).error(), Error::BlockTruncated);
}

// An S3TC colour block: two 565 end points and 16 two-bit indices, row by row.
Px ColourBlock(uint16_t c0, uint16_t c1, const int (&index)[16]) {
    uint32_t bits = 0;
    // Texel i sits at bit 2 * i, so the first texel is in the lowest bits: indices 0, 1, 2, 3
    // followed by zeros pack to 0xE4.
    for (int i = 0; i < 16; ++i) bits |= uint32_t(index[i]) << (2 * i);
    return Bytes().le16(c0).le16(c1).le32(bits);
}

Px Repeat(const Px& pixel, size_t n) {
    Px out;
    for (size_t i = 0; i < n; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

const Px kRed = {0, 0, 255, 255}, kBlue = {255, 0, 0, 255};

// The first end point is the larger number (0xF800 over 0x001F), which selects four colours. Index
// 2 is two thirds red and one third blue, so red 170 and blue 85, and index 3 is the reverse. The
// twelve indices left out of the initialiser are 0, hence the red rest.
TEST(FshDxt, Dxt1FourColourMode) {
    const int index[16] = {0, 1, 2, 3};
    Px want = {0, 0, 255, 255, 255, 0, 0, 255, 85, 0, 170, 255, 170, 0, 85, 255};
    const Px rest = Repeat(kRed, 12);
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(Decode(fsh::kDxt1, 4, 4, ColourBlock(0xF800, 0x001F, index)), want);
}

// With the smaller end point first, index 2 is the midpoint, 127.5 rounded to 128, and index 3 has
// zero alpha. The picture is 4x1, so only the top row of the block is kept.
TEST(FshDxt, Dxt1ThreeColourModeHasTransparentBlack) {
    const int index[16] = {0, 1, 2, 3};
    const Px got = Decode(fsh::kDxt1, 4, 1, ColourBlock(0x001F, 0xF800, index));
    EXPECT_EQ(got, (Px{255, 0, 0, 255, 0, 0, 255, 255, 128, 0, 128, 255, 0, 0, 0, 0}));
    // Equal end points count as the three-colour mode as well.
    const int three[16] = {3};
    EXPECT_EQ(Decode(fsh::kDxt1, 1, 1, ColourBlock(0xF800, 0xF800, three)), (Px{0, 0, 0, 0}));
}

// The first eight bytes hold four-bit alphas, low nibble first: 0x10 gives texel 0 alpha 0 and
// texel 1 alpha 1. Each is scaled by 17, so 15 reaches 255. Index 3 is one third of the first end
// point and two thirds of the second, here blue 85 and red 170.
TEST(FshDxt, Dxt3ExplicitAlphaAndAlwaysFourColours) {
    const int index[16] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    Px block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};  // texel i: alpha i
    const Px colour = ColourBlock(0x001F, 0xF800, index);  // c0 < c1, still no transparency
    block.insert(block.end(), colour.begin(), colour.end());
    const Px got = Decode(fsh::kDxt3, 4, 4, block);
    // Fatal on purpose: after a failed decode the vector is empty and the iterators below would
    // run past its end.
    ASSERT_EQ(got.size(), 64u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Px(got.begin() + i * 4, got.begin() + i * 4 + 4),
                  (Px{85, 0, 170, static_cast<uint8_t>(i * 17)}));
    }
}

// Texel i gets alpha index i % 8, so each of the eight table entries is used twice. Sixteen
// three-bit indices make 48 bits, written low byte first in six bytes after the two end points.
Px AlphaBlock(uint8_t a0, uint8_t a1) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= uint64_t(i % 8) << (3 * i);
    Bytes b;
    b.u8(a0).u8(a1);
    for (int i = 0; i < 6; ++i) b.u8(static_cast<uint8_t>(bits >> (8 * i)));
    return b;
}

TEST(FshDxt, Dxt5InterpolatedAlphaBothModes) {
    const int index[16] = {};
    const Px colour = ColourBlock(0xF800, 0x001F, index);
    struct Case {
        uint8_t a0, a1;
        uint8_t table[8];
    };
    // When a0 is greater than a1, six values lie between them in sevenths: entry 2 is 6 * 255 / 7,
    // rounded to 219. Otherwise four values lie between them in fifths, so entry 2 is 255 / 5 =
    // 51, and the last two entries are fixed at 0 and 255.
    const Case cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.a0));
        Px block = AlphaBlock(c.a0, c.a1);
        block.insert(block.end(), colour.begin(), colour.end());
        const Px got = Decode(fsh::kDxt5, 4, 4, block);
        ASSERT_EQ(got.size(), 64u);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i * 4 + 3], c.table[i % 8]) << i;
        EXPECT_EQ(Px(got.begin(), got.begin() + 3), (Px{0, 0, 255}));
    }
}

TEST(FshDxt, PartialBlocksAtTheEdges) {
    // 5x3: two blocks side by side, cut to one column and three rows.
    const int index[16] = {};
    Px data = ColourBlock(0xF800, 0, index);
    const Px blue = ColourBlock(0x001F, 0, index);
    data.insert(data.end(), blue.begin(), blue.end());
    const Px got = Decode(fsh::kDxt1, 5, 3, data);
    ASSERT_EQ(got.size(), 5u * 3 * 4);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            // Output rows are five pixels wide with no padding, so column 4 of row 1 is pixel 9,
            // at byte 36.
            EXPECT_EQ(Px(got.begin() + (y * 5 + x) * 4, got.begin() + (y * 5 + x) * 4 + 4),
                      x < 4 ? kRed : kBlue)
                << x << "," << y;
        }
    }
}

TEST(FshPixels, LevelSizes) {
    struct Case {
        uint8_t code;
        uint32_t w, h;
        uint64_t want;
    };
    // Four-bit levels round up once for the whole level: 3x5 is 15 nibbles, so 8 bytes, where
    // rounding each row would give 10. Block formats round each side up to whole 4x4 blocks, so
    // DXT5 at 2x9 is 1 by 3 blocks of 16 bytes. The last case exceeds 32 bits and needs a 64-bit
    // result.
    const Case cases[] = {
        {fsh::kArgb8888, 3, 5, 60},  {fsh::kRgb888, 3, 5, 45},   {fsh::kArgb1555, 3, 5, 30},
        {fsh::kRgb565, 1, 1, 2},     {fsh::kArgb4444, 2, 2, 8},  {fsh::kIndexed8, 3, 5, 15},
        {fsh::kIndexed4, 3, 5, 8},   {fsh::kIndexed4LowFirst, 1, 1, 1},
        {fsh::kDxt1, 1, 1, 8},       {fsh::kDxt1, 5, 4, 16},     {fsh::kDxt3, 8, 8, 64},
        {fsh::kDxt5, 2, 9, 48},      {fsh::kArgb8888, 65535, 65535, 65535ull * 65535 * 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.code) << " " << c.w << "x" << c.h);
        EXPECT_EQ(fsh::LevelBytes(c.code, c.w, c.h).value(), c.want);
    }
    EXPECT_EQ(fsh::LevelBytes(0x66, 1, 1).error(), Error::UnsupportedFormat);
}

TEST(FshPixels, MipLevelsThatFitCountsEveryLevel) {
    fsh::BitmapHeader header;
    header.code = fsh::kDxt1;
    header.width = header.height = 8;
    header.misc[3] = 3 << 12;  // 8, 4, 2, 1: 32 + 8 + 8 + 8 bytes (one block at least)
    // One byte less than 56 loses only the last level, since 32 + 8 + 8 = 48 still fits. Level 0
    // alone is a valid answer of 0, and only a block too short for level 0 is an error.
    EXPECT_EQ(fsh::MipLevelsThatFit(header, 56).value(), 3u);
    EXPECT_EQ(fsh::MipLevelsThatFit(header, 55).value(), 2u);
    EXPECT_EQ(fsh::MipLevelsThatFit(header, 32).value(), 0u);
    EXPECT_EQ(fsh::MipLevelsThatFit(header, 31).error(), Error::PixelsTruncated);
}

TEST(FshPixels, RefusesBadSizes) {
    // Apart from the zero width, the two 8888 inputs are told apart by length: 2x1 needs eight
    // bytes and gets seven.
    EXPECT_EQ(fsh::DecodePixels(fsh::kArgb8888, 0, 1, Px(4), {}).error(), Error::ZeroSize);
    EXPECT_EQ(fsh::DecodePixels(fsh::kArgb8888, 2, 1, Px(7), {}).error(), Error::PixelsTruncated);
    EXPECT_EQ(fsh::DecodePixels(0x68, 1, 1, Px(16), {}).error(), Error::UnsupportedFormat);
    fsh::Limits limits;
    // Five pixels with all their data present, so the pixel limit is the only reason to refuse.
    limits.maxPixels = 4;
    EXPECT_EQ(fsh::DecodePixels(fsh::kIndexed8, 5, 1, Px(5), {}, limits).error(), Error::TooLarge);
}

TEST(FshMips, BoxFilterIsWeightedByAlpha) {
    // A red opaque pixel beside three transparent ones of other colours: the
    // average keeps red rather than a dark mix, at a quarter coverage.
    const Px quad = {0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    // Only the red pixel has weight, so the colour stays pure red, while alpha is the plain
    // average 255 / 4, rounded to 64.
    EXPECT_EQ(fsh::HalveBgra(2, 2, quad), (Px{0, 0, 255, 64}));
    // All transparent: the plain average of the colours.
    const Px clear = {0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 200, 0, 0};
    EXPECT_EQ(fsh::HalveBgra(2, 2, clear), (Px{50, 50, 0, 0}));
    // A one-pixel-wide column halves only its height.
    EXPECT_EQ(fsh::HalveBgra(1, 2, Px{10, 20, 30, 255, 20, 40, 60, 255}), (Px{15, 30, 45, 255}));
    // Neither side can go below one pixel, so a 1x1 picture comes back unchanged.
    EXPECT_EQ(fsh::HalveBgra(1, 1, Px{1, 2, 3, 4}), (Px{1, 2, 3, 4}));
}

}  // namespace
