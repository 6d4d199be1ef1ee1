// The PNG reader on small files made in the test: recognition, the chunk walk
// and its CRC rules, the header rules, every colour type's conversion,
// filters, Adam7, and data that inflates short or long.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <random>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/png_decode.h"
#include "imaging/png_parser.h"
#include "tests/unit/codecs/png_builder.h"
#include "tests/unit/codecs/test_paths.h"
#include "util/text.h"

using pngtest::Build;
using pngtest::Bytes;
using pngtest::Ihdr;
using pngtest::Simple;
using pngtest::Unfiltered;
using pngtest::Zlib;

namespace {

// The return value and the presence of a picture are kept apart because the reader can return true
// and still leave no picture, as it does for a broken chunk walk. The -9 values are preset and
// stay in place when there was no picture to read them from.
struct Decoded {
    bool result = false;
    bool picture = false;
    png::Error error = png::Error::None;
    std::int32_t width = 0, height = 0, alpha = -9, type = -9;
    std::vector<std::uint32_t> pixels;  // BGRA as 0xAARRGGBB, top row first
};

// Runs a fresh parser into a fresh image, so no case sees anything left by the one before. The
// error is copied before the early return, which lets a test ask for the reason of a failure
// although size, alpha and pixels are then still at their presets.
Decoded Decode(const Bytes& png, cPNGparser::ZlibLookup zlib = cPNGparser::ZlibLookup::Search,
               const codec::Limits& limits = {}) {
    cAlphaDIB dib;
    cPNGparser parser(zlib, limits);
    Decoded d;
    d.result = parser.LoadStream(png, dib, 0, png.size(), 0);
    d.error = parser.LastError();
    d.picture = dib.Handle() != nullptr;
    if (!d.picture) return d;
    d.width = dib.Width();
    d.height = dib.Height();
    d.alpha = dib.Alpha();
    d.type = dib.ImageType();
    for (std::int32_t y = 0; y < d.height; ++y) {
        // The image keeps its bottom row first, so the row index is turned round. In a 2 x 2
        // picture, y = 0 reads from byte 8 and y = 1 from byte 0. There is no padding to skip, as
        // a row is exactly width x 4 bytes.
        const std::uint8_t* row =
            dib.BitsPointer() + static_cast<std::size_t>(d.height - 1 - y) * d.width * 4;
        for (std::int32_t x = 0; x < d.width; ++x) {
            std::uint32_t v;
            // The bytes lie in memory as B, G, R, A, which a little-endian load turns into
            // 0xAARRGGBB. Copying avoids reading through a cast pointer.
            std::memcpy(&v, row + x * 4, 4);
            d.pixels.push_back(v);
        }
    }
    return d;
}

// Alpha is 255 throughout, so premultiplying changes nothing and the colours can be compared as
// they were written. The products wrap at 256, but since 7 is odd the first 256 pixels all differ
// in red, and a swapped or shifted pixel shows up in small pictures.
Bytes Rgba8(int w, int h) {
    Bytes raw;
    for (int i = 0; i < w * h; ++i)
        raw.insert(raw.end(),
                   {std::uint8_t(i * 7), std::uint8_t(i * 13), std::uint8_t(i * 29), 255});
    return raw;
}

// The second argument of Unfiltered is the row length in bytes, here 2 pixels x 4. It has to match
// the header, or the filter bytes would land inside the pixels.
const Bytes kTinyRgba = Simple(Ihdr(2, 2, 8, 6), Unfiltered(Rgba8(2, 2), 8));

}  // namespace

TEST(PngRecognition, SignatureDecidesTheAnswer) {
    // Only the eighth signature byte is changed, so a check that stopped after seven bytes would
    // accept this stream.
    Bytes bad = kTinyRgba;
    bad[7] = 11;  // 137 80 78 71 13 10 26 11
    cAlphaDIB dib;
    // The size 3 x 3 is chosen to differ from the 2 x 2 test picture: had the refused stream
    // touched the image, its width would no longer be 3.
    ASSERT_TRUE(dib.InitializeDIB(3, 3));
    cPNGparser parser;
    EXPECT_FALSE(parser.LoadStream(bad, dib, 0, bad.size(), 0));
    EXPECT_EQ(dib.Width(), 3) << "a stream that is not a PNG leaves the image alone";
    EXPECT_FALSE(parser.LoadStream(kTinyRgba, dib, 0, 7, 0)) << "shorter than the signature";
    // Offset 1 plus the full length ends one byte beyond the array, the smallest overrun possible.
    EXPECT_FALSE(parser.LoadStream(kTinyRgba, dib, 1, kTinyRgba.size(), 0))
        << "range past the array";

    // With three foreign bytes in front, the stream is a PNG only when the signature is looked for
    // at offset 3. The size passed is that of the PNG, not of the whole array.
    Bytes shifted = {1, 2, 3};
    shifted.insert(shifted.end(), kTinyRgba.begin(), kTinyRgba.end());
    EXPECT_TRUE(parser.LoadStream(shifted, dib, 3, kTinyRgba.size(), 0));
    EXPECT_EQ(dib.Width(), 2) << "the view starts at the offset";
    EXPECT_EQ(dib.ImageType(), Png);
}

