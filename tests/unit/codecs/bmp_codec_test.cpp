// The BMP reader (plain 32-bit path and the variant decoder) and writer.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/bmp_decode.h"
#include "imaging/bmp_parser.h"
#include "tests/unit/codecs/bmp_test_util.h"

using bmptest::Bytes;
using bmptest::MakeBmp;

namespace {

// Pixel (x, y from the top) as 0xAARRGGBB.
std::uint32_t Px(const cAlphaDIB& dib, int x, int y) {
    // Rows lie bottom-up in memory, so y is turned round: in a 2x2 image the pixel (0, 0) is at
    // index (2 - 1 - 0) * 2 + 0 = 2, byte 8. The bytes are blue, green, red, alpha, which a
    // little-endian read turns into 0xAARRGGBB.
    std::uint32_t v;
    std::memcpy(
        &v,
        dib.BitsPointer() + (static_cast<std::size_t>(dib.Height() - 1 - y) * dib.Width() + x) * 4,
        4);
    return v;
}

// A new parser for each load keeps the result of one file from reaching the next.
bool Load(const Bytes& b, cAlphaDIB& dib) {
    cBMPparser parser;
    return parser.LoadStream(b, dib, 0, b.size());
}

}  // namespace

// The file's alpha bytes decide the kind. All zero or all 255 means opaque; otherwise a colour
// above its alpha marks straight alpha. In the last case blue 200 exceeds alpha 128, so the pixel
// is multiplied: 50, 100 and 200 times 128/255 give 25, 50 and 100, or 0x19, 0x32 and 0x64.
TEST(BmpPlain32, RowsAndAlphaKinds) {
    struct Case {
        const char* name;
        std::int32_t height;
        Bytes rows;  // two pixels a row, file order
        std::uint32_t topLeft;
        std::int32_t alpha, type;
    } cases[] = {
        {"bottom-up",
         2,
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255},
         0xFF090807,
         NoAlpha,
         Bitmap},
        {"top-down: first row on top",
         -2,
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255},
         0xFF030201,
         NoAlpha,
         Bitmap},
        {"alpha bytes all 0: opaque",
         2,
         {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0},
         0xFF090807,
         NoAlpha,
         Bitmap},
        {"premultiplied kept",
         2,
         {1, 2, 3, 128, 0, 0, 0, 0, 7, 8, 9, 255, 10, 11, 12, 128},
         0xFF090807,
         GradedAlpha,
         BitmapPremultiplied},
        {"straight alpha premultiplied now",
         2,
         {1, 2, 3, 255, 4, 5, 6, 255, 200, 100, 50, 128, 1, 1, 1, 255},
         0x80193264,
         GradedAlpha,
         BitmapStraightAlpha},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib;
        ASSERT_TRUE(Load(MakeBmp(2, c.height, 32, 0, {}, c.rows), dib)) << c.name;
        // A negative height in the file only tells the row order; the image reports 2 either way.
        EXPECT_EQ(dib.Height(), 2) << c.name;
        EXPECT_EQ(Px(dib, 0, 0), c.topLeft) << c.name;
        EXPECT_EQ(dib.Alpha(), c.alpha) << c.name;
        EXPECT_EQ(dib.ImageType(), c.type) << c.name;
    }
}

// A side of zero is refused on every platform. Two rows of two 32-bit pixels need 16 bytes, so 15
// are one too few.
TEST(BmpReader, RefusedAtOnce) {
    cAlphaDIB dib;
    EXPECT_FALSE(Load(MakeBmp(0, 2, 32, 0, {}, Bytes(16, 0)), dib)) << "width 0";
    EXPECT_FALSE(Load(MakeBmp(2, 0, 24, 0, {}, Bytes(16, 0)), dib)) << "height 0";
#ifndef _WIN32
    // Natively no platform decoder gets a turn after the engine's own.
    EXPECT_FALSE(Load(MakeBmp(2, 2, 32, 0, {}, Bytes(15, 0)), dib)) << "rows do not fit";
    EXPECT_FALSE(Load(Bytes(64, 0xFF), dib)) << "no BM";
    EXPECT_EQ(dib.Handle(), nullptr);
#endif
}

