// The PNG writer: colour type, palette and key choice, chunk order and
// checksums, texts, time and background, filter choice, and the image
// object's PNG saving with its properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "imaging/alpha_dib.h"
#include "imaging/png_writer.h"
#include "imaging/codecs/png_writer_encode.h"
#include "tests/unit/png_writer/png_test_cases.h"

namespace {

using namespace png_test;

// Returns an empty array when filling or writing fails. Chunks then gives an empty list, so a
// caller should check for that before it looks into a chunk.
Bytes WriteToStream(cPNGwriter& writer, const Pixels& p, std::int32_t alphaKind) {
    cAlphaDIB image;
    if (!Fill(image, p, alphaKind)) return {};
    Bytes out{1, 2, 3};  // replaced from its first byte
    if (!writer.WritePng(image, {}, out)) return {};
    return out;
}

Bytes WriteToStream(const Pixels& p, std::int32_t alphaKind, std::int32_t strategy = 0) {
    cPNGwriter writer;
    // As in the libpng test, 0 leaves the property unset.
    if (strategy != 0) writer.SetPngProperty(kPngFilterStrategy, strategy);
    return WriteToStream(writer, p, alphaKind);
}

// The image data with the filter bytes, from a file written with filter None.
Bytes RawRows(const Bytes& png) {
    // Kept in a variable because the pointers from Find point into it; the overload of Find for
    // temporaries is deleted.
    const auto chunks = Chunks(png);
    const Chunk* ihdr = Find(chunks, "IHDR");
    const Chunk* idat = Find(chunks, "IDAT");
    if (ihdr == nullptr || idat == nullptr) return {};
    // The size is only room for the output, 16 MiB, far above the largest picture used here (256
    // rows of 1025 bytes). The callers check the real length. Taking the first IDAT is enough
    // because the writer makes exactly one.
    return Inflate(idat->data, 1 << 24);
}

class ColourTypeTest : public ::testing::TestWithParam<ColourCase> {};

// Runs once for each colour case and compares the header, palette and transparency chunks with
// what the case lists.
TEST_P(ColourTypeTest, HeaderPaletteAndTransparency) {
    const ColourCase& c = GetParam();
    const Pixels p = c.make();
    const Bytes png = WriteToStream(p, c.alphaKind);
    const auto chunks = Chunks(png);
    ASSERT_FALSE(chunks.empty());
    for (const Chunk& chunk : chunks) EXPECT_TRUE(chunk.crcOk) << chunk.type;

    const Chunk* ihdr = Find(chunks, "IHDR");
    ASSERT_NE(ihdr, nullptr);
    // Must hold before the bytes are indexed: a shorter header would be read past its end.
    ASSERT_EQ(ihdr->data.size(), 13u);
    EXPECT_EQ(Be32(&ihdr->data[0]), static_cast<std::uint32_t>(p.width));
    EXPECT_EQ(Be32(&ihdr->data[4]), static_cast<std::uint32_t>(p.height));
    EXPECT_EQ(ihdr->data[8], 8) << "always 8 bits per sample";
    // Byte 9 is the colour type: 0 grey, 2 true colour, 3 palette, 6 true colour with alpha.
    EXPECT_EQ(ihdr->data[9], c.colourType);
    EXPECT_EQ(ihdr->data[10], 0);
    EXPECT_EQ(ihdr->data[11], 0);
    EXPECT_EQ(ihdr->data[12], 0) << "never interlaced";

    const Chunk* plte = Find(chunks, "PLTE");
    // Zero entries in the case mean that the chunk must be absent, not present and empty.
    if (c.paletteEntries == 0) {
        EXPECT_EQ(plte, nullptr);
    } else {
        ASSERT_NE(plte, nullptr);
        EXPECT_EQ(plte->data.size(), c.paletteEntries * 3);
    }
    const Chunk* trns = Find(chunks, "tRNS");
    // An unset optional likewise asks for no tRNS chunk at all.
    if (!c.trns) {
        EXPECT_EQ(trns, nullptr);
    } else {
        ASSERT_NE(trns, nullptr);
        EXPECT_EQ(trns->data, *c.trns);
    }
    const std::vector<std::string> types = Types(chunks);
    // RawRows and RowFilters read just the first IDAT, so they depend on this count.
    EXPECT_EQ(std::count(types.begin(), types.end(), "IDAT"), 1);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourTypeTest, ::testing::ValuesIn(ColourCases()),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and requires them to be unique, so case names must still
                             // differ once the other characters have become underscores.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(PngWriter, OpaquePaletteIsAscendingByRedGreenBlueWithFilterNone) {
    const ColourCase& c = ColourCases()[0];
    const Bytes png = WriteToStream(c.make(), c.alphaKind);
    const auto chunks = Chunks(png);
    const Chunk* plte = Find(chunks, "PLTE");
    ASSERT_NE(plte, nullptr);
    // Each entry is compared with the one before it. The comparison is strict, so a colour that
    // appeared twice would fail as well.
    for (std::size_t i = 3; i < plte->data.size(); i += 3) {
        const auto* prev = &plte->data[i - 3];
        const auto* cur = &plte->data[i];
        EXPECT_TRUE(std::lexicographical_compare(prev, prev + 3, cur, cur + 3)) << i / 3;
    }
    // Ten rows, each with filter type 0.
    EXPECT_EQ(RowFilters(png), Bytes(10, 0));
}

// Alpha is ordered as a signed byte: 128 counts as -128, 200 as -56, 255 as -1, and 64 stays
// positive. That is why 64 sorts behind the opaque colours.
TEST(PngWriter, TranslucentPaletteEntriesLeadAndOpaqueOnesFillFromTheTop) {
    const ColourCase& c = ColourCases()[6];
    const Bytes png = WriteToStream(c.make(), c.alphaKind);
    const auto chunks = Chunks(png);
    const Chunk* plte = Find(chunks, "PLTE");
    ASSERT_NE(plte, nullptr);
    // Sorted as signed values: alpha 128, alpha 200, the opaque ones, alpha 64.
    const Bytes leading(plte->data.begin(), plte->data.begin() + 9);
    // Made straight rounding up: (c x 255 + a - 1) / a.
    EXPECT_EQ(leading, (Bytes{60, 40, 20, 64, 0, 128, 28, 24, 20}));
    // Opaque colours (x * 20, 255 - x, x) for x = 3 ... 9 ascend with x; the
    // first in sorted order takes the last index.
    EXPECT_EQ(Bytes(plte->data.end() - 3, plte->data.end()), (Bytes{60, 252, 3}));
    // The seven opaque entries fill indices 9 down to 3, so x = 9 lands at index 3, right behind
    // the three translucent ones. Its colour is 9 * 20 = 180, 255 - 9 = 246 and 9.
    EXPECT_EQ(Bytes(plte->data.begin() + 9, plte->data.begin() + 12), (Bytes{180, 246, 9}));
}

TEST(PngWriter, TransparentPixelsTakeTheColourKey) {
    const ColourCase& c = ColourCases()[3];
    const Bytes raw = RawRows(WriteToStream(c.make(), c.alphaKind, /*None*/ 1));
    // 16 rows of 20 pixels, three bytes each, plus the filter byte that starts a row.
    ASSERT_EQ(raw.size(), 16u * (20 * 3 + 1));
    // Byte 0 is the filter type. The next six bytes are the first two pixels, both clear and so
    // written as the key colour 7, 7, 7.
    EXPECT_EQ(Bytes(raw.begin() + 1, raw.begin() + 7), (Bytes{7, 7, 7, 7, 7, 7}));
}

TEST(PngWriter, TrueColourAlphaIsUnpremultipliedAndClearPixelsAreZero) {
    const ColourCase& c = ColourCases()[4];
    const Bytes raw = RawRows(WriteToStream(c.make(), c.alphaKind, /*None*/ 1));
    const std::size_t stride = 20 * 4 + 1;
    ASSERT_EQ(raw.size(), 15 * stride);
    // Pixel (5, 5): five rows of 81 bytes, one filter byte, then five pixels of four bytes, which
    // makes offset 426.
    const std::uint8_t* px = &raw[5 * stride + 1 + 5 * 4];
    // Blue 64, green 32, red 16 under alpha 128, rounded up.
    EXPECT_EQ(Bytes(px, px + 8), (Bytes{32, 64, 128, 128, 0, 0, 0, 0}));
}

TEST(PngWriter, EveryPremultipliedComponentIsMadeStraightSoThatItComesBack) {
    // Column a, row c: component c under alpha a, for every c <= a. The
    // straight value is rounded up, and premultiplying it again as the reader
    // does (truncating) gives c back.
    const Pixels p = MakePixels(256, 256, [](int a, int c) {
        // Pairs with c above a cannot be saved and are made clear.
        const auto b = static_cast<std::uint8_t>(c <= a ? c : 0);
        return Bgra{b, b, b, static_cast<std::uint8_t>(c <= a ? a : 0)};
    });
    const Bytes raw = RawRows(WriteToStream(p, GradedAlpha, /*None*/ 1));
    const std::size_t stride = 256 * 4 + 1;
    ASSERT_EQ(raw.size(), 256 * stride);
    int wrong = 0;
    for (int c = 0; c < 256; ++c) {
        // Starts at alpha 1 even for c = 0, since alpha 0 would divide by zero below.
        for (int a = std::max(c, 1); a < 256; ++a) {
            const std::uint8_t* px = &raw[c * stride + 1 + a * 4];
            // Rounding up is what makes the way back exact. For c = 100 under alpha 200 it gives
            // 128, and 128 * 200 / 255 is 100; rounding down would give 127, which comes back as
            // 99.
            const int want = a == 255 ? c : (c * 255 + a - 1) / a;
            // Mismatches are counted instead of reported one by one, as there are over 32,000
            // pairs.
            if (px[0] != want || px[1] != want || px[2] != want || px[3] != a) ++wrong;
            if (px[0] * a / 255 != c) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(PngWriter, ColourAboveItsAlphaFailsTheSave) {
    for (std::int32_t kind : {BinaryAlpha, GradedAlpha}) {
        // Ten colours fit a palette, 300 do not, so the refusal is tested on both ways through the
        // writer.
        for (std::size_t colours : {10, 300}) {
            Pixels p = MakePixels(20, 15, [&](int x, int y) {
                // With 300 colours each of the 20 * 15 pixels has its own; above 255 the green
                // component tells them apart, so 299 becomes red 43, green 1.
                const int i = (y * 20 + x) % static_cast<int>(colours);
                return Opaque(i % 256, i / 256, 1);
            });
            // Blue 200 under alpha 100. This one pixel must make the whole save fail.
            p.At(3, 3) = {200, 0, 0, 100};
            cAlphaDIB image;
            ASSERT_TRUE(Fill(image, p, kind));
            cPNGwriter writer;
            Bytes out{9};
            EXPECT_FALSE(writer.WritePng(image, {}, out)) << colours;
            EXPECT_TRUE(out.empty()) << "the array is erased";
        }
    }
}

TEST(PngWriter, GreyKeyGoesToTransparentPixels) {
    const ColourCase& c = ColourCases()[9];  // levels 0, 1, 2, 4 and clear; key 3
    const Bytes raw = RawRows(WriteToStream(c.make(), c.alphaKind, 1));
    // Two rows, each a filter byte 0 and five samples. The clear pixel at the end of a row is
    // written as 3, the level no visible pixel uses.
    EXPECT_EQ(raw, (Bytes{0, 0, 1, 2, 4, 3, 0, 0, 1, 2, 4, 3}));
}

TEST(PngWriter, GreyWithoutFreeLevelHasNoKey) {
    // Levels 0 ... 9 all visible, 10 entries: levels 1 ... 9 are all taken.
    const Pixels p = MakePixels(10, 1, [](int x, int) { return Grey(x); });
    const auto chunks = Chunks(WriteToStream(p, BinaryAlpha));
    // Colour type 0 without tRNS: the levels above 9 are unused too, but the search for a key does
    // not reach them.
    EXPECT_EQ(Find(chunks, "IHDR")->data[9], 0);
    EXPECT_EQ(Find(chunks, "tRNS"), nullptr);
}

TEST(PngWriter, NoAlphaIgnoresTheAlphaBytes) {
    // Alpha bytes of a picture without an alpha kind carry nothing.
    const Pixels p = MakePixels(4, 1, [](int, int) { return Bgra{0, 0, 0, 0}; });
    const auto chunks = Chunks(WriteToStream(p, NoAlpha));
    // All alpha bytes are 0, yet the picture is written as opaque black: grey, and no transparency
    // chunk.
    EXPECT_EQ(Find(chunks, "IHDR")->data[9], 0);
    EXPECT_EQ(Find(chunks, "tRNS"), nullptr);
}

// ---- filters ----

Pixels Photo(int w, int h) {
    // Red and blue are two independent slopes. At 33 x 9 neither wraps, so all 297 pixels differ
    // and no palette can hold them; the smaller pictures made here have fewer pixels than a
    // palette has entries.
    return MakePixels(w, h, [](int x, int y) {
        return Opaque((x * 7 + y * 3) % 256, (x * y) % 251, (x + y * 11) % 256);
    });
}

TEST(PngWriterFilters, StrategyPicksTheFilterOfEveryRow) {
    struct Case {
        std::int32_t strategy;
        std::uint8_t trueColourFilter, paletteFilter;
    };
    // 1 to 5 force the filter types 0 to 4. An unset, negative or too large strategy falls back to
    // the default: Paeth, type 4, for true colour, and None for the picture of few colours.
    const Case cases[] = {{0, 4, 0}, {1, 0, 0}, {2, 1, 1}, {3, 2, 2},
                          {4, 3, 3}, {5, 4, 4}, {9, 4, 0}, {-1, 4, 0}};
    const Pixels photo = Photo(33, 9);
    // Just four grey levels, 0, 60, 120 and 180, to reach the other default.
    const Pixels few = MakePixels(33, 9, [](int x, int y) { return Grey((x + y) % 4 * 60); });
    for (const Case& c : cases) {
        EXPECT_EQ(RowFilters(WriteToStream(photo, NoAlpha, c.strategy)),
                  Bytes(9, c.trueColourFilter))
            << c.strategy;
        EXPECT_EQ(RowFilters(WriteToStream(few, NoAlpha, c.strategy)), Bytes(9, c.paletteFilter))
            << c.strategy;
    }
}

// The filter with the lowest cost wins, and on a tie the later type does. The cost adds up the
// filtered bytes' distances from zero, read as signed.
TEST(PngWriterFilters, AdaptiveCostRule) {
    struct Case {
        const char* name;
        Bytes row, above;  // above empty: first row
        unsigned bpp;
        std::uint8_t want;
    };
    const Bytes ramp{10, 20, 30, 40, 50, 60, 70, 80};
    // In the average case the filter leaves -50 and three times -25, a cost of 125, while Sub
    // leaves 0, 50, 50, 50 and costs 150; read as unsigned bytes, Sub would win instead. In the
    // alternating row 200 counts as 56, so None costs 168 and Sub 280. For the zeros Paeth would
    // tie too, so the result Sub shows that a first row chooses between None and Sub alone.
    const Case cases[] = {
        {"first row: ramp goes to Sub", ramp, {}, 1, png_write::kSub},
        {"first row: zeros tie at 1, the later filter wins", Bytes(8, 0), {}, 1, png_write::kSub},
        {"first row: alternating bytes stay None",
         {0, 200, 0, 200, 0, 200},
         {},
         1,
         png_write::kNone},
        {"same as above: Up and Paeth cost 0, Paeth wins the tie",
         {9, 200, 3, 77, 140, 2},
         {9, 200, 3, 77, 140, 2},
         1,
         png_write::kPaeth},
        {"None and Up tie at 100, Average and Paeth dropped: Up",
         {100, 0, 0, 0},
         {0, 0, 0, 0},
         1,
         png_write::kUp},
        {"average of left and above",
         {0, 50, 100, 150},
         {100, 150, 200, 250},
         1,
         png_write::kAverage},
        {"three bytes a pixel: Sub compares with the pixel to the left",
         {10, 200, 30, 10, 200, 30, 10, 200, 30},
         {},
         3,
         png_write::kSub},
    };
    for (const Case& c : cases) {
        // A null pointer for the row above marks the first row.
        const std::uint8_t got = png_write::ChooseAdaptiveFilter(
            c.row.data(), c.above.empty() ? nullptr : c.above.data(), c.row.size(), c.bpp);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(PngWriterFilters, AdaptivePerRowInAFile) {
    // A ramp (Sub on the first row), twice the same ramp (Up and Paeth cost
    // 0, Paeth takes the tie), then zeros (None and Sub cost 0, Paeth pays
    // for the first pixel's bytes above).
    const Pixels p = MakePixels(100, 4, [](int x, int y) {
        const int v = x + 5;
        return y == 3 ? Bgra{0, 0, 0, 255} : Opaque(v, v, v + 1);
    });
    EXPECT_EQ(RowFilters(WriteToStream(p, NoAlpha, 6)), (Bytes{1, 4, 4, 1}));
}

// ---- chunks ----

TEST(PngWriterChunks, OrderWithEveryProperty) {
    // The properties are set in a mixed order on purpose; the order in the file is the writer's
    // own and must not depend on it.
    cPNGwriter w;
    ASSERT_TRUE(w.SetPngProperty(kPngComment, std::wstring(L"comment")));
    ASSERT_TRUE(w.SetPngProperty(kPngAuthor, std::wstring(L"author")));
    ASSERT_TRUE(w.SetPngProperty(kPngCustomText, std::wstring(2000, L'z'), L"Long"));
    ASSERT_TRUE(w.SetPngProperty(kPngCustomText, std::wstring(L"x"), L"Short"));
    ASSERT_TRUE(w.SetPngProperty(kPngTitle, std::wstring(L"title")));
    ASSERT_TRUE(w.SetPngProperty(kPngDescription, std::wstring(L"description")));
    ASSERT_TRUE(w.SetPngProperty(kPngCreationTime, std::wstring(L"now")));
    ASSERT_TRUE(w.SetPngProperty(kPngLastModified, PngDate{45351.5730208333}));
    ASSERT_TRUE(w.SetPngProperty(kPngBackground, 0x00FF00));
    const ColourCase& c = ColourCases()[6];  // palette with tRNS
    const Bytes png = WriteToStream(w, c.make(), c.alphaKind);
    const auto chunks = Chunks(png);
    for (const Chunk& chunk : chunks) EXPECT_TRUE(chunk.crcOk) << chunk.type;
    // Title and author go before the palette, the other texts behind the image data with the
    // custom ones last. PNG itself requires bKGD and tRNS to lie between PLTE and IDAT.
    EXPECT_EQ(Types(chunks),
              (std::vector<std::string>{"IHDR", "tEXt", "tEXt", "PLTE", "bKGD", "tRNS", "IDAT",
                                        "tIME", "tEXt", "tEXt", "tEXt", "zTXt", "tEXt", "IEND"}));
    auto text = [&](std::size_t i) {
        return std::string(chunks[i].data.begin(), chunks[i].data.end());
    };
    // The length is given because the text contains the zero byte that ends the keyword: 5 + 1 + 5
    // characters. Without it the string would stop after the keyword.
    EXPECT_EQ(text(1), std::string("Title\0title", 11));
    EXPECT_EQ(text(2), std::string("Author\0author", 13));
    EXPECT_EQ(text(8), std::string("Description\0description", 23));
    EXPECT_EQ(text(9), std::string("Creation Time\0now", 17));
    EXPECT_EQ(text(10), std::string("Comment\0comment", 15));
    EXPECT_EQ(text(12), std::string("Short\0x", 7));
    // 2024-02-29 13:45:09 as a day serial.
    EXPECT_EQ(chunks[7].data, (Bytes{0x07, 0xE8, 2, 29, 13, 45, 9}));
    // IEND: no data, CRC AE 42 60 82.
    EXPECT_EQ(Bytes(png.end() - 12, png.end()),
              (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(PngWriterChunks, LongCustomTextIsCompressed) {
    struct Case {
        std::size_t chars;
        const char* type;
    };
    // The limit lies between the last two cases: 1024 characters are still stored plainly, 1025
    // are compressed.
    for (const Case& c : {Case{2000, "zTXt"}, Case{1025, "zTXt"}, Case{1024, "tEXt"}}) {
        cPNGwriter w;
        std::wstring text;
        // The letters cycle through the alphabet, so lost or swapped parts of the text show up.
        for (std::size_t i = 0; i < c.chars; ++i)
            text.push_back(static_cast<wchar_t>(L'a' + i % 26));
        ASSERT_TRUE(w.SetPngProperty(kPngCustomText, text, L"Notes"));
        const auto chunks = Chunks(WriteToStream(w, Photo(4, 4), NoAlpha));
        const Chunk* chunk = Find(chunks, c.type);
        ASSERT_NE(chunk, nullptr) << c.chars;
        const std::string expected(text.begin(), text.end());
        if (std::string(c.type) == "zTXt") {
            // A zTXt chunk starts with the keyword, a zero byte and the compression method 0,
            // seven bytes for "Notes"; the zlib data follows.
            ASSERT_EQ(std::string(chunk->data.begin(), chunk->data.begin() + 7),
                      std::string("Notes\0\0", 7));
            const Bytes z(chunk->data.begin() + 7, chunk->data.end());
            // Inflate allows one byte more than expected, so a text that came out too long is
            // noticed.
            const Bytes plain = Inflate(z, c.chars);
            EXPECT_EQ(std::string(plain.begin(), plain.end()), expected);
        } else {
            // A tEXt chunk has no method byte, so the text starts after the keyword's five letters
            // and the zero.
            EXPECT_EQ(std::string(chunk->data.begin() + 6, chunk->data.end()), expected);
        }
    }
}

TEST(PngWriterChunks, StandardTextsAreNeverCompressed) {
    cPNGwriter w;
    ASSERT_TRUE(w.SetPngProperty(kPngDescription, std::wstring(5000, L'd')));
    const auto chunks = Chunks(WriteToStream(w, Photo(4, 4), NoAlpha));
    ASSERT_NE(Find(chunks, "tEXt"), nullptr);
    EXPECT_EQ(Find(chunks, "zTXt"), nullptr);
    // "Description" has 11 letters, and the zero byte makes 12.
    EXPECT_EQ(Find(chunks, "tEXt")->data.size(), 12u + 5000u);
}

TEST(PngWriterChunks, Background) {
    auto palette = [](int colours) {
        return MakePixels(16, 16, [=](int x, int y) {
            // The 256 pixels run through all indices at least once, so the palette has exactly
            // `colours` entries. Red ascends with i, hence colour i becomes entry i.
            const int i = (y * 16 + x) % colours;
            return Opaque(i, 255 - i, 7);
        });
    };
    struct Case {
        const char* name;
        Pixels pixels;
        std::int32_t alphaKind;
        std::int32_t colour;  // 0x00BBGGRR
        // Unset means that the chunk must be missing.
        std::optional<Bytes> bkgd;
        std::size_t paletteEntries;
    };
    // 0x07FA05 is red 5, green 250, blue 7, the palette colour with i = 5, so that entry is
    // reused. Pure red equals no entry, not even the last one with its blue of 7: with 255 colours
    // it takes the free entry 255, with 256 there is no room and the chunk is dropped. Grey
    // pictures store the red component alone.
    const Case cases[] = {
        {"256 colours, none equal: no bKGD", palette(256), NoAlpha, 0x0000FF, std::nullopt, 256},
        {"255 colours: appended as entry 255", palette(255), NoAlpha, 0x0000FF, Bytes{255}, 256},
        {"an equal entry is used", palette(10), NoAlpha, 0x07FA05, Bytes{5}, 10},
        {"grey: 0 and the red component", ColourCases()[2].make(), NoAlpha, 0x334455,
         Bytes{0, 0x55}, 0},
        {"true colour: three 16-bit samples", ColourCases()[1].make(), NoAlpha, 0x334455,
         Bytes{0, 0x55, 0, 0x44, 0, 0x33}, 0},
        {"RGBA: three 16-bit samples", ColourCases()[4].make(), GradedAlpha, 0x010203,
         Bytes{0, 3, 0, 2, 0, 1}, 0},
        {"with tRNS the appended entry lies past it", ColourCases()[6].make(), GradedAlpha,
         0xABCDEF, Bytes{10}, 11},
    };
    for (const Case& c : cases) {
        cPNGwriter w;
        ASSERT_TRUE(w.SetPngProperty(kPngBackground, c.colour));
        const Bytes png = WriteToStream(w, c.pixels, c.alphaKind);
        ASSERT_FALSE(png.empty()) << c.name;
        const auto chunks = Chunks(png);
        const Chunk* bkgd = Find(chunks, "bKGD");
        if (!c.bkgd) {
            EXPECT_EQ(bkgd, nullptr) << c.name;
        } else {
            ASSERT_NE(bkgd, nullptr) << c.name;
            EXPECT_EQ(bkgd->data, *c.bkgd) << c.name;
        }
        const Chunk* plte = Find(chunks, "PLTE");
        EXPECT_EQ(plte ? plte->data.size() / 3 : 0, c.paletteEntries) << c.name;
        // A chunk of one byte is a palette index. The entry it names must hold the wanted colour,
        // whether it was found or appended; red is the lowest byte of the value.
        if (plte && c.bkgd && c.bkgd->size() == 1) {
            const std::uint8_t* e = &plte->data[(*c.bkgd)[0] * 3];
            EXPECT_EQ(Bytes(e, e + 3), (Bytes{static_cast<std::uint8_t>(c.colour),
                                              static_cast<std::uint8_t>(c.colour >> 8),
                                              static_cast<std::uint8_t>(c.colour >> 16)}))
                << c.name;
        }
    }
}

// ---- texts and properties ----

TEST(PngWriterText, KeywordRules) {
    struct Case {
        std::wstring in, want;
    };
    // Blanks are trimmed and runs of them joined, a no-break space counts as a blank, and the
    // result holds at most 79 characters. With 78 letters, a blank and an x, the cut after 79
    // leaves a blank at the end, which is removed as well. One control character or one beyond
    // Latin-1 empties the whole keyword.
    const Case cases[] = {
        {L"", L""},
        {L"  My   Words  ", L"My Words"},
        {L"a  b    c", L"a b c"},
        {std::wstring(100, L'k'), std::wstring(79, L'k')},
        {std::wstring(78, L'k') + L" x", std::wstring(78, L'k')},
        {L"no\u00A0break", L"no break"},
        {L"caf\u00E9 \u00A1", L"caf\u00E9 \u00A1"},
        {L"tab\there", L""},
        {L"del\u007F", L""},
        {L"euro\u20AC", L""},
        {L"     ", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(png_writer_text::NormaliseKeyword(c.in), c.want);
}

TEST(PngWriterText, TextRules) {
    struct Case {
        std::wstring in, want;
    };
    // Both kinds of carriage return become a single line feed, and tabs are kept. Any other
    // control character here empties the whole text; the zero byte is tested with an explicit
    // length, as the string would otherwise end before it.
    const Case cases[] = {
        {L"", L""},
        {L"a\r\nb\rc\nd", L"a\nb\nc\nd"},
        {L"tab\tok", L"tab\tok"},
        {L"bell\u0007", L""},
        {std::wstring(L"nul\0x", 5), L""},
        {std::wstring(40000, L'x'), std::wstring(32700, L'x')},
        {std::wstring(32699, L'x') + L"\r\n", std::wstring(32699, L'x') + L"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(png_writer_text::NormaliseText(c.in), c.want) << c.in.size();
}

TEST(PngWriterText, ControlCharacterEmptiesTheTextButKeepsTheChunk) {
    cPNGwriter w;
    // Setting succeeds although the text is lost: the property counts as set, with an empty value.
    EXPECT_TRUE(w.SetPngProperty(kPngComment, std::wstring(L"ring\u0007")));
    EXPECT_EQ(w.GetPngProperty(kPngComment), PngValue(std::wstring()));
    const auto chunks = Chunks(WriteToStream(w, Photo(3, 3), NoAlpha));
    const Chunk* t = Find(chunks, "tEXt");
    ASSERT_NE(t, nullptr);
    // The keyword and its zero byte, with no text after them.
    EXPECT_EQ(t->data, (Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0}));
}

TEST(PngWriterProperties, CustomKeywordThatIsStandardSetsTheStandardText) {
    cPNGwriter w;
    // The keyword is trimmed and compared without regard to case, so this sets the title and makes
    // no custom entry.
    EXPECT_TRUE(w.SetPngProperty(kPngCustomText, std::wstring(L"Hello"), L"  tITLE "));
    EXPECT_EQ(w.GetPngProperty(kPngTitle), PngValue(std::wstring(L"Hello")));
    EXPECT_EQ(w.GetPngProperty(kPngCustomText, L"title"), PngValue(std::wstring(L"Hello")));
    const auto chunks = Chunks(WriteToStream(w, Photo(3, 3), NoAlpha));
    EXPECT_EQ(Types(chunks)[1], "tEXt");
    // Written with the standard spelling, not the caller's, and at the title's place right after
    // IHDR.
    EXPECT_EQ(chunks[1].data, (Bytes{'T', 'i', 't', 'l', 'e', 0, 'H', 'e', 'l', 'l', 'o'}));
}

TEST(PngWriterProperties, CustomTexts) {
    cPNGwriter w;
    EXPECT_FALSE(w.SetPngProperty(kPngCustomText, std::wstring(L"x"), L"")) << "no keyword";
    EXPECT_FALSE(w.SetPngProperty(kPngCustomText, std::wstring(L"x"), L"bad\u0001"));
    EXPECT_TRUE(w.SetPngProperty(kPngCustomText, std::wstring(L"one"), L"  Two   Words "));
    EXPECT_TRUE(w.SetPngProperty(kPngCustomText, std::wstring(L"b"), L"Second"));
    EXPECT_TRUE(w.SetPngProperty(kPngCustomText, std::wstring(L"c"), L"Third"));
    // Replaced in place whatever the letter case; read in any case.
    EXPECT_TRUE(w.SetPngProperty(kPngCustomText, 12, L"two words"));
    EXPECT_EQ(w.GetPngProperty(kPngCustomText, L"TWO WORDS"), PngValue(std::wstring(L"12")));
    // A missing custom text reads as an empty string, the same as one that was set empty.
    EXPECT_EQ(w.GetPngProperty(kPngCustomText, L"missing"), PngValue(std::wstring()));

    // Writes a file each time and collects the keywords from it, so the checks see what is stored
    // and not just what the getter says.
    const auto keywords = [&] {
        std::vector<std::string> k;
        // The keyword ends with a zero byte inside the chunk, so reading it as a C string stops
        // before the text.
        for (const Chunk& c : Chunks(WriteToStream(w, Photo(3, 3), NoAlpha)))
            if (c.type == "tEXt") k.emplace_back(reinterpret_cast<const char*>(c.data.data()));
        return k;
    };
    EXPECT_EQ(keywords(), (std::vector<std::string>{"Two Words", "Second", "Third"}));
    // Removal matches the stored keyword exactly; the last entry moves up.
    EXPECT_FALSE(w.RemovePngProperty(kPngCustomText, L"two words"));
    EXPECT_TRUE(w.RemovePngProperty(kPngCustomText, L"Two Words"));
    // The last entry fills the gap instead of all others moving down, so the order changes from
    // Second, Third to Third, Second.
    EXPECT_EQ(keywords(), (std::vector<std::string>{"Third", "Second"}));
    EXPECT_TRUE(w.RemovePngProperty(kPngCustomText, L"Third"));
    EXPECT_TRUE(w.RemovePngProperty(kPngCustomText, L"Second"));
    EXPECT_FALSE(w.RemovePngProperty(kPngCustomText, L"Second")) << "flag cleared with the last";
    EXPECT_TRUE(keywords().empty());
}

TEST(PngWriterProperties, SetGetRemove) {
    cPNGwriter w;
    // Not set: defaults.
    EXPECT_EQ(w.GetPngProperty(kPngBackground), PngValue(-1));
    EXPECT_EQ(w.GetPngProperty(kPngLastModified), PngValue(PngDate{0}));
    EXPECT_EQ(w.GetPngProperty(kPngFilterStrategy), PngValue(0));
    EXPECT_EQ(w.GetPngProperty(kPngSource), PngValue(std::wstring()));
    // An unknown ID gives an empty value of no type, which differs from the typed defaults above.
    EXPECT_EQ(w.GetPngProperty(3), PngValue()) << "not an ID";
    EXPECT_EQ(w.GetPngProperty(16384), PngValue());

    // Refused values and IDs.
    EXPECT_FALSE(w.SetPngProperty(kPngTitle, PngNull{}));
    EXPECT_FALSE(w.SetPngProperty(3, std::wstring(L"x")));
    EXPECT_FALSE(w.SetPngProperty(0, 1));
    EXPECT_FALSE(w.SetPngProperty(kPngBackground, std::wstring(L"red")));
    // Far beyond the range of a 32-bit integer, so it is refused rather than cut.
    EXPECT_FALSE(w.SetPngProperty(kPngFilterStrategy, 1e12));
    EXPECT_FALSE(w.SetPngProperty(kPngLastModified, std::wstring(L"soon")));
    // 2023 was no leap year: dates are checked against the calendar and not moved on to 1 March.
    EXPECT_FALSE(w.SetPngProperty(kPngLastModified, std::wstring(L"2023-02-29")));
    EXPECT_EQ(w.GetPngProperty(kPngBackground), PngValue(-1)) << "a refused value sets nothing";

    // Conversions.
    EXPECT_TRUE(w.SetPngProperty(kPngBackground, static_cast<std::int32_t>(0x7F123456)));
    EXPECT_EQ(w.GetPngProperty(kPngBackground), PngValue(0x123456));
    // Number texts may have blanks around them; a word such as "red" was refused above.
    EXPECT_TRUE(w.SetPngProperty(kPngBackground, std::wstring(L" 255 ")));
    EXPECT_EQ(w.GetPngProperty(kPngBackground), PngValue(255));
    EXPECT_TRUE(w.SetPngProperty(kPngFilterStrategy, 2.5));
    EXPECT_EQ(w.GetPngProperty(kPngFilterStrategy), PngValue(2)) << "half to even";
    EXPECT_TRUE(w.SetPngProperty(kPngLastModified, std::wstring(L"2024-02-29 13:45:09")));
    const PngValue stored = w.GetPngProperty(kPngLastModified);
    const auto* date = std::get_if<PngDate>(&stored);
    // Has to stop the test here, as the pointer is dereferenced next.
    ASSERT_NE(date, nullptr);
    // The fraction is 49509 of 86400 seconds for 13:45:09. The tolerance is about a tenth of a
    // millisecond.
    EXPECT_NEAR(date->serial, 45351.5730208333, 1e-9);
    EXPECT_TRUE(w.SetPngProperty(kPngSoftware, 1.5));
    EXPECT_EQ(w.GetPngProperty(kPngSoftware), PngValue(std::wstring(L"1.5")));
    EXPECT_TRUE(w.SetPngProperty(kPngWarning, true));
    EXPECT_EQ(w.GetPngProperty(kPngWarning), PngValue(std::wstring(L"True")));

    // Removal.
    EXPECT_TRUE(w.RemovePngProperty(kPngFilterStrategy));
    EXPECT_EQ(w.GetPngProperty(kPngFilterStrategy), PngValue(0));
    // Removing reports whether there was something to remove, so a second call fails.
    EXPECT_FALSE(w.RemovePngProperty(kPngFilterStrategy)) << "not set any more";
    EXPECT_TRUE(w.RemovePngProperty(kPngBackground));
    EXPECT_EQ(w.GetPngProperty(kPngBackground), PngValue(-1));
    EXPECT_TRUE(w.RemovePngProperty(kPngSoftware));
    EXPECT_EQ(w.GetPngProperty(kPngSoftware), PngValue(std::wstring()));
    EXPECT_FALSE(w.RemovePngProperty(kPngTitle));
    EXPECT_FALSE(w.RemovePngProperty(5));
}

TEST(PngWriterProperties, DaySerials) {
    struct Case {
        double serial;
        png_value::CivilTime t;
    };
    // Day 0 is 30 December 1899. For a negative serial the whole part counts back but the fraction
    // still counts forward: -1.25 is one day earlier, 29 December, at 0.25 of the day, 6:00.
    const Case cases[] = {
        {0, {1899, 12, 30, 0, 0, 0}},
        {1, {1899, 12, 31, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0}},
        {45351.5730208333, {2024, 2, 29, 13, 45, 9}},
        {2958465.99998843, {9999, 12, 31, 23, 59, 59}},
        {-657434, {100, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const png_value::CivilTime t = png_value::FromSerial(c.serial);
        // Ties all six fields into one comparison, so that a single check covers date and time.
        EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second),
                  std::tie(c.t.year, c.t.month, c.t.day, c.t.hour, c.t.minute, c.t.second))
            << c.serial;
        double back = 0;
        ASSERT_TRUE(png_value::ToSerial(c.t, back));
        // One second is about 1.16e-5 of a day, so this tolerance still catches an error of a full
        // second.
        EXPECT_NEAR(back, c.serial, 1e-5) << c.serial;
    }
}

// ---- the image object ----

TEST(PngSaving, PropertyDefaultsAndOptions) {
    cAlphaDIB image;
    EXPECT_EQ(image.PngPropertyGet(kPngBackground), PngValue(-1));
    EXPECT_EQ(image.PngPropertyGet(kPngLastModified), PngValue(PngDate{0}));
    EXPECT_EQ(image.PngPropertyGet(kPngTitle), PngValue(std::wstring()));
    // Differs from the writer's own getter: the image object answers an unknown ID with an empty
    // text.
    EXPECT_EQ(image.PngPropertyGet(12345), PngValue(std::wstring()));
    // A call without a value removes the property.
    EXPECT_FALSE(image.PngPropertySet(kPngTitle)) << "nothing to remove without options";
    EXPECT_EQ(image.PngOptions(), nullptr);

    EXPECT_TRUE(image.PngPropertySet(kPngTitle, std::wstring(L"T")));
    // The options object comes into being with the first property set; until then the pointer is
    // null.
    ASSERT_NE(image.PngOptions(), nullptr);
    EXPECT_EQ(image.PngPropertyGet(kPngTitle), PngValue(std::wstring(L"T")));
    EXPECT_TRUE(image.PngPropertySet(kPngTitle)) << "no value: removed";
    EXPECT_FALSE(image.PngPropertySet(kPngTitle));
    EXPECT_TRUE(image.PngPropertySet(kPngBackground, 5));
    // ID -1 discards all options at once, so the pointer is null again and the defaults return.
    EXPECT_TRUE(image.PngPropertySet(-1));
    EXPECT_EQ(image.PngOptions(), nullptr);
    EXPECT_EQ(image.PngPropertyGet(kPngBackground), PngValue(-1));
}

TEST(PngSaving, StreamHoldsExactlyThePngWithTheOptions) {
    cAlphaDIB image;
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_FALSE(image.SaveToStream_PNG(out)) << "no picture";
    ASSERT_TRUE(Fill(image, Photo(40, 30), NoAlpha));
    ASSERT_TRUE(image.PngPropertySet(kPngSoftware, std::wstring(L"Pennaway")));
    ASSERT_TRUE(image.SaveToStream_PNG(out));
    const auto chunks = Chunks(out);
    ASSERT_FALSE(chunks.empty());
    // Chunks gives an empty list when bytes follow that form no chunk, so this also shows that the
    // stream ends with the PNG.
    EXPECT_EQ(chunks.back().type, "IEND");
    ASSERT_NE(Find(chunks, "tEXt"), nullptr);
    // Saving changes neither the picture nor the options.
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(image.SaveToStream_PNG(again));
    // The three bytes `out` held at first are gone too, or the two arrays would differ.
    EXPECT_EQ(again, out);
}

TEST(PngSaving, FormatsWithoutWriterSaveNothing) {
    cAlphaDIB image;
    ASSERT_TRUE(Fill(image, Photo(4, 4), NoAlpha));
    const auto dir = FreshFolder("no_writer");
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(image.SaveToFile_JPG((dir / "a.jpg").wstring()));
    EXPECT_FALSE(image.SaveToStream_JPG(out));
    // GIF and TGA have writers of their own now (their tests).
    EXPECT_TRUE(Listing(dir).empty());
}

TEST(PngSaving, FileIsCreatedOrReplacedWithNothingLeftBeside) {
    const auto dir = FreshFolder("replace");
    const auto target = dir / "slot.png";
    cAlphaDIB image;
    EXPECT_FALSE(image.SaveToFile_PNG(target.wstring())) << "no picture";
    ASSERT_TRUE(Fill(image, Photo(20, 10), NoAlpha));
    EXPECT_FALSE(image.SaveToFile_PNG(L""));
    ASSERT_TRUE(image.SaveToFile_PNG(target.wstring()));
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(image.SaveToStream_PNG(expected));
    // File and stream saving must give the same bytes.
    EXPECT_EQ(ReadFile(target), expected);

    // Much longer than the new PNG, whose 200 pixels take about 600 bytes before compression. If
    // the file were overwritten without being cut, the old tail would remain.
    WriteFile(target, Bytes(5000, 'o'));
    ASSERT_TRUE(image.SaveToFile_PNG(target.wstring(), false));
    EXPECT_EQ(ReadFile(target), expected);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"slot.png"});
}

TEST(PngSaving, FailedEncoderLeavesTheOldFile) {
    const auto dir = FreshFolder("failed_encoder");
    const auto target = dir / "slot.png";
    const Bytes old(777, 'o');
    WriteFile(target, old);
    Pixels p = Photo(20, 20);
    p.At(1, 1) = {90, 90, 90, 10};  // colour above alpha: the writer refuses
    cAlphaDIB image;
    ASSERT_TRUE(Fill(image, p, GradedAlpha));
    // The refusal comes while encoding, and the old file must not have been touched by then.
    EXPECT_FALSE(image.SaveToFile_PNG(target.wstring()));
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"slot.png"});

    // The writer alone, on a file name: no partial file stays.
    cPNGwriter writer;
    std::vector<std::uint8_t> unused;
    EXPECT_FALSE(writer.WritePng(image, (dir / "direct.png").wstring(), unused));
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"slot.png"});
}

TEST(PngSaving, UnwritableFolderLeavesTheOldFile) {
    const auto dir = FreshFolder("unwritable");
    const auto target = dir / "slot.png";
    const Bytes old(99, 'o');
    WriteFile(target, old);
    cAlphaDIB image;
    ASSERT_TRUE(Fill(image, Photo(8, 8), NoAlpha));
    // The parent folder does not exist. The save has to fail and does not create it.
    EXPECT_FALSE(image.SaveToFile_PNG((dir / "missing" / "slot.png").wstring()));
#ifndef _WIN32
    // A folder that takes no new file and loses none (a read-only medium to
    // the program, even to root).
    const std::string lock = "chattr +i '" + dir.string() + "' 2>/dev/null";
    // Needs file system support and rights a test run may lack; the skip then leaves out just the
    // remaining checks.
    if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "chattr +i not available";
    // The result is kept and checked after the folder is unlocked again. A folder left locked
    // could not be emptied by FreshFolder on the next run.
    const bool saved = image.SaveToFile_PNG(target.wstring());
    std::system(("chattr -i '" + dir.string() + "'").c_str());
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"slot.png"});
#endif
}

// ---- the encoder beneath ----

class FailingDeflater final : public png_write::Deflater {
   public:
    std::optional<std::size_t> Compress(std::span<const std::uint8_t>,
                                        std::span<std::uint8_t>) override {
        // An empty optional reports that compression failed.
        return std::nullopt;
    }
    // The checksum is real, so that the files assembled with this class still pass through Chunks
    // like any other.
    std::uint32_t Crc32(std::span<const std::uint8_t> b) override {
        return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
    }
};

TEST(PngEncoder, CompressionFailureFailsTheSaveButNotATextChunk) {
    const Pixels p = Photo(4, 4);
    // The picture points into `p` and copies nothing at this point, so `p` has to outlive it.
    png_write::Picture picture{reinterpret_cast<const std::uint8_t*>(p.px.data()), 4, 4, NoAlpha};
    FailingDeflater deflater;
    std::vector<std::uint8_t> png{1};
    // The array held one byte before; a failed encoding empties it.
    EXPECT_EQ(png_write::EncodePng(picture, {}, deflater, png), png_write::Error::CompressFailed);
    EXPECT_TRUE(png.empty());

    // A long custom text whose compression fails goes as tEXt.
    png_write::ColourModel model;
    // AssembleChunks needs the colour model that Analyse fills in, so the two steps are called
    // here one by one, past the image compression that would fail.
    ASSERT_EQ(png_write::Analyse(picture, model), png_write::Error::None);
    png_write::Options options;
    options.trailingTexts.push_back({"Notes", std::string(3000, 'n'), true});
    // Nothing here inflates the image data, so two bytes are enough to fill the IDAT chunk.
    const Bytes idat{0x78, 0x01};
    ASSERT_EQ(png_write::AssembleChunks(4, 4, model, idat, options, deflater, png),
              png_write::Error::None);
    const auto chunks = Chunks(png);
    const Chunk* text = Find(chunks, "tEXt");
    ASSERT_NE(text, nullptr);
    // "Notes" with its zero byte, then the whole text uncompressed.
    EXPECT_EQ(text->data.size(), 6u + 3000u);
}

TEST(PngEncoder, EmptyPictureIsRefused) {
    FailingDeflater deflater;
    std::vector<std::uint8_t> png;
    const std::uint8_t px[4] = {};
    // No pixels, no width, no height. The deflater fails on each call, so the error NoPicture also
    // shows that the check comes before any compression.
    for (const png_write::Picture& p :
         {png_write::Picture{nullptr, 1, 1, 0}, png_write::Picture{px, 0, 1, 0},
          png_write::Picture{px, 1, 0, 0}}) {
        EXPECT_EQ(png_write::EncodePng(p, {}, deflater, png), png_write::Error::NoPicture);
    }
    // The same refusal through the public writer, with an image that was never given a size.
    cAlphaDIB image;
    cPNGwriter writer;
    std::vector<std::uint8_t> out{1, 2};
    EXPECT_FALSE(writer.WritePng(image, {}, out));
    EXPECT_TRUE(out.empty());
}

TEST(PngEncoder, CompressRoom) {
    // The values follow n + n / 100 + 12 in whole numbers: 100 + 1 + 12 = 113 and 1000 + 10 + 12 =
    // 1022. Even empty input gets 12 bytes.
    EXPECT_EQ(png_write::CompressRoom(0), 12u);
    EXPECT_EQ(png_write::CompressRoom(100), 113u);
    EXPECT_EQ(png_write::CompressRoom(1000), 1022u);
}

}  // namespace
