// The ICO and CUR reader: recognition, the entry checks, the choice of an
// entry, PNG entries, bitmap entries with their masks, the properties, the
// loader's order and SourceIconSizes on a real icon.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/ico_decode.h"
#include "imaging/ico_parser.h"
#include "tests/unit/codecs/test_paths.h"
#include "tests/unit/pictures.h"

namespace {

using pictures::Px;

using Bytes = std::vector<std::uint8_t>;

// Appends the low n bytes of v, lowest byte first, the order ICO, BMP and DIB fields use. Put(b,
// 0x00102030, 4) gives 30 20 10 00, which as a palette entry is blue, green, red and a spare byte.
void Put(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One directory entry with its image bytes. The directory values are independent of the image, so
// a test can make the two disagree.
struct EntrySpec {
    int width, height;  // directory bytes (0 means 256)
    int dirBits;        // directory bit count
    Bytes image;
};

// A bitmap entry: header (bit count `headerBits`), a full palette, colour
// bits filled with `fill`, a mask whose first byte (top-left when the
// picture is one row... bottom row first) is `maskFirst`.
Bytes BitmapImage(int w, int h, int bits, int headerBits, std::uint8_t fill,
                  std::uint8_t maskFirst = 0, std::uint32_t paletteFirst = 0x00102030) {
    // `bits` sizes the palette and the rows, while `headerBits` is only written into the header.
    // Passing 4 and 0 therefore gives a sound 4-bit layout whose header names no depth.
    Bytes b;
    Put(b, 40, 4);
    Put(b, w, 4);
    // The height field counts the colour rows and the mask rows together, hence twice h.
    Put(b, 2 * h, 4);
    Put(b, 1, 2);
    Put(b, headerBits, 2);
    Put(b, 0, 4);
    // The fields so far take 20 bytes. The rest of the 40-byte header stays zero, and the palette
    // must start right after it.
    b.resize(40, 0);
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i) Put(b, i == 0 ? paletteFirst : 0x00FFFFFFu - i, 4);
    // Rows are padded to 32 bits: 2 pixels of 4 bits are 8 bits, (8 + 31) / 32 = 1 unit, so 4
    // bytes a row. The mask below follows the same rule with 1 bit a pixel.
    const int stride = ((w * bits + 31) / 32) * 4;
    b.insert(b.end(), static_cast<std::size_t>(stride) * h, fill);
    const int maskStride = ((w + 31) / 32) * 4;
    const std::size_t maskAt = b.size();
    b.insert(b.end(), static_cast<std::size_t>(maskStride) * h, 0);
    b[maskAt + static_cast<std::size_t>(maskStride) * (h - 1)] = maskFirst;  // top row: stored last
    return b;
}

// Lays out a 6-byte header, 16 bytes for each entry and then the images in entry order. The second
// loop must keep the order of the first, because the offsets are summed from the image sizes. With
// two entries the first image starts at 6 + 32 = 38.
Bytes MakeIcon(const std::vector<EntrySpec>& entries, std::uint16_t type = 1,
               std::uint16_t reserved = 0) {
    Bytes b;
    Put(b, reserved, 2);
    Put(b, type, 2);
    Put(b, static_cast<std::uint32_t>(entries.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (const EntrySpec& e : entries) {
        // The cast keeps the low byte, so a width of 256 is stored as 0, as the format wants.
        b.push_back(static_cast<std::uint8_t>(e.width));
        b.push_back(static_cast<std::uint8_t>(e.height));
        Put(b, 0, 2);
        Put(b, 1, 2);
        Put(b, e.dirBits, 2);
        // The count is taken from the image as passed in, so an image shortened beforehand still
        // gets a matching directory entry.
        Put(b, static_cast<std::uint32_t>(e.image.size()), 4);
        Put(b, offset, 4);
        offset += static_cast<std::uint32_t>(e.image.size());
    }
    for (const EntrySpec& e : entries) b.insert(b.end(), e.image.begin(), e.image.end());
    return b;
}

Bytes PngOf(int w, int h) {
    cAlphaDIB dib;
    EXPECT_TRUE(dib.InitializeDIB(w, h));
    // The colour has red in its low byte. At alpha 128 the stored pixel is premultiplied, 255 *
    // 128 / 255 = 128, which the PNG entry test reads back as 0x80800000.
    dib.SetPixel(0, 0, 0x0000FF, 128);
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(dib.SaveToStream_PNG(png));
    return png;
}

}  // namespace

TEST(IcoReader, RecognitionAndTheEntryChecks) {
    // 120 bytes: 40 of header, 64 of palette, 8 of colour bits and 8 of mask.
    const Bytes bmp = BitmapImage(2, 2, 4, 4, 0x11);
    const struct {
        const char* name;
        Bytes data;
        ico::Error want;
    } cases[] = {
        {"icon", MakeIcon({{2, 2, 0, bmp}}), ico::Error::None},
        {"cursor", MakeIcon({{2, 2, 0, bmp}}, 2), ico::Error::None},
        {"reserved 1", MakeIcon({{2, 2, 0, bmp}}, 1, 1), ico::Error::NotIcon},
        {"type 3", MakeIcon({{2, 2, 0, bmp}}, 3), ico::Error::NotIcon},
        {"no entry", MakeIcon({}), ico::Error::NotIcon},
        {"5 bytes", Bytes(5, 0), ico::Error::NotIcon},
        {"byte counts past the data",
         [&] {
             Bytes b = MakeIcon({{2, 2, 0, bmp}});
             // The directory still claims the full 120 bytes from offset 22, which end at 142, one
             // more than the 141 bytes left.
             b.resize(b.size() - 1);
             return b;
         }(),
         ico::Error::Truncated},
        {"no bit count anywhere", MakeIcon({{2, 2, 0, BitmapImage(2, 2, 4, 0, 0)}}),
         ico::Error::BadEntry},
        {"bit count from the directory", MakeIcon({{2, 2, 4, BitmapImage(2, 2, 4, 0, 0)}}),
         ico::Error::None},
        {"PNG without IHDR",
         [] {
             Bytes p = PngOf(2, 2);
             // Byte 12 is the first letter of the first chunk's type, after the 8-byte signature
             // and the 4-byte length. The signature stays whole, so the entry still looks like a
             // PNG.
             p[12] = 'X';
             return MakeIcon({{2, 2, 32, p}});
         }(),
         ico::Error::BadEntry},
    };
    for (const auto& c : cases) {
        cICOparser reader;
        // With no image to fill, the call only reports whether the directory and its entries are
        // accepted. LastError must agree with that answer in each case.
        EXPECT_EQ(reader.LoadStream(c.data, 32, 32, nullptr, 0, 0, 32, 0),
                  c.want == ico::Error::None)
            << c.name;
        EXPECT_EQ(reader.LastError(), c.want) << c.name;
    }
}

TEST(IcoReader, EntryChoice) {
    // Builds the parsed directory by hand, so the choice is tested without any image data. Only
    // size and depth are set.
    auto info = [](std::initializer_list<std::array<int, 3>> entries) {
        ico::Info i;
        i.type = 1;
        for (const auto& e : entries) {
            ico::Entry x;
            x.width = static_cast<std::uint8_t>(e[0]);
            x.height = static_cast<std::uint8_t>(e[1]);
            x.bitCount = static_cast<std::uint16_t>(e[2]);
            i.entries.push_back(x);
        }
        return i;
    };
    const struct {
        const char* name;
        ico::Info info;
        // `want` is an index from 0 into the entries, unlike the reader's own methods such as
        // Width and bitDepth, which count from 1.
        int w, h, depth, want;
    } cases[] = {
        {"exact match at once", info({{16, 16, 32}, {32, 32, 32}, {32, 32, 32}}), 32, 32, 32, 1},
        {"larger beats smaller", info({{16, 16, 32}, {48, 48, 32}}), 32, 32, 32, 1},
        {"smallest positive, earliest", info({{64, 64, 32}, {48, 48, 32}, {48, 48, 32}}), 32, 32,
         32, 1},
        {"all smaller: the later on ties", info({{16, 16, 8}, {16, 16, 32}}), 32, 32, 32, 1},
        {"all smaller: least short", info({{24, 24, 32}, {16, 16, 32}}), 32, 32, 32, 0},
        {"too deep entries lose", info({{48, 48, 64}, {16, 16, 32}}), 32, 32, 32, 1},
        {"size below 1 means 32", info({{16, 16, 32}, {32, 32, 32}}), 0, -5, 32, 1},
        {"one entry", info({{16, 16, 4}}), 256, 256, 32, 0},
        {"256 as 0", info({{0, 0, 32}, {48, 48, 32}}), 256, 256, 32, 0},
        {"depth counts", info({{32, 32, 8}, {32, 32, 4}}), 32, 32, 4, 1},
    };
    // For a wanted 32, the entries 64, 48 and 48 are over by 32, 16 and 16, so index 1 wins as the
    // first of the smallest. When all are too small, 24 is short by 8 and 16 by 16, so 24 wins.
    for (const auto& c : cases)
        EXPECT_EQ(ico::ChooseEntry(c.info, c.w, c.h, c.depth), c.want) << c.name;
}

TEST(IcoReader, BitmapEntriesAndTheirTransparency) {
    // 4 bits, the top-left mask bit set: that pixel is four zero bytes.
    {
        // The fill 0x00 makes each pixel use palette entry 0. The mask byte 0x80 has only its
        // highest bit set, which is the leftmost pixel of the top row.
        const Bytes icon = MakeIcon({{2, 2, 0, BitmapImage(2, 2, 4, 4, 0x00, 0x80)}});
        cAlphaDIB dib;
        cICOparser reader;
        ASSERT_TRUE(reader.LoadStream(icon, 32, 32, &dib, 0, icon.size(), 32, 0));
        // A true result from LoadStream does not promise a picture, as the last case of this test
        // shows, so the handle is checked before pixels are read.
        ASSERT_NE(dib.Handle(), nullptr) << ico::ErrorName(reader.LastError());
        EXPECT_EQ(Px(dib, 0, 0), 0u);
        EXPECT_EQ(Px(dib, 1, 0), 0xFF102030u);  // palette entry 0, opaque
        EXPECT_EQ(Px(dib, 0, 1), 0xFF102030u);
        EXPECT_EQ(dib.ImageType(), Icon);
        EXPECT_EQ(dib.Alpha(), BinaryAlpha);
        EXPECT_EQ(reader.bitDepth(1), 4);
        EXPECT_FALSE(reader.IsIconPNG(1));
        // (byte count - colour bits - mask - header) / 4: the 16 entries.
        EXPECT_EQ(reader.ColorCount(1), 16);
        // The palette's end, 126: file header, one directory entry, bitmap header and 16 palette
        // entries of 4 bytes.
        EXPECT_EQ(reader.ColorByteOffset(1), 6 + 16 + 40 + 64);
    }
    // 32 bits: alpha from the pixels, the mask ignored; 255 everywhere is no alpha.
    const struct {
        const char* name;
        std::uint16_t type;
        std::uint8_t fill;
        std::int32_t imageType, alpha;
        std::uint32_t pixel;
    } cases[] = {
        {"icon, opaque", 1, 0xFF, IconWithAlpha, NoAlpha, 0xFFFFFFFF},
        {"cursor, opaque", 2, 0xFF, CursorWithAlpha, NoAlpha, 0xFFFFFFFF},
        {"icon, alpha 0x80", 1, 0x80, IconWithAlpha, GradedAlpha, 0x80404040},
        {"icon, alpha 0", 1, 0x00, IconWithAlpha, NoAlpha, 0},
    };
    for (const auto& c : cases) {
        // The mask byte 0xC0 marks both pixels of the top row as transparent. The opaque cases
        // still expect 0xFFFFFFFF there, which shows that the mask has no say at 32 bits.
        const Bytes icon = MakeIcon({{2, 2, 32, BitmapImage(2, 2, 32, 32, c.fill, 0xC0)}}, c.type);
        cAlphaDIB dib;
        cICOparser reader;
        ASSERT_TRUE(reader.LoadStream(icon, 32, 32, &dib, 0, icon.size(), 32, 0)) << c.name;
        ASSERT_NE(dib.Handle(), nullptr) << c.name;
        EXPECT_EQ(dib.ImageType(), c.imageType) << c.name;
        EXPECT_EQ(dib.Alpha(), c.alpha) << c.name;
        // Pixels are premultiplied: with the fill 0x80, each colour byte becomes 128 * 128 / 255 =
        // 64, or 0x40, under alpha 0x80.
        EXPECT_EQ(Px(dib, 0, 0), c.pixel) << c.name;
        EXPECT_EQ(reader.ColorCount(1), 0) << c.name;
    }
    // Colour bits that the byte count does not hold: an icon, but no picture.
    Bytes shortImage = BitmapImage(2, 2, 8, 8, 0);
    // Keeps the header and the 256 palette entries and cuts off the colour bits and the mask. The
    // directory count matches the cut image, so the error is DataOutside and not Truncated.
    shortImage.resize(40 + 1024);
    const Bytes icon = MakeIcon({{2, 2, 8, shortImage}});
    cAlphaDIB dib;
    cICOparser reader;
    EXPECT_TRUE(reader.LoadStream(icon, 32, 32, &dib, 0, icon.size(), 32, 0));
    EXPECT_EQ(dib.Handle(), nullptr);
    EXPECT_EQ(reader.LastError(), ico::Error::DataOutside);
}

TEST(IcoReader, PngEntriesGoThroughThePngReader) {
    // The directory calls the PNG entry 7 x 7 though its image is 256 x 256, so the size checks
    // show which of the two the reader trusts.
    const Bytes icon =
        MakeIcon({{16, 16, 0, BitmapImage(16, 16, 4, 4, 0)}, {7, 7, 0, PngOf(256, 256)}});
    cICOparser check;
    ASSERT_TRUE(check.LoadStream(icon, 32, 32, nullptr, 0, 0, 32, 0));
    EXPECT_TRUE(check.IsIconPNG(2));
    EXPECT_EQ(check.Width(2), 256);  // from IHDR, the directory byte 0
    EXPECT_EQ(check.Height(2), 256);
    EXPECT_EQ(check.bitDepth(2), 8);  // a palette PNG: its sample depth
    cAlphaDIB dib;
    cICOparser reader;
    // Were the choice made by the directory's 7 x 7, the 16 x 16 bitmap would be nearer to 256. A
    // width of 256 proves that the PNG's own size took part.
    ASSERT_TRUE(reader.LoadStream(icon, 256, 256, &dib, 0, icon.size(), 32, 0));
    ASSERT_NE(dib.Handle(), nullptr);
    EXPECT_EQ(dib.Width(), 256);
    EXPECT_EQ(dib.ImageType(), PngIcon);
    EXPECT_EQ(Px(dib, 0, 0), 0x80800000u);
}

namespace {

// A file that cannot be opened gives an empty vector, which the test below uses to skip itself.
Bytes CorpusFile(const std::string& name) {
    std::ifstream f(testpaths::Native(testpaths::Corpus(name)), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(IcoReader, LoaderTakesIconsAtTheWantedSizeAndListsTheirEntries) {
    const Bytes python = CorpusFile("ico/pillow/python.ico");
    if (python.empty()) GTEST_SKIP() << "no corpus beside the repository";
    cAlphaDIB dib;
    ASSERT_TRUE(dib.LoadPicture_Stream(python, 16, 16, 0, 0, true, 32));
    EXPECT_EQ(dib.Width(), 16);
    EXPECT_EQ(dib.ImageType(), IconWithAlpha);
    // There is no 40 x 40 entry, so the larger 48 is taken over the smaller 32.
    ASSERT_TRUE(dib.LoadPicture_Stream(python, 40, 40, 0, 0, true, 32));
    EXPECT_EQ(dib.Width(), 48);
    std::vector<std::array<std::int32_t, 4>> sizes;
    // Each row holds width, height, bit count and colour count, with -1 as the colour count for
    // these 32-bit entries.
    ASSERT_EQ(dib.SourceIconSizes(sizes), 3);
    EXPECT_EQ(sizes[0], (std::array<std::int32_t, 4>{16, 16, 32, -1}));
    EXPECT_EQ(sizes[1], (std::array<std::int32_t, 4>{32, 32, 32, -1}));
    EXPECT_EQ(sizes[2], (std::array<std::int32_t, 4>{48, 48, 32, -1}));
    // The source's bytes are kept as they were.
    EXPECT_EQ(dib.OriginalBytes(), python);
    const Bytes squares = CorpusFile("ico/gdkpixbuf-ref/squares.ico");
    ASSERT_TRUE(dib.LoadPicture_Stream(squares, 32, 32, 0, 0, true));
    // The same vector is passed again. Its first row must now describe the new source, so the call
    // replaces old rows and does not append to them.
    ASSERT_EQ(dib.SourceIconSizes(sizes), 1);
    EXPECT_EQ(sizes[0], (std::array<std::int32_t, 4>{100, 100, 4, 16}));
}
