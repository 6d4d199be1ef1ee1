// GraphicParsers: scan widths, byte order, the alpha-channel scan with its
// fix-up, flattening onto a colour, and the sorted-list search.
#include "imaging/pixels/graphic_parsers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/platform/dynamic_library.h"

namespace {

using Pixel = std::array<std::uint8_t, 4>;  // blue, green, red, alpha

// Width is in pixels and bits is the depth of one pixel, while want is the row length in bytes,
// rounded up to a multiple of four.
struct AlignedCase {
    std::uint8_t bits;
    std::int32_t width;
    std::int32_t want;
};

TEST(GraphicParsers, AlignedScanWidth) {
    // The row is 24 x 3 = 72 bits, or 9 bytes, which pads to 12. At 1 x 33 one bit spills past the
    // first four bytes and the row grows from 4 to 8. A zero depth or a zero width gives 0.
    const AlignedCase cases[] = {{24, 3, 12}, {1, 1, 4}, {32, 5, 20}, {1, 32, 4}, {1, 33, 8},
                                 {4, 9, 8},   {8, 4, 4}, {24, 1, 4},  {0, 7, 0},  {24, 0, 0}};
    for (const auto& c : cases) {
        // Without the int cast the 8-bit depth would be printed as a character.
        EXPECT_EQ(GraphicParsers::AlignedScanWidth(c.bits, c.width), c.want)
            << int(c.bits) << " x " << c.width;
    }
}

TEST(GraphicParsers, ReverseByteOrder) {
    // These are the bytes 0D 00 00 00 read as one number, so swapping them end for end leaves 13.
    EXPECT_EQ(GraphicParsers::ReverseByteOrder(0x0D000000u), 13u);
    EXPECT_EQ(GraphicParsers::ReverseByteOrder(0x12345678u), 0x78563412u);
    EXPECT_EQ(GraphicParsers::ReverseByteOrder(0x89ABCDEFu), 0xEFCDAB89u);  // top bit set
    EXPECT_EQ(GraphicParsers::ReverseByteOrder(0x000000FFu), 0xFF000000u);
}

TEST(GraphicParsers, ArraySizes) {
    ByteArray none;
    EXPECT_FALSE(GraphicParsers::IsArrayAllocated(none));
    EXPECT_EQ(GraphicParsers::ArrayByteSize(none).bytes, 0u);
    // 24 bytes with 8 as the second initialiser are expected to report two dimensions.
    ByteArray table{std::vector<std::uint8_t>(24), 8};
    EXPECT_TRUE(GraphicParsers::IsArrayAllocated(table));
    const auto size = GraphicParsers::ArrayByteSize(table);
    EXPECT_EQ(size.bytes, 24u);
    EXPECT_EQ(size.dimensions, 2);
    // The pointer has to be the array's own storage, not a copy.
    EXPECT_EQ(size.data, table.bytes.data());
    const std::vector<std::int32_t> longs(5);
    // The size counts bytes rather than elements: five 32-bit values make 20.
    EXPECT_EQ(GraphicParsers::ArrayByteSize(longs).bytes, 20u);
}

// ---- ValidateAlphaChannel ----

struct AlphaCase {
    const char* name;
    std::vector<Pixel> pixels;  // one row
    // The hint is passed by reference, so the same variable carries this value in and wantHint
    // out.
    std::int32_t hintIn;
    // In the cases below, 0 goes with alpha that is the same 0 or 255 throughout, or with a
    // skipped scan, and 2 with a partly transparent pixel whose colours do not exceed its alpha.
    std::int32_t wantKind;
    std::int32_t wantHint;
    std::vector<Pixel> fixed;  // the pixels after the scan with fix-up
    std::int32_t wantKindFixed;
};

// The fix-up depends on the kind found. With kind 0 each alpha becomes 255 and the colours stay. A
// transparent pixel that still has colour beside an opaque one is cleared to zeros. A straight
// half-transparent pixel is multiplied by its alpha: 200 * 128 / 255 = 100, 10 gives 5 and 20
// gives 10, after which the kind is 2 instead of 1.
const AlphaCase kAlphaCases[] = {
    {"all opaque", {{1, 2, 3, 255}, {9, 9, 9, 255}}, 0, 0, 1, {{1, 2, 3, 255}, {9, 9, 9, 255}}, 0},
    {"all transparent black",
     {{0, 0, 0, 0}, {0, 0, 0, 0}},
     0,
     0,
     1,
     {{0, 0, 0, 255}, {0, 0, 0, 255}},
     0},
    {"all transparent with colour",
     {{5, 6, 7, 0}, {0, 0, 0, 0}},
     0,
     0,
     1,
     {{5, 6, 7, 255}, {0, 0, 0, 255}},
     0},
    {"opaque and transparent black",
     {{1, 2, 3, 255}, {0, 0, 0, 0}},
     0,
     1,
     7,
     {{1, 2, 3, 255}, {0, 0, 0, 0}},
     1},
    {"transparent colour then opaque",
     {{10, 20, 30, 0}, {1, 2, 3, 255}},
     0,
     1,
     6,
     {{0, 0, 0, 0}, {1, 2, 3, 255}},
     1},
    {"partial premultiplied",
     {{50, 60, 70, 128}, {1, 2, 3, 255}},
     0,
     2,
     7,
     {{50, 60, 70, 128}, {1, 2, 3, 255}},
     2},
    {"first pixel straight stops the scan",
     {{200, 10, 20, 128}, {0, 0, 0, 0}},
     0,
     1,
     6,
     {{100, 5, 10, 128}, {0, 0, 0, 0}},
     2},
    {"hint -1 skips the scan",
     {{200, 10, 20, 128}, {0, 0, 0, 0}},
     -1,
     0,
     1,
     {{200, 10, 20, 255}, {0, 0, 0, 255}},
     0},
};

class ValidateAlpha : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(ValidateAlpha, KindsAndHints) {
    const AlphaCase& c = GetParam();
    std::vector<Pixel> pixels = c.pixels;
    // The view points into the vector, one row of four bytes per pixel, so a fix-up shows directly
    // in pixels.
    PixelRows view{pixels.front().data(), 1, pixels.size() * 4};
    // No case expects a kind of -5, so a call that fails to write the kind is noticed.
    std::int32_t kind = -5, hint = c.hintIn;
    GraphicParsers::ValidateAlphaChannel(view, false, kind, hint);
    EXPECT_EQ(kind, c.wantKind);
    EXPECT_EQ(hint, c.wantHint);
    EXPECT_EQ(pixels, c.pixels) << "without fix-up nothing changes";