// Once the signature has matched, LoadStream answers true even when the rest can't be decoded. A
// caller has to look at the image handle to learn whether there is a picture.
TEST(PngChunkWalk, FailuresAreTrueWithoutPicture) {
    const Bytes ihdr = Ihdr(2, 2, 8, 6);
    const Bytes idat = Zlib(Unfiltered(Rgba8(2, 2), 8));
    Bytes noIend = Build({{"IHDR", ihdr, {}}, {"IDAT", idat, {}}});
    Bytes cut = kTinyRgba;
    // A chunk ends in a four-byte CRC, so taking off two bytes leaves the last one incomplete
    // while its type and length can still be read.
    cut.resize(cut.size() - 2);
    // Chunk lengths are big-endian, so setting the first length byte to 0x80 gives at least 2^31,
    // which is negative when held as a signed 32-bit number.
    Bytes hugeLength = Build({{"IHDR", ihdr, {}}, {"IDAT", idat, {}}, {"IEND", {}, {}}});
    // The IDAT length field follows signature (8) + IHDR chunk (25).
    hugeLength[33] = 0x80;
    // The third member of a chunk is the CRC to store, and empty braces give the right one. In the
    // case with too much data the header asks for (8 + 1) x 2 = 18 bytes, but three rows make 27.
    // The block case has a valid two-byte zlib header, then 0xFF, whose low three bits mean a
    // final block of the reserved type 3.
    struct Case {
        const char* name;
        Bytes png;
    } cases[] = {
        {"no IEND", noIend},
        {"last chunk cut short", cut},
        {"length of 2^31", hugeLength},
        {"no IDAT", Build({{"IHDR", ihdr, {}}, {"IEND", {}, {}}})},
        {"no IHDR", Build({{"IDAT", idat, {}}, {"IEND", {}, {}}})},
        {"IHDR CRC wrong", Build({{"IHDR", ihdr, 1u}, {"IDAT", idat, {}}, {"IEND", {}, {}}})},
        {"IDAT CRC wrong", Build({{"IHDR", ihdr, {}}, {"IDAT", idat, 5u}, {"IEND", {}, {}}})},
        {"IHDR of 12 bytes", Build({{"IHDR", Bytes(ihdr.begin(), ihdr.end() - 1), {}},
                                    {"IDAT", idat, {}},
                                    {"IEND", {}, {}}})},
        {"data beyond the expected size", Simple(Ihdr(2, 2, 8, 6), Unfiltered(Rgba8(2, 3), 8))},
        {"block type 3",
         Build({{"IHDR", ihdr, {}}, {"IDAT", {0x78, 0x9C, 0xFF, 0xFF}, {}}, {"IEND", {}, {}}})},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(c.png);
        EXPECT_TRUE(d.result) << c.name;
        EXPECT_FALSE(d.picture) << c.name;
    }
}

