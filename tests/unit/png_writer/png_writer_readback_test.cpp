// Every file the PNG writer makes, read back by the engine's own PNG
// reader: the pixels come back as the picture's colours made straight
// (rounded up) and premultiplied again by the reader, which gives the stored
// pixels back exactly. And the application's road: a BMP loaded, stored as
// PNG, loaded again.
#include <gtest/gtest.h>

#include <string>

#include "imaging/alpha_dib.h"
#include "imaging/png_writer.h"
#include "tests/unit/png_writer/png_test_cases.h"

namespace {

using namespace png_test;

// The premultiplied pixels, top row first, as the reader makes them from the
// straight colours of a correct PNG.
Bytes ExpectedAfterReading(const Pixels& p, bool opaqueAll) {
    // Goes the reader's way from straight colours to stored pixels: premultiply with truncation
    // and swap red-green-blue to blue-green-red. A stored 64 under alpha 128 is 128 when made
    // straight, and 128 * 128 / 255 gives 64 again.
    const Bytes straight = ExpectedRgba(p, opaqueAll);
    Bytes out;
    out.reserve(straight.size());
    for (std::size_t i = 0; i < straight.size(); i += 4) {
        const unsigned r = straight[i], g = straight[i + 1], b = straight[i + 2],
                       a = straight[i + 3];
        if (a == 0) {
            out.insert(out.end(), {0, 0, 0, 0});
        } else if (a == 255) {
            out.insert(out.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(r), 255});
        } else {
            // The division must truncate as the reader's does. It undoes the rounding up in
            // ExpectedRgba, and rounding to nearest here would miss some pixels by one.
            out.insert(
                out.end(),
                {static_cast<std::uint8_t>(b * a / 255), static_cast<std::uint8_t>(g * a / 255),
                 static_cast<std::uint8_t>(r * a / 255), static_cast<std::uint8_t>(a)});
        }
    }
    return out;
}

Bytes TopDownPixels(const cAlphaDIB& image) {
    Bytes out;
    const std::size_t row = static_cast<std::size_t>(image.Width()) * 4;
    // The image keeps its bottom row first, so the walk starts at the last row to get the top-down
    // order of Pixels. At four bytes a pixel the rows need no padding.
    for (std::int32_t y = image.Height() - 1; y >= 0; --y) {
        const std::uint8_t* p = image.BitsPointer() + row * static_cast<std::size_t>(y);
        out.insert(out.end(), p, p + row);
    }
    return out;
}

TEST(PngWriterReadBack, EveryColourCaseWithEveryStrategy) {
    for (const ColourCase& c : ColourCases()) {
        const Pixels p = c.make();
        cAlphaDIB image;
        ASSERT_TRUE(Fill(image, p, c.alphaKind));
        // One image serves all strategies, so writing must not alter it; a change would show in
        // the next round's comparison.
        for (std::int32_t strategy = 0; strategy <= 6; ++strategy) {
            const std::string what =
                std::string(c.name) + " / strategy " + std::to_string(strategy);
            cPNGwriter writer;
            // Strategy 0 is set explicitly here, while the libpng test leaves the property unset
            // for it.
            ASSERT_TRUE(writer.SetPngProperty(kPngFilterStrategy, strategy));
            std::vector<std::uint8_t> png;
            ASSERT_TRUE(writer.WritePng(image, {}, png)) << what;
            cAlphaDIB back;
            ASSERT_TRUE(back.LoadPicture_Stream(png)) << what;
            ASSERT_EQ(back.Width(), p.width) << what;
            ASSERT_EQ(back.Height(), p.height) << what;
            EXPECT_EQ(TopDownPixels(back), ExpectedAfterReading(p, c.alphaKind == NoAlpha)) << what;
        }
    }
}