// Each file has one decoding path to prove, and only its top row is compared. Palette entries are
// four bytes: blue, green, red and an unused one.
TEST(BmpVariants, DecodedOpaque) {
    const Bytes pal2 = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
    const Bytes pal16(16 * 4, 0);
    Bytes pal4 = pal16;
    // Byte 13 is the green of entry 3, and 200 appears as C8 in the expected colours.
    pal4[4 * 3 + 1] = 200;  // entry 3 green
    // In the delta case, 2 1 draws two pixels on the bottom row and 0 0 moves up a row. Then 0 2 1
    // 0 skips one pixel and 1 0 draws one red pixel at x = 1; skipped pixels stay black. In the
    // absolute run, 0 3 announces three indices, read from the half-bytes of 0x30 0x30 as 3, 0, 3.
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::uint32_t> topRow;
    } cases[] = {
        {"1-bit", MakeBmp(3, 1, 1, 0, pal2, {0xA0, 0, 0, 0}), {0xFF0000FF, 0xFFFF0000, 0xFF0000FF}},
        {"4-bit", MakeBmp(2, 1, 4, 0, pal4, {0x30, 0, 0, 0}), {0xFF00C800, 0xFF000000}},
        {"8-bit index beyond palette: black",
         MakeBmp(2, 1, 8, 0, pal2, {1, 9, 0, 0}),
         {0xFF0000FF, 0xFF000000}},
        {"16-bit 5-5-5",
         MakeBmp(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}),
         {0xFFFF0000, 0xFF0000FF}},
        {"24-bit", MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0}), {0xFF030201}},
        {"32-bit bit fields ignore alpha",
         [] {
             // The masks are little-endian, red first: 0x00FF0000, 0x0000FF00, 0x000000FF. The
             // pixel's fourth byte is 0, yet it must come out opaque.
             Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
             Bytes f = MakeBmp(1, 1, 32, 3, masks, {3, 2, 1, 0});
             // Offset 46 is the header's count of palette colours. It is set to zero because the
             // twelve bytes after the header are masks, not a palette.
             bmptest::Put32(f, 46, 0);
             return f;
         }(),
         {0xFF010203}},
        {"RLE8 with delta and end of line",
         MakeBmp(4, 2, 8, 1, pal2, {2, 1, 0, 0, 0, 2, 1, 0, 1, 0, 0, 1}),
         {0xFF000000, 0xFFFF0000, 0xFF000000, 0xFF000000}},
        {"RLE4 absolute run",
         MakeBmp(3, 1, 4, 2, pal4, {0, 3, 0x30, 0x30, 0, 1}),
         {0xFF00C800, 0xFF000000, 0xFF00C800}},
        // Runs past the row's end are dropped (and cost nothing: a fuzzer's
        // file of long runs once took a millisecond per input).
        {"RLE8 run past the row's end",
         MakeBmp(2, 1, 8, 1, pal2, {255, 1, 255, 0, 0, 1}),
         {0xFF0000FF, 0xFF0000FF}},
        {"RLE4 absolute run past the row's end",
         MakeBmp(3, 1, 4, 2, pal4, {0, 5, 0x30, 0x30, 0x30, 0, 0, 1}),
         {0xFF00C800, 0xFF000000, 0xFF00C800}},
    };
    for (const Case& c : cases) {
        cAlphaDIB dib;
        ASSERT_TRUE(Load(c.file, dib)) << c.name;
        EXPECT_EQ(dib.Alpha(), NoAlpha) << c.name;
        EXPECT_EQ(dib.ImageType(), Bitmap) << c.name;
        for (std::size_t x = 0; x < c.topRow.size(); ++x)
            EXPECT_EQ(Px(dib, int(x), 0), c.topRow[x]) << c.name << " x=" << x;
    }
}