TEST(PngChunkWalk, OrderOfThePngStandardWhereTheReaderLeavesRoom) {
    // One filter byte and the samples 0 and 1. The same data fits the grey and the palette header,
    // both 2 x 1 at 8 bits, and both indexes exist in the two-entry palette, so nothing but the
    // chunk order can decide the outcome.
    const Bytes idat = Zlib(Unfiltered({0, 1}, 2));
    const Bytes plte = {1, 2, 3, 4, 5, 6};
    const Bytes grey = Ihdr(2, 1, 8, 0), pal = Ihdr(2, 1, 8, 3), rgba = Ihdr(1, 1, 8, 6);
    const Bytes rgbaIdat = Zlib({0, 1, 2, 3, 4});
    // The lists leave out IEND, which the loop appends. An expected None also means that a picture
    // must come out. The last case shows that a tRNS dropped for its CRC doesn't count as the
    // first of two.
    struct Case {
        const char* name;
        std::vector<pngtest::Chunk> chunks;
        png::Error want;
    } cases[] = {
        {"a chunk before IHDR",
         {{"tEXt", {'a', 0, 'b'}, {}}, {"IHDR", grey, {}}, {"IDAT", idat, {}}},
         png::Error::MisplacedChunk},
        {"IHDR twice",
         {{"IHDR", grey, {}}, {"IHDR", grey, {}}, {"IDAT", idat, {}}},
         png::Error::DuplicateChunk},
        {"PLTE twice",
         {{"IHDR", pal, {}}, {"PLTE", plte, {}}, {"PLTE", plte, {}}, {"IDAT", idat, {}}},
         png::Error::DuplicateChunk},
        {"tRNS twice",
         {{"IHDR", grey, {}}, {"tRNS", {0, 1}, {}}, {"tRNS", {0, 1}, {}}, {"IDAT", idat, {}}},
         png::Error::DuplicateChunk},
        {"PLTE after tRNS",
         {{"IHDR", pal, {}}, {"tRNS", {9}, {}}, {"PLTE", plte, {}}, {"IDAT", idat, {}}},
         png::Error::MisplacedChunk},
        {"PLTE after IDAT",
         {{"IHDR", pal, {}}, {"IDAT", idat, {}}, {"PLTE", plte, {}}},
         png::Error::MisplacedChunk},
        {"tRNS after IDAT",
         {{"IHDR", grey, {}}, {"IDAT", idat, {}}, {"tRNS", {0, 1}, {}}},
         png::Error::MisplacedChunk},
        // What the reader's own rules keep: empty chunks are skipped wherever
        // they are, a grey image's PLTE and an alpha image's tRNS are
        // ignored, other chunks are skipped between IDATs too.
        {"empty chunk before IHDR",
         {{"tEXt", {}, {}}, {"IHDR", grey, {}}, {"IDAT", idat, {}}},
         png::Error::None},
        {"empty PLTE after IDAT",
         {{"IHDR", pal, {}}, {"PLTE", plte, {}}, {"IDAT", idat, {}}, {"PLTE", {}, {}}},
         png::Error::None},
        {"grey image's PLTE after IDAT",
         {{"IHDR", grey, {}}, {"IDAT", idat, {}}, {"PLTE", plte, {}}},
         png::Error::None},
        {"alpha image's tRNS after IDAT",
         {{"IHDR", rgba, {}}, {"IDAT", rgbaIdat, {}}, {"tRNS", {0, 1}, {}}, {"tRNS", {0, 1}, {}}},
         png::Error::None},
        {"tRNS with a wrong CRC, then one right",
         {{"IHDR", grey, {}}, {"tRNS", {0, 0}, 5u}, {"tRNS", {0, 1}, {}}, {"IDAT", idat, {}}},
         png::Error::None},
    };
    // The reference is not const because IEND is added to the case itself.
    for (Case& c : cases) {
        c.chunks.push_back({"IEND", {}, {}});
        const Decoded d = Decode(Build(c.chunks));
        EXPECT_TRUE(d.result) << c.name;
        EXPECT_EQ(d.picture, c.want == png::Error::None) << c.name;
        // Comparing names instead of enum values makes a failed check print readable text.
        EXPECT_STREQ(png::ErrorName(d.error), png::ErrorName(c.want)) << c.name;
    }
}

TEST(PngLimits, OverTheLimitsIsAnErrorOfItsOwn) {
    // 40 x 30 gives 1200 pixels. The width, height and pixel limits below are each one under the
    // actual value, and 1200 itself must pass, which fixes the limits as inclusive.
    const Bytes png = Simple(Ihdr(40, 30, 8, 6), Unfiltered(Rgba8(40, 30), 160));
    struct Case {
        const char* name;
        codec::Limits limits;
        png::Error want;
    } cases[] = {
        {"defaults", {}, png::Error::None},
        {"width", {.maxWidth = 39}, png::Error::TooLarge},
        {"height", {.maxHeight = 29}, png::Error::TooLarge},
        {"pixels", {.maxPixels = 1199}, png::Error::TooLarge},
        {"exactly the pixels", {.maxPixels = 1200}, png::Error::None},
        {"memory", {.maxAllocBytes = 1000}, png::Error::MemoryLimit},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(png, cPNGparser::ZlibLookup::Search, c.limits);
        EXPECT_EQ(d.picture, c.want == png::Error::None) << c.name;
        EXPECT_STREQ(png::ErrorName(d.error), png::ErrorName(c.want)) << c.name;
        // IsOverLimit has to hold for both TooLarge and MemoryLimit and not for None, so a caller
        // can tell a picture that is merely too big from a damaged one.
        EXPECT_EQ(png::IsOverLimit(d.error), c.want != png::Error::None) << c.name;
    }
    // A malformed header is a fault of the data and must not be reported as a matter of limits.
    EXPECT_FALSE(png::IsOverLimit(png::Error::BadHeader));
    // The default ceiling: 67108863 pixels.
    EXPECT_EQ(Decode(Simple(Ihdr(8192, 8192, 1, 0), Bytes(64, 0))).error, png::Error::TooLarge);
}