TEST(PngWriterReadBack, GradedAlphaSurvivesLoadSaveLoad) {
    // Every premultiplied (colour, alpha) pair once, as true colour with
    // alpha; and 200 of them, which go as a palette with tRNS.
    const Pixels everyPair = MakePixels(256, 256, [](int a, int c) {
        // A component above its alpha cannot be saved, so that half of the square becomes clear
        // pixels.
        if (c > a) return Bgra{0, 0, 0, 0};
        const auto v = static_cast<std::uint8_t>(c);
        // Blue is the tested component c, green is c / 2 and red is a - c; with c no greater than
        // a, all three stay within alpha.
        return Bgra{v, static_cast<std::uint8_t>(v / 2), static_cast<std::uint8_t>(a - v),
                    static_cast<std::uint8_t>(a)};
    });
    const Pixels fewPairs = MakePixels(20, 10, [](int x, int y) {
        // Alpha runs from 20 to 219, one value for each of the 200 pixels, so no two pixels share
        // a palette entry.
        const auto a = static_cast<std::uint8_t>(20 + y * 20 + x);
        return Bgra{static_cast<std::uint8_t>(a / 3), static_cast<std::uint8_t>(a / 2),
                    static_cast<std::uint8_t>(a - 1), a};
    });
    for (const Pixels* p : {&everyPair, &fewPairs}) {
        cAlphaDIB image;
        ASSERT_TRUE(Fill(image, *p, GradedAlpha));
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(image.SaveToStream_PNG(png));
        cAlphaDIB loaded;
        ASSERT_TRUE(loaded.LoadPicture_Stream(png));
        // Saves what was loaded into the same array, whose first content is no longer needed.
        ASSERT_TRUE(loaded.SaveToStream_PNG(png));
        cAlphaDIB again;
        ASSERT_TRUE(again.LoadPicture_Stream(png));
        // Equality with the source, not just between the two loads, is possible because rounding
        // up and then truncating restores each stored component. The width in the message, 256 or
        // 20, tells which picture failed.
        EXPECT_EQ(TopDownPixels(loaded), TopDownPixels(image)) << p->width;
        EXPECT_EQ(TopDownPixels(again), TopDownPixels(loaded)) << p->width;
    }
}

TEST(PngWriterReadBack, BitmapStoredAsPngLoadsTheSame) {
    const auto dir = FreshFolder("bitmap_to_png");
    const auto bmp = dir / "user.bmp";
    const auto png = dir / "slot.png";
    cAlphaDIB source;
    ASSERT_TRUE(
        Fill(source,
             MakePixels(64, 24, [](int x, int y) { return Opaque(x * 4, y * 10, (x * y) % 256); }),
             NoAlpha));
    ASSERT_TRUE(source.SaveToFile_Bitmap(bmp.wstring()));

    cAlphaDIB loaded;
    ASSERT_TRUE(loaded.LoadPicture_File(bmp.wstring()));
    ASSERT_TRUE(loaded.SaveToFile_PNG(png.wstring(), true));
    cAlphaDIB again;
    ASSERT_TRUE(again.LoadPicture_File(png.wstring()));
    // Compared with what the bitmap loader produced rather than with `source`, so a mismatch
    // points at the PNG step.
    EXPECT_EQ(TopDownPixels(again), TopDownPixels(loaded));
    // Listing sorts the names. Any temporary file left behind would appear as a third entry.
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"slot.png", "user.bmp"}));
}

TEST(PngWriterReadBack, BitmapSavingGoesThroughATemporaryFileToo) {
    const auto dir = FreshFolder("bitmap_save");
    const auto target = dir / "picture.bmp";
    cAlphaDIB image;
    EXPECT_FALSE(image.SaveToFile_Bitmap(target.wstring())) << "no picture";
    ASSERT_TRUE(Fill(image, MakePixels(5, 3, [](int x, int) { return Grey(x * 50); }), NoAlpha));
    EXPECT_FALSE(image.SaveToFile_Bitmap(L"")) << "no name";
    // The old content must vanish completely, which the comparison with the stream below shows.
    WriteFile(target, Bytes(10, 'o'));
    ASSERT_TRUE(image.SaveToFile_Bitmap(target.wstring()));
    // The stream save has to replace these three bytes; if it appended, the file and the stream
    // would differ.
    std::vector<std::uint8_t> stream{1, 2, 3};
    ASSERT_TRUE(image.SaveToStream_Bitmap(stream));
    EXPECT_EQ(ReadFile(target), stream);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"picture.bmp"});

    // An image object that never received a picture has nothing to save, in memory as on disk.
    cAlphaDIB empty;
    EXPECT_FALSE(empty.SaveToStream_Bitmap(stream));
}

}  // namespace