#ifndef _WIN32
// Natively; on Windows the platform's decoder gets its turn after these.
TEST(BmpVariants, DamagedHeadersAreRefused) {
    // In the second file four rows of four bytes need 16 bytes and only 8 are there. The last has
    // 3.6 billion pixels in its header but two bytes of run data, so the header's size has to be
    // enough to refuse it.
    cAlphaDIB dib;
    Bytes core = MakeBmp(2, 2, 24, 0, {}, Bytes(16, 0));
    bmptest::Put32(core, 14, 20);  // no such header size
    EXPECT_FALSE(Load(core, dib));
    EXPECT_FALSE(Load(MakeBmp(4, 4, 8, 0, Bytes(1024, 0), Bytes(8, 0)), dib)) << "rows cut short";
    EXPECT_FALSE(Load(MakeBmp(2, -2, 8, 1, Bytes(8, 0), {0, 1}), dib)) << "top-down RLE";
    Bytes big = MakeBmp(60000, 60000, 8, 1, Bytes(8, 0), {0, 1});
    EXPECT_FALSE(Load(big, dib)) << "more pixels than an image can hold";
}
#endif

TEST(BmpWriter, OpaqueImageIs24Bit) {
    cAlphaDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(3, 2));
    // The values 0, 40, 80, 1, 41 and 81 are all different, so a swapped row or column would show
    // in the comparison below.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) dib.SetPixel(x, y, x * 40 + y, 255);
    cBMPparser bmp;
    Bytes out;
    ASSERT_TRUE(bmp.SaveAsBMP(dib, L"", out, false, 0xFFFFFF));
    // A row of three 24-bit pixels is 9 bytes, padded to 12. Two rows make 24, and the 54 bytes of
    // headers bring the file to 78.
    ASSERT_EQ(out.size(), 78u);
    EXPECT_EQ(out[28], 24);
    EXPECT_EQ(out[2], 78);
    EXPECT_EQ(out[34], 24) << "pixel bytes";
    EXPECT_EQ(out[10], 54);
    cAlphaDIB back;
    ASSERT_TRUE(Load(out, back));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(back, x, y), Px(dib, x, y));
}

// Half red is held as red 128 with alpha 128. White adds the remaining 127 to each colour, so blue
// becomes 127 and red 128 + 127 = 255.
TEST(BmpWriter, TransparencyFlattenedOrKept) {
    cAlphaDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(2, 1));
    dib.SetPixel(0, 0, 0x0000FF, 255);  // red
    dib.SetPixel(1, 0, 0x0000FF, 128);  // half red
    cBMPparser bmp;
    Bytes flat, kept;
    ASSERT_TRUE(bmp.SaveAsBMP(dib, L"", flat, false, 0xFFFFFF));
    EXPECT_EQ(flat[28], 24);
    EXPECT_EQ(flat[54 + 3], 127) << "blue of half red over white";
    EXPECT_EQ(flat[54 + 5], 255);
    ASSERT_TRUE(bmp.SaveAsBMP(dib, L"", kept, true, 0xFFFFFF));
    EXPECT_EQ(kept[28], 32);
    EXPECT_EQ(kept.size(), 54u + 8u);
    cAlphaDIB back;
    ASSERT_TRUE(Load(kept, back));
    // The kept pixel has no colour above its alpha, so the reader takes it as premultiplied and
    // does not multiply it a second time.
    EXPECT_EQ(back.ImageType(), BitmapPremultiplied);
    EXPECT_EQ(Px(back, 1, 0), Px(dib, 1, 0));
}

TEST(BmpReader, ABitmapCutShortBeforeItsHeadersIsRefusedAtOnce) {
    // "BM" and fewer bytes than any header: not handed to the platform's
    // decoder, which would read past them.
    Bytes cut = {'B', 'M'};
    // The file header has 14 bytes and the smallest info header 12, so 25 is one byte short of any
    // bitmap.
    cut.resize(25, 0);
    cAlphaDIB dib;
    // The parser is made here instead of through Load because its LastError is read afterwards.
    cBMPparser parser;
    EXPECT_FALSE(parser.LoadStream(cut, dib, 0, cut.size()));
    EXPECT_EQ(parser.LastError(), bmp::Error::Truncated);
    EXPECT_EQ(dib.Handle(), nullptr);
}