TEST(PngLimits, APictureDecodesInAWindowAndTwoRows) {
    // 1200 x 700 RGBA: 3.2 MiB inflated; the reader's own memory stays
    // within 1 MiB and a few rows, whether the data comes in one IDAT or in
    // many small ones.
    const int w = 1200, h = 700;
    // The rows are written directly in filtered form, with filter types 0 to 4 in turn. Arbitrary
    // bytes are valid filtered data, so no real picture is needed. The generator has a fixed seed,
    // and its sequence is laid down by the C++ standard, so each run gets the same bytes.
    Bytes raw;
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y) {
        raw.push_back(static_cast<std::uint8_t>(y % 5));
        for (int x = 0; x < w * 4; ++x) raw.push_back(static_cast<std::uint8_t>(x * y + rng() % 3));
    }
    const Bytes z = Zlib(raw);
    std::vector<pngtest::Chunk> small = {{"IHDR", Ihdr(w, h, 8, 6), {}}};
    // The pieces of 997 bytes cut the zlib stream without regard to its block or code boundaries;
    // the min keeps the last, shorter piece inside the data.
    for (std::size_t at = 0; at < z.size(); at += 997) {
        small.push_back(
            {"IDAT", Bytes(z.begin() + at, z.begin() + std::min(z.size(), at + 997)), {}});
    }
    small.push_back({"IEND", {}, {}});
    codec::Limits tight;
    // 1 MiB plus four rows of 4801 bytes is 1067780 bytes, about a third of the 3360700 inflated
    // bytes. A reader that held the whole inflated image in its own memory would run into this
    // limit.
    tight.maxAllocBytes = (1u << 20) + 4 * (w * 4 + 1);
    const Decoded one =
        Decode(Simple(Ihdr(w, h, 8, 6), raw), cPNGparser::ZlibLookup::Search, tight);
    // This decode differs from the first in two ways, many IDATs and no zlib, so equal pixels
    // below vouch for both the joining of chunks and the built-in inflater.
    const Decoded many = Decode(Build(small), cPNGparser::ZlibLookup::None, tight);
    // Both pictures are asserted first because two failed decodes would have equal, empty pixel
    // lists.
    ASSERT_TRUE(one.picture) << png::ErrorName(one.error);
    ASSERT_TRUE(many.picture) << png::ErrorName(many.error);
    EXPECT_EQ(one.pixels, many.pixels);
}