    // The first call has overwritten the hint, so it is set again before the second scan. The
    // pixels were just shown to be unchanged.
    hint = c.hintIn;
    GraphicParsers::ValidateAlphaChannel(view, true, kind, hint);
    EXPECT_EQ(kind, c.wantKindFixed);
    EXPECT_EQ(hint, c.wantHint);
    EXPECT_EQ(pixels, c.fixed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidateAlpha, ::testing::ValuesIn(kAlphaCases),
                         [](const ::testing::TestParamInfo<AlphaCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // spaces and the minus sign of a case name are replaced. Two cases
                             // must not end up with the same name.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(*p) ? *p : '_';
                             return n;
                         });

TEST(GraphicParsers, ValidateAlphaScansEveryRow) {
    // Opaque rows with one partly transparent pixel in the last row.
    std::vector<Pixel> pixels(3 * 4, Pixel{1, 1, 1, 255});
    // Index 11 is the fourth pixel of the third row. Its colours of 10 stay below its alpha of 20,
    // so it counts as premultiplied; a scan that ended a row early would report kind 0.
    pixels[11] = {10, 10, 10, 20};
    PixelRows view{pixels.front().data(), 3, 16};
    std::int32_t kind = 0, hint = 0;
    GraphicParsers::ValidateAlphaChannel(view, true, kind, hint);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(hint, 7);
}

// ---- BlendOverColor ----

TEST(GraphicParsers, BlendOverColor) {
    cAlphaDIB img;
    // Only row 0 is painted below. Row 1 stays blank and is used at the end to check untouched
    // pixels.
    ASSERT_TRUE(img.InitializeDIB(3, 2));
    img.SetPixel(0, 0, 0x00112233, 255);               // opaque
    img.SetPixel(1, 0, 0x00FFFFFF, 0);                 // transparent
    img.SetPixel(2, 0, 0x00000000 | 200, 128, false);  // red 200 at half: stored 100
    const std::int32_t fill = 0x00C08040;              // red 0x40, green 0x80, blue 0xC0

    ByteArray out24;
    GraphicParsers::BlendOverColor(img, fill, out24, true);
    // Three pixels of three bytes are 9, padded to 12.
    ASSERT_EQ(out24.rowLength, 12u);
    ASSERT_EQ(out24.Rows(), 2u);
    // The top row of the picture is the last row of the image's buffer.
    const std::uint8_t* top = out24.Row(1);
    EXPECT_EQ(top[0], 0x11);  // blue, green, red of the opaque pixel
    EXPECT_EQ(top[1], 0x22);
    EXPECT_EQ(top[2], 0x33);
    EXPECT_EQ(top[3], 0xC0);  // the fill colour, blue first
    EXPECT_EQ(top[4], 0x80);
    EXPECT_EQ(top[5], 0x40);
    // The fill is weighted by the remaining 127 of 255 and the stored colour is added as it is:
    // blue 127 * 192 / 255 = 95, green 63, red 31 + 100 = 131. The stored red is already
    // multiplied by alpha, so weighting it again would darken it.
    EXPECT_EQ(top[6], (255 - 128) * 0xC0 / 255 + 0);
    EXPECT_EQ(top[7], (255 - 128) * 0x80 / 255 + 0);
    EXPECT_EQ(top[8], (255 - 128) * 0x40 / 255 + 100);
    for (int i = 9; i < 12; ++i) EXPECT_EQ(top[i], 0) << "padding";

    ByteArray out32;
    GraphicParsers::BlendOverColor(img, fill, out32, false);
    // Three pixels of four bytes fill the same 12 bytes, this time without padding.
    ASSERT_EQ(out32.rowLength, 12u);
    const std::uint8_t* top32 = out32.Row(1);
    EXPECT_EQ(top32[4], 0xC0);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(top32[4 * p + 3], 255);
    EXPECT_EQ(out32.Row(0)[3], 255) << "a blank pixel becomes the opaque fill colour";
    EXPECT_EQ(out32.Row(0)[0], 0xC0);
}

TEST(GraphicParsers, GrayScaleWeights) {
    struct Case {
        std::int32_t formula;
        GrayWeights want;
    };
    // Formulas 1 to 7 have weights of their own and -1 gives 1 for each channel. Both 0 and 8
    // yield 0.299, 0.587 and 0.114.
    const Case cases[] = {{1, {0.213f, 0.715f, 0.072f}}, {2, {0.333f, 0.334f, 0.333f}},
                          {3, {0.8f, 0.1f, 0.1f}},       {4, {0.1f, 0.8f, 0.1f}},
                          {5, {0.1f, 0.1f, 0.8f}},       {6, {0.45f, 0.45f, 0.1f}},
                          {7, {0.1f, 0.45f, 0.45f}},     {-1, {1, 1, 1}},
                          {0, {0.299f, 0.587f, 0.114f}}, {8, {0.299f, 0.587f, 0.114f}}};
    for (const auto& c : cases) {
        const GrayWeights w = GraphicParsers::GrayScaleWeights(c.formula);
        EXPECT_FLOAT_EQ(w.red, c.want.red) << c.formula;
        EXPECT_FLOAT_EQ(w.green, c.want.green) << c.formula;
        EXPECT_FLOAT_EQ(w.blue, c.want.blue) << c.formula;
    }
}

// ---- FindSortedPosition ----

struct SortedCase {
    std::vector<std::int32_t> list;
    std::int32_t value;
    // Positions count from 1. For a missing value this is where it would be inserted: 25 in {10,
    // 20, 30} gives 3, and 40 gives 4, one past the end.
    std::int32_t want;
    bool notFound;
};

TEST(GraphicParsers, FindSortedPosition) {
    const SortedCase cases[] = {
        {{10, 20, 30}, 20, 2, false},
        {{10, 20, 30}, 25, 3, true},
        {{10, 20, 30}, 5, 1, true},
        {{10, 20, 30}, 40, 4, true},
        {{10, 20, 30}, 10, 1, false},
        {{10, 20, 30}, 30, 3, false},
        {{}, 7, 1, true},
        {{7}, 7, 1, false},
        {{7}, 8, 2, true},
        {{-5, 0, 0x7FFFFFFF}, 0x7FFFFFFF, 3, false},
        {{1, 3, 5, 7, 9, 11}, 6, 4, true},
    };
    for (const auto& c : cases) {
        // The flag starts as the opposite of the expected answer, so the search has to write it in
        // both outcomes.
        bool notFound = !c.notFound;
        const std::int32_t pos = GraphicParsers::FindSortedPosition(
            c.list, c.value, static_cast<std::int32_t>(c.list.size()), notFound);
        EXPECT_EQ(pos, c.want) << c.value;
        EXPECT_EQ(notFound, c.notFound) << c.value;
    }
    // Inserting at every returned position keeps a list sorted.
    std::vector<std::int32_t> list;
    for (std::int32_t v : {50, 10, 40, 20, 30, 25, 5, 60, 45}) {
        bool notFound = false;
        const std::int32_t pos = GraphicParsers::FindSortedPosition(
            list, v, static_cast<std::int32_t>(list.size()), notFound);
        // The values are all different, so none may be reported as present.
        ASSERT_TRUE(notFound);
        // Subtracting 1 turns the position into an iterator offset. For 50 in the empty list
        // position 1 means begin(); later 40 in {10, 50} gets position 2 and lands between them.
        list.insert(list.begin() + (pos - 1), v);
    }
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

TEST(GraphicParsers, IsFunctionExported) {
    EXPECT_TRUE(GraphicParsers::IsFunctionExported("zlib1.dll", "crc32"));
    // A missing export and a missing library both come back as false.
    EXPECT_FALSE(GraphicParsers::IsFunctionExported("zlib1.dll", "no_such_export"));
    EXPECT_FALSE(GraphicParsers::IsFunctionExported("no_such_library.dll", "crc32"));
}

}  // namespace