TEST(PngChunkWalk, IendEndsTheWalkWhateverItsLength) {
    Bytes png = Build({{"IHDR", Ihdr(2, 2, 8, 6), {}},
                       {"IDAT", Zlib(Unfiltered(Rgba8(2, 2), 8)), {}},
                       {"IEND", {9, 9, 9}, {}}});
    // Read as a chunk header, these bytes would announce an IDAT of 2^32 - 1 bytes. A walk that
    // went on past IEND would fail on that length.
    png.insert(png.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T'});  // never read
    EXPECT_TRUE(Decode(png).picture);
}

TEST(PngChunkWalk, SplitImageDataJoinsAcrossAnEmptyIdat) {
    const Bytes z = Zlib(Unfiltered(Rgba8(3, 3), 12));
    // Neither half is a complete zlib stream, so the picture can only come out if inflating
    // continues from one IDAT into the next, across the empty chunk and the tEXt between them.
    const std::size_t half = z.size() / 2;
    const Bytes png = Build({{"IHDR", Ihdr(3, 3, 8, 6), {}},
                             {"IDAT", Bytes(z.begin(), z.begin() + half), {}},
                             {"IDAT", {}, {}},
                             {"tEXt", {'a', 0, 'b'}, 7u},  // ancillary, never checked
                             {"IDAT", Bytes(z.begin() + half, z.end()), {}},
                             {"IEND", {}, {}}});
    const Decoded d = Decode(png);
    ASSERT_TRUE(d.picture);
    // The reference is the same picture built without the split, so the joined data must match it
    // pixel for pixel.
    EXPECT_EQ(d.pixels, Decode(Simple(Ihdr(3, 3, 8, 6), Unfiltered(Rgba8(3, 3), 12))).pixels);
}

TEST(PngChunkWalk, CrcRulesWithAndWithoutZlib) {
    // Two RGB pixels, (10, 20, 30) and (40, 50, 60), follow one filter byte. The tRNS below holds
    // three 16-bit samples that name the first pixel as the transparent colour, so that pixel
    // tells whether tRNS was used.
    const Bytes raw = Unfiltered({10, 20, 30, 40, 50, 60}, 6);
    const Bytes trns = {0, 10, 0, 20, 0, 30};
    const Bytes idat = Zlib(raw);
    // tRNS with a wrong CRC is dropped: the key pixel stays opaque.
    const Bytes badTrns = Build(
        {{"IHDR", Ihdr(2, 1, 8, 2), {}}, {"tRNS", trns, 3u}, {"IDAT", idat, {}}, {"IEND", {}, {}}});
    Decoded d = Decode(badTrns);
    ASSERT_TRUE(d.picture);
    EXPECT_EQ(d.pixels[0], 0xFF0A141Eu);
    // With the only tRNS dropped, the picture reports no alpha at all, as if the chunk had not
    // been there.
    EXPECT_EQ(d.alpha, NoAlpha);
    // A stored CRC of 0 is never checked.
    EXPECT_TRUE(
        Decode(Build({{"IHDR", Ihdr(2, 1, 8, 2), {}}, {"IDAT", idat, 0u}, {"IEND", {}, {}}}))
            .picture);
    // Without zlib no CRC is checked and the built-in inflater decodes.
    const Bytes allWrong = Build(
        {{"IHDR", Ihdr(2, 1, 8, 2), 1u}, {"tRNS", trns, 2u}, {"IDAT", idat, 3u}, {"IEND", {}, 4u}});
    // The lookup mode None stands for a machine without zlib. Every CRC in this stream is wrong
    // and not 0, so a single check left switched on would show.
    d = Decode(allWrong, cPNGparser::ZlibLookup::None);
    ASSERT_TRUE(d.picture);
    EXPECT_EQ(d.pixels[0], 0u) << "tRNS read: the key colour is transparent";
    EXPECT_EQ(d.pixels[1], 0xFF28323Cu);
    // The same bytes are decoded with the default lookup, which shows that the leniency depends on
    // zlib being absent and not on the stream.
    EXPECT_FALSE(Decode(allWrong).picture) << "with zlib the IHDR CRC fails";
}

TEST(PngHeader, InvalidFieldsGiveNoPicture) {
    // The height 0x80000000 is negative as a signed 32-bit number. 8192 x 8192 is one pixel above
    // the ceiling of 67108863. 2^29 x 2^29 is 2^58 pixels, and times 32 that is 2^63, one more
    // than a signed 64-bit number holds. The last two cases pair a known depth with a known colour
    // type that doesn't allow it.
    struct Case {
        const char* name;
        Bytes ihdr;
    } cases[] = {
        {"width 0", Ihdr(0, 1, 8, 6)},
        {"negative height", Ihdr(1, 0x80000000u, 8, 6)},
        {"depth 3", Ihdr(1, 1, 3, 0)},
        {"colour type 5", Ihdr(1, 1, 8, 5)},
        {"interlace 2", Ihdr(1, 1, 8, 6, 2)},
        {"67108864 pixels", Ihdr(8192, 8192, 1, 0)},
        {"2^29 x 2^29: 32 x pixels overflows 64 bits", Ihdr(0x20000000, 0x20000000, 8, 2)},
        {"16-bit palette", Ihdr(1, 1, 16, 3)},
        {"4-bit true colour", Ihdr(1, 1, 4, 2)},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(Simple(c.ihdr, Bytes(64, 0)));
        EXPECT_TRUE(d.result) << c.name;
        EXPECT_FALSE(d.picture) << c.name;
    }
    Bytes compressionMethod = Ihdr(1, 1, 8, 6);
    // In the IHDR data, width and height take bytes 0 to 7, then come depth, colour type and, at
    // 10, the compression method, for which PNG defines only 0. The image data is right for one
    // RGBA pixel, so this byte alone causes the failure.
    compressionMethod[10] = 1;
    EXPECT_FALSE(Decode(Simple(compressionMethod, {0, 1, 2, 3, 4})).picture);
    // A row of 8191 one-bit pixels needs 1023 full bytes, one more for the remaining 7 bits and
    // one for the filter type: 1025 x 8191 = 8395775.
    EXPECT_EQ(png::ExpectedInflatedSize({8191, 8191, 1, 0, 0}), (8191 / 8 + 1 + 1) * 8191);
    // This size lies just under the ceiling, whereas 8192 x 8192 in the table above lies just over
    // it.
    EXPECT_EQ(png::CheckHeader({8191, 8192, 1, 0, 0}), png::Error::None) << "67100672 pixels";
}

TEST(PngPixels, ConversionTable) {
    // Samples under 8 bits are taken from the high end of the byte and spread over 0 to 255: 0xF1
    // at 4 bits gives 15 x 17 = 255 and 1 x 17 = 0x11, and 0x1B at 2 bits gives 0, 1, 2, 3 times
    // 85. For 16-bit samples only the high byte counts, in the key as well: 0x1299 matches the key
    // 0x1234, but 0x1334 does not.
    struct Case {
        const char* name;
        Bytes ihdr;
        Bytes raw;  // rows with filter bytes
        // These go between IHDR and the image data, where PLTE and tRNS belong. A tRNS shorter
        // than the palette leaves the remaining entries opaque, and one of 4 bytes for RGB, which
        // needs 6, is ignored.
        std::vector<pngtest::Chunk> extra;
        // Colours are premultiplied and rounded down: 200, 100, 50 at alpha 100 become 78, 39, 19
        // (78.4, 39.2, 19.6), hence 0x644E2713. Palette entry 1 at alpha 128 turns 40, 50, 60 into
        // 20, 25, 30. A fully transparent pixel becomes 0 as a whole.
        std::vector<std::uint32_t> want;
        // The kind follows from how the file carries transparency, not from the pixel values: a
        // used tRNS gives BinaryAlpha even with a palette entry at 128, and an alpha channel gives
        // GradedAlpha even when the pixel is opaque.
        std::int32_t alpha;
    } cases[] = {
        {"4-bit grey", Ihdr(2, 1, 4, 0), {0, 0xF1}, {}, {0xFFFFFFFF, 0xFF111111}, NoAlpha},
        {"4-bit grey, tRNS 1",
         Ihdr(2, 1, 4, 0),
         {0, 0xF1},
         {{"tRNS", {0, 1}, {}}},
         {0xFFFFFFFF, 0},
         BinaryAlpha},
        {"2-bit grey",
         Ihdr(4, 1, 2, 0),
         {0, 0x1B},
         {},
         {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF},
         NoAlpha},
        {"16-bit grey, tRNS by high byte",
         Ihdr(2, 1, 16, 0),
         {0, 0x12, 0x99, 0x13, 0x34},
         {{"tRNS", {0x12, 0x34}, {}}},
         {0, 0xFF131313},
         BinaryAlpha},
        {"RGB 8 with key",
         Ihdr(2, 1, 8, 2),
         {0, 1, 2, 3, 4, 5, 6},
         {{"tRNS", {0, 4, 0, 5, 0, 6}, {}}},
         {0xFF010203, 0},
         BinaryAlpha},
        {"RGB 16 key by high bytes",
         Ihdr(2, 1, 16, 2),
         {0, 0x12, 0, 0x56, 0xFF, 0x9A, 7, 0x12, 0x34, 0x56, 0x78, 0x9B, 0xBC},
         {{"tRNS", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {}}},
         {0, 0xFF12569B},
         BinaryAlpha},
        {"RGBA 8 premultiplied",
         Ihdr(1, 1, 8, 6),
         {0, 200, 100, 50, 100},
         {},
         {0x644E2713},
         GradedAlpha},
        {"RGBA 16 high bytes",
         Ihdr(1, 1, 16, 6),
         {0, 200, 1, 100, 2, 50, 3, 100, 4},
         {},
         {0x644E2713},
         GradedAlpha},
        {"grey alpha 8", Ihdr(2, 1, 8, 4), {0, 200, 0, 200, 255}, {}, {0, 0xFFC8C8C8}, GradedAlpha},
        {"grey alpha 16", Ihdr(1, 1, 16, 4), {0, 200, 9, 128, 9}, {}, {0x80646464}, GradedAlpha},
        {"palette, short tRNS",
         Ihdr(4, 1, 8, 3),
         {0, 0, 1, 2, 3},
         {{"PLTE", {10, 20, 30, 40, 50, 60, 255, 255, 255, 1, 2, 3}, {}},
          {"tRNS", {255, 128, 0}, {}}},
         {0xFF0A141E, 0x8014191E, 0, 0xFF010203},
         BinaryAlpha},
        {"palette depth 1 without PLTE",
         Ihdr(2, 1, 1, 3),
         {0, 0x40},
         {},
         {0xFF000000, 0xFFFFFFFF},
         NoAlpha},
        {"palette depth 8 without PLTE",
         Ihdr(2, 1, 8, 3),
         {0, 0, 200},
         {},
         {0xFF000000, 0xFF000000},
         NoAlpha},
        {"PLTE ignored for grey",
         Ihdr(1, 1, 8, 0),
         {0, 7},
         {{"PLTE", {1, 2, 3}, {}}},
         {0xFF070707},
         NoAlpha},
        {"tRNS ignored for RGBA",
         Ihdr(1, 1, 8, 6),
         {0, 1, 2, 3, 255},
         {{"tRNS", {0, 1, 0, 2, 0, 3}, {}}},
         {0xFF010203},
         GradedAlpha},
        {"tRNS too short for RGB",
         Ihdr(1, 1, 8, 2),
         {0, 0, 0, 0},
         {{"tRNS", {0, 0, 0, 0}, {}}},
         {0xFF000000},
         NoAlpha},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(Simple(c.ihdr, c.raw, c.extra));
        ASSERT_TRUE(d.picture) << c.name;
        EXPECT_EQ(d.pixels, c.want) << c.name;
        EXPECT_EQ(d.alpha, c.alpha) << c.name;
        EXPECT_EQ(d.type, Png) << c.name;
    }
}

TEST(PngPixels, PaletteFailures) {
    // An index beyond the stored palette fails; a PLTE not a multiple of 3 too.
    EXPECT_FALSE(
        Decode(Simple(Ihdr(1, 1, 8, 3), {0, 2}, {{"PLTE", {1, 2, 3, 4, 5, 6}, {}}})).picture);
    // Index 0 would lie within the first palette entry, so it is the length of 4 bytes that makes
    // this fail.
    EXPECT_FALSE(Decode(Simple(Ihdr(1, 1, 8, 3), {0, 0}, {{"PLTE", {1, 2, 3, 4}, {}}})).picture);
}

TEST(PngFilters, EveryFilterTypeRoundTrips) {
    // Rows filtered by the PNG rules (9.2) here, unfiltered by the reader.
    std::mt19937 rng(7);
    // These are the whole-byte pixel sizes of PNG, from 8-bit grey (1) to 16-bit RGBA (8).
    for (int bpp : {1, 2, 3, 4, 6, 8}) {
        for (int type = 0; type <= 4; ++type) {
            // For sizes 2, 4, 6 and 8 the row ends in the middle of a pixel, so code that works on
            // whole pixels at a time must also finish the remaining bytes.
            const std::size_t n = 5 * bpp + 3;
            Bytes prev(n), row(n);
            for (auto& b : prev) b = static_cast<std::uint8_t>(rng());
            for (auto& b : row) b = static_cast<std::uint8_t>(rng());
            // The first row of an image has no row above it. The null pointer passed for it must
            // act like a row of zeros, which is what b and c are set to here.
            for (bool first : {false, true}) {
                Bytes filtered(n);
                for (std::size_t i = 0; i < n; ++i) {
                    // The neighbours come from the unfiltered row, since those are the bytes the
                    // reader will have restored by the time it reaches byte i. Left of the first
                    // pixel they count as 0.
                    const int a = i >= std::size_t(bpp) ? row[i - bpp] : 0;
                    const int b = first ? 0 : prev[i];
                    const int c = (!first && i >= std::size_t(bpp)) ? prev[i - bpp] : 0;
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    // On a tie the order is left, up, upper left. Another order would give
                    // different bytes.
                    const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    const int pred[5] = {0, a, b, (a + b) / 2, paeth};
                    // The difference wraps modulo 256 and the reader's addition wraps back, so a
                    // negative difference loses nothing.
                    filtered[i] = static_cast<std::uint8_t>(row[i] - pred[type]);
                }
                // Source and destination are the same buffer, so unfiltering in place is tested as
                // well.
                ASSERT_TRUE(png::UnfilterRow(static_cast<std::uint8_t>(type), filtered.data(),
                                             filtered.data(), first ? nullptr : prev.data(), n,
                                             bpp));
                EXPECT_EQ(filtered, row) << "bpp " << bpp << " type " << type << " first " << first;
            }
        }
    }
}

TEST(PngFilters, PaethForEveryNeighbourhood) {
    // Paeth takes its own route for 1-, 3- and 4-byte pixels: every left,
    // up and upper-left triple. Above, pixel by pixel: c b c b ...; the row:
    // 0 x 1 x 2 x ..., so each odd pixel sees left k, up b and upper left c.
    auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    };
    for (std::size_t bpp : {1, 3, 4}) {
        // 512 pixels make 256 pairs, one for each left value k. With the 65536 pairs of b and c,
        // every triple is met for each pixel size.
        const std::size_t n = 512 * bpp;
        Bytes prev(n), row(n), filtered(n);
        for (int b = 0; b < 256; ++b) {
            for (int c = 0; c < 256; ++c) {
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t pixel = i / bpp;
                    prev[i] = static_cast<std::uint8_t>(pixel % 2 ? b : c);
                    // Even pixels hold k, the left neighbour of the odd pixel after them. The odd
                    // pixels' own values don't affect their prediction and are just varied. With k
                    // = 5, b = 20 and c = 10, p is 15 and the distances are 10, 5 and 5, so the
                    // tie goes to b.
                    row[i] = static_cast<std::uint8_t>(pixel % 2 ? 3 * i : pixel / 2);
                }
                for (std::size_t i = 0; i < n; ++i) {
                    const int left = i >= bpp ? row[i - bpp] : 0;
                    const int upLeft = i >= bpp ? prev[i - bpp] : 0;
                    filtered[i] = static_cast<std::uint8_t>(row[i] - paeth(left, prev[i], upLeft));
                }
                ASSERT_TRUE(
                    png::UnfilterRow(4, filtered.data(), filtered.data(), prev.data(), n, bpp));
                // A fatal check is used so that one wrong rule stops at its first triple and
                // doesn't print thousands of failures.
                ASSERT_EQ(filtered, row) << "bpp " << bpp << " up " << b << " upper left " << c;
            }
        }
    }
}

TEST(PngFilters, UnknownFilterType) {
    // Kept raw in a non-interlaced image, fatal in an interlaced one.
    const Decoded d = Decode(Simple(Ihdr(1, 2, 8, 0), {7, 40, 2, 5}));
    ASSERT_TRUE(d.picture);
    // The first row has the unknown type 7 and keeps its 40 (0x28). The second has type 2 (up) and
    // gives 5 + 40 = 45 (0x2D), so the row kept raw also serves as the row above for the next one.
    EXPECT_EQ(d.pixels, (std::vector<std::uint32_t>{0xFF282828, 0xFF2D2D2D}));
    const Decoded i = Decode(Simple(Ihdr(1, 1, 8, 0, 1), {7, 40}));
    EXPECT_TRUE(i.result);
    EXPECT_FALSE(i.picture);
}

TEST(PngInterlace, SmallSizesEqualTheNonInterlacedPicture) {
    // Sizes from 1 to 8 leave some Adam7 passes without pixels, and such a pass has no rows and no
    // filter bytes in the data. At width 1, for example, passes 2, 4 and 6 are empty. Size 9 adds
    // the start of a second 8 x 8 block.
    for (int w = 1; w <= 9; ++w) {
        for (int h = 1; h <= 9; ++h) {
            const Bytes pixels = Rgba8(w, h);
            const Decoded plain = Decode(Simple(Ihdr(w, h, 8, 6), Unfiltered(pixels, w * 4)));
            const Decoded adam7 =
                Decode(Simple(Ihdr(w, h, 8, 6, 1), pngtest::Adam7Rows(pixels, w, h, 4)));
            ASSERT_TRUE(adam7.picture) << w << "x" << h;
            EXPECT_EQ(adam7.pixels, plain.pixels) << w << "x" << h;
        }
    }
}

// Each header asks for two rows but the data holds one. The stream itself ends properly, and the
// missing row counts as zero bytes, which mean something different for each colour type.
TEST(PngInflate, ShortDataLeavesZeroRows) {
    struct Case {
        const char* name;
        Bytes ihdr;
        Bytes firstRow;
        std::vector<pngtest::Chunk> extra;
        std::uint32_t missing;
    } cases[] = {
        {"RGBA: transparent", Ihdr(1, 2, 8, 6), {0, 1, 2, 3, 255}, {}, 0},
        {"RGB: black opaque", Ihdr(1, 2, 8, 2), {0, 1, 2, 3}, {}, 0xFF000000},
        {"palette: entry 0",
         Ihdr(1, 2, 8, 3),
         {0, 1},
         {{"PLTE", {9, 8, 7, 1, 2, 3}, {}}},
         0xFF090807},
    };
    for (const Case& c : cases) {
        // Both inflaters must treat the early end alike, so each case runs with and without zlib.
        for (auto zlib : {cPNGparser::ZlibLookup::Search, cPNGparser::ZlibLookup::None}) {
            const Decoded d = Decode(Simple(c.ihdr, c.firstRow, c.extra), zlib);
            ASSERT_TRUE(d.picture) << c.name;
            // The pictures are one pixel wide, so pixel 1 is the whole missing row. For the
            // palette case its zero is an index, and entry 0 (9, 8, 7) appears.
            EXPECT_EQ(d.pixels[1], c.missing) << c.name;
        }
    }
}

TEST(PngLoadFile, ReadsChunkByChunkFromTheFile) {
    const std::string path =
        testpaths::Native(std::string(PW_BINARY_DIR) + "/png_reader_test_file.png");
    // Binary mode matters on Windows, where text mode would write the line feeds in the signature
    // as two bytes. Opening for writing also empties a file left by an earlier run.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kTinyRgba.data(), 1, kTinyRgba.size(), f);
    std::fclose(f);
    cAlphaDIB dib;
    ASSERT_TRUE(dib.LoadPicture_File(text::WideFromUtf8(path)));
    EXPECT_EQ(dib.Width(), 2);
    EXPECT_EQ(dib.ImageType(), Png);
    // Pixel 3 of the top-first list is the right one of the bottom row, which the image stores
    // first, hence the offset of 4 bytes.
    EXPECT_EQ(Decode(kTinyRgba).pixels[3], [&] {
        std::uint32_t v;
        std::memcpy(&v, dib.BitsPointer() + 4, 4);  // bottom row, second pixel
        return v;
    }());
    std::remove(path.c_str());
}
