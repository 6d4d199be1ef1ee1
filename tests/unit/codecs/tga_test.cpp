// The TGA reader and writer: recognition without a signature, the pixel
// kinds, origins, colour maps, the alpha bits and the extension area,
// run-length rows, and the writer's choices read back through the reader.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/tga_decode.h"
#include "imaging/codecs/tga_encode.h"
#include "imaging/tga_parser.h"
#include "tests/unit/pictures.h"

namespace {

using pictures::Px;

using Bytes = std::vector<std::uint8_t>;

// Builds the 18-byte header with an empty image ID; 16-bit fields go low byte first. Sizes are cut
// to 16 bits, so a height of 0xFFFF is stored as FF FF, which read as a signed number is -1.
Bytes Header(std::uint8_t type, int w, int h, std::uint8_t depth, std::uint8_t descriptor = 0,
             std::uint8_t mapType = 0, int first = 0, int length = 0, std::uint8_t entryBits = 0) {
    return {0,
            mapType,
            type,
            static_cast<std::uint8_t>(first),
            static_cast<std::uint8_t>(first >> 8),
            static_cast<std::uint8_t>(length),
            static_cast<std::uint8_t>(length >> 8),
            entryBits,
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(w),
            static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(h >> 8),
            depth,
            descriptor};
}

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A footer, after an extension area of the given attributes type (or none).
Bytes Footer(std::size_t at, int attributes) {
    // The result is appended to a file, so `at` must be the length of what precedes it: the
    // extension area then starts exactly at the offset the footer names. A negative attributes
    // type leaves out the area and writes offset 0.
    Bytes out;
    std::uint32_t offset = 0;
    if (attributes >= 0) {
        offset = static_cast<std::uint32_t>(at);
        // The area is 495 bytes long and begins with its own size, low byte first (EF 01). The
        // attributes type is its last byte, at 494.
        out.assign(495, 0);
        out[0] = 495 & 255;
        out[1] = 495 >> 8;
        out[494] = static_cast<std::uint8_t>(attributes);
    }
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    out.insert(out.end(), 4, 0);
    const char text[] = "TRUEVISION-XFILE.";
    // sizeof counts the closing zero, so 18 bytes go in. With the two 4-byte offsets before them
    // the footer is 26 bytes long.
    out.insert(out.end(), text, text + sizeof text);
    return out;
}

bool Load(const Bytes& tga, cAlphaDIB& dib) {
    cTGAparser reader;
    return reader.LoadStream(tga, dib, 0, tga.size());
}

}  // namespace

// Each refused case is meant to have one fault only, so that the error names it. The mapped 16-bit
// picture, for instance, carries 5 bytes, enough for its one 3-byte map entry and one 2-byte
// pixel, which leaves the depth as the reason.
TEST(TgaReader, RecognitionFromTheHeaderAndTheLength) {
    const Bytes pixel24 = {1, 2, 3};
    const struct {
        const char* name;
        Bytes data;
        tga::Error want;
    } cases[] = {
        {"24-bit", Join(Header(2, 1, 1, 24), pixel24), tga::Error::None},
        {"18 bytes", Header(2, 1, 1, 24), tga::Error::TooShort},
        {"type 4", Join(Header(4, 1, 1, 24), pixel24), tga::Error::BadType},
        {"width 0", Join(Header(2, 0, 1, 24), pixel24), tga::Error::BadSize},
        {"height -1", Join(Header(2, 1, 0xFFFF, 24), pixel24), tga::Error::BadSize},
        {"depth 12", Join(Header(2, 1, 1, 12), pixel24), tga::Error::BadDepth},
        {"mapped 16-bit", Join(Header(1, 1, 1, 16, 0, 1, 0, 1, 24), Bytes(5)),
         tga::Error::BadDepth},
        {"mapped without map", Join(Header(1, 1, 1, 8), pixel24), tga::Error::BadColorMap},
        {"entry size 12", Join(Header(1, 1, 1, 8, 0, 1, 0, 1, 12), pixel24),
         tga::Error::BadColorMap},
        {"short pixels", Join(Header(2, 2, 1, 24), pixel24), tga::Error::Truncated},
        {"footer counts", Join(Join(Header(2, 1, 1, 24), pixel24), Footer(0, -1)),
         tga::Error::None},
    };
    for (const auto& c : cases) {
        const auto info = tga::ReadTgaInfo(c.data);
        EXPECT_EQ(info ? tga::Error::None : info.error(), c.want) << c.name;
    }
    // The footer text is found without regard to case; it makes the data
    // 26 bytes longer than the picture needs.
    Bytes lower = Join(Join(Header(2, 1, 1, 24), pixel24), Footer(0, -1));
    // The header and pixel bytes here are no letters, so lowering the whole file changes nothing
    // but the footer text.
    for (auto& c : lower) c = static_cast<std::uint8_t>(std::tolower(c));
    EXPECT_TRUE(tga::HasFooter(lower));
    Bytes cut = Join(Header(2, 2, 1, 24), Join(pixel24, pixel24));
    // The picture needs 18 + 6 = 24 bytes and the file has 18 + 3 + 26 = 47. A check of the total
    // length alone would accept it; the footer's bytes must not count as pixels.
    cut = Join(Bytes(cut.begin(), cut.end() - 3), Footer(0, -1));  // 3 bytes short with footer
    EXPECT_EQ(tga::ReadTgaInfo(cut).error(), tga::Error::Truncated);
}

TEST(TgaReader, PixelKindsAndOrigins) {
    // A 2 x 2 picture: top row red, green; bottom row blue, white.
    const Bytes bottomUp24 = {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
    // Every entry encodes the same four pixels, so one set of expectations serves them all.
    // Descriptor bit 0x20 puts the first row at the top and bit 0x10 the first pixel at the right:
    // with 0x30 the file starts with green, then red. In the map that starts at entry 10, pixel
    // value 12 means the third stored entry, blue. Packet byte 0x01 announces two literal pixels,
    // which fills one row.
    const struct {
        const char* name;
        Bytes tga;
    } same[] = {
        {"bottom-left", Join(Header(2, 2, 2, 24, 0x00), bottomUp24)},
        {"top-left",
         Join(Header(2, 2, 2, 24, 0x20), {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255})},
        {"bottom-right",
         Join(Header(2, 2, 2, 24, 0x10), {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255})},
        {"top-right",
         Join(Header(2, 2, 2, 24, 0x30), {0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0})},
        {"run-length",
         Join(Header(10, 2, 2, 24), {0x01, 255, 0, 0, 255, 255, 255, 0x01, 0, 0, 255, 0, 255, 0})},
        {"colour-mapped", Join(Join(Header(1, 2, 2, 8, 0, 1, 0, 4, 24),
                                    {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}),
                               {2, 3, 0, 1})},
        {"map from entry 10", Join(Join(Header(9, 2, 2, 8, 0, 1, 10, 4, 24),
                                        {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}),
                                   {0x01, 12, 13, 0x01, 10, 11})},
        {"32-bit", Join(Header(2, 2, 2, 32, 8),
                        {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255})},
        {"15-bit", Join(Header(2, 2, 2, 15), {0x1F, 0, 0xFF, 0x7F, 0, 0x7C, 0xE0, 0x03})},
    };
    for (const auto& c : same) {
        cAlphaDIB dib;
        ASSERT_TRUE(Load(c.tga, dib)) << c.name;
        EXPECT_EQ(dib.ImageType(), Tga) << c.name;
        // This holds for the 32-bit entry too: it declares 8 alpha bits, but each alpha is 255, so
        // the picture counts as opaque.
        EXPECT_EQ(dib.Alpha(), NoAlpha) << c.name;
        EXPECT_EQ(Px(dib, 0, 0), 0xFFFF0000u) << c.name;
        EXPECT_EQ(Px(dib, 1, 0), 0xFF00FF00u) << c.name;
        EXPECT_EQ(Px(dib, 0, 1), 0xFF0000FFu) << c.name;
        EXPECT_EQ(Px(dib, 1, 1), 0xFFFFFFFFu) << c.name;
    }
}

TEST(TgaReader, GreyAndAlphaKinds) {
    // One image object serves all three loads, so each successful load also has to replace the
    // pixels and the alpha kind of the one before.
    cAlphaDIB dib;
    // 8-bit grey; 16-bit grey is grey and alpha.
    ASSERT_TRUE(Load(Join(Header(3, 2, 1, 8), {0x40, 0xC0}), dib));
    EXPECT_EQ(Px(dib, 0, 0), 0xFF404040u);
    // Each 16-bit pixel is a grey byte followed by an alpha byte. The second pixel's grey of 200
    // is above its alpha of 100, so it cannot be a premultiplied value already.
    ASSERT_TRUE(Load(Join(Header(3, 2, 1, 16, 8), {200, 255, 200, 100}), dib));
    EXPECT_EQ(Px(dib, 0, 0), 0xFFC8C8C8u);
    EXPECT_EQ(Px(dib, 1, 0), 0x644E4E4Eu);  // 200 x 100 \ 255, premultiplied
    EXPECT_EQ(dib.Alpha(), GradedAlpha);
    // 32-bit pixels whose alpha bytes are all 0 use no alpha: opaque.
    ASSERT_TRUE(Load(Join(Header(2, 1, 1, 32, 8), {1, 2, 3, 0}), dib));
    EXPECT_EQ(Px(dib, 0, 0), 0xFF030201u);
    EXPECT_EQ(dib.Alpha(), NoAlpha);
}

TEST(TgaReader, AlphaBitOfSixteenBitPixelsAndTheExtensionArea) {
    // Top bit clear: opaque; set: transparent; unless an extension area says
    // the alpha is not to be used.
    const Bytes pixels = {0x1F, 0x00, 0x1F, 0x80};
    // The two pixels are 0x001F and 0x801F, the same blue with the top bit clear and set, and the
    // descriptor declares one alpha bit. Only the second pixel can therefore change between the
    // cases.
    const Bytes plain = Join(Header(2, 2, 1, 16, 1), pixels);
    const struct {
        const char* name;
        Bytes tga;
        // The expected value of the second pixel: 0 when its top bit counts as alpha, because a
        // transparent premultiplied pixel keeps no colour, and opaque blue when the bit is
        // ignored. With no alpha bits in the descriptor the bit is ignored even without an
        // extension area.
        std::uint32_t second;
        std::int32_t alpha;
    } cases[] = {
        {"no footer", plain, 0u, BinaryAlpha},
        {"attributes 0", Join(plain, Footer(plain.size(), 0)), 0xFF0000FFu, NoAlpha},
        {"attributes 2", Join(plain, Footer(plain.size(), 2)), 0xFF0000FFu, NoAlpha},
        {"attributes 3", Join(plain, Footer(plain.size(), 3)), 0u, BinaryAlpha},
        {"footer without area", Join(plain, Footer(0, -1)), 0u, BinaryAlpha},
        {"run-length too", Join(Header(10, 2, 1, 16, 1), {0x01, 0x1F, 0x00, 0x1F, 0x80}), 0u,
         BinaryAlpha},
        {"no alpha bits", Join(Header(2, 2, 1, 16, 0), pixels), 0xFF0000FFu, NoAlpha},
    };
    for (const auto& c : cases) {
        cAlphaDIB dib;
        ASSERT_TRUE(Load(c.tga, dib)) << c.name;
        EXPECT_EQ(Px(dib, 0, 0), 0xFF0000FFu) << c.name;
        EXPECT_EQ(Px(dib, 1, 0), c.second) << c.name;
        EXPECT_EQ(dib.Alpha(), c.alpha) << c.name;
    }
}

// 32-bit colours all within their alpha look premultiplied: so they are
// taken, unless the extension area says the alpha is straight (type 3).
TEST(TgaReader, StraightAlphaDeclaredByTheExtensionArea) {
    // The first pixel is blue 20, green 40, red 60 at alpha 128. Kept as it is, it reads
    // 0x803C2814. Taken as straight, it is multiplied: 60 x 128 / 255 = 30 (1E), 40 gives 20 (14)
    // and 20 gives 10 (0A), hence 0x801E140A.
    const Bytes plain = Join(Header(2, 2, 1, 32, 8), {20, 40, 60, 128, 0, 0, 0, 0});
    const struct {
        const char* name;
        Bytes tga;
        std::uint32_t first;
    } cases[] = {
        {"no extension area", plain, 0x803C2814u},
        {"premultiplied (4)", Join(plain, Footer(plain.size(), 4)), 0x803C2814u},
        {"straight (3)", Join(plain, Footer(plain.size(), 3)), 0x801E140Au},
    };
    for (const auto& c : cases) {
        cAlphaDIB dib;
        ASSERT_TRUE(Load(c.tga, dib)) << c.name;
        EXPECT_EQ(Px(dib, 0, 0), c.first) << c.name;
        EXPECT_EQ(Px(dib, 1, 0), 0u) << c.name;
        EXPECT_EQ(dib.Alpha(), GradedAlpha) << c.name;
    }
}

TEST(TgaReader, DamagedRowsEmptyTheImageRefusedDataLeavesIt) {
    const struct {
        const char* name;
        Bytes tga;
        tga::Error error;
        bool keepsImage;
    } cases[] = {
        {"packet past the row", Join(Header(10, 2, 2, 24), {0x82, 1, 2, 3, 0x81, 1, 2, 3}),
         tga::Error::RunPastRow, false},
        {"data ends", Join(Header(10, 2, 2, 24), {0x81, 1, 2, 3, 0x81}), tga::Error::Truncated,
         false},
        {"not a TGA", Join(Header(7, 2, 2, 24), Bytes(12)), tga::Error::BadType, true},
    };
    for (const auto& c : cases) {
        cAlphaDIB dib;
        // The image starts out with a 4 x 4 picture, so the test can tell a load that empties it
        // from one that never touched it. Type 7 is refused from the header and leaves the
        // picture; the other two fail once rows are being decoded.
        ASSERT_TRUE(dib.InitializeDIB(4, 4));
        cTGAparser reader;
        EXPECT_FALSE(reader.LoadStream(c.tga, dib, 0, c.tga.size())) << c.name;
        EXPECT_EQ(reader.LastError(), c.error) << c.name;
        EXPECT_EQ(dib.Handle() != nullptr, c.keepsImage) << c.name;
    }
}

namespace {

// Colours come in runs of four pixels and continue from row to row, w / 4 runs further on. In
// colour mode k and k + 256 share red and blue but differ in green (k / 7), so 300 values of k
// give 300 colours. Grey mode uses k itself as the level, so `colours` must not exceed 256.
void FillPattern(cAlphaDIB& dib, int w, int h, int colours, bool grey, bool alpha) {
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int k = (x / 4 + y * (w / 4)) % colours;
            const int r = grey ? k : (k * 37) % 256, g = grey ? k : k / 7,
                      b = grey ? k : 255 - k % 256;
            dib.SetPixel(x, y, r | g << 8 | b << 16, alpha ? (x * 40 + y) % 256 : 255);
        }
    }
}

}  // namespace

TEST(TgaWriter, ChoicesAndRoundTrips) {
    const struct {
        const char* name;
        int width, colours;
        bool grey, alpha;
        // The three flags are, in order: premultiplied, compress, reduce.
        tga_write::Options options;
        std::uint8_t type, depth;
        std::size_t mapEntries;
        int attributes;  // of the extension area; -1: none
    } cases[] = {
        {"opaque", 9, 300, false, false, {}, 2, 24, 0, -1},
        {"reduce, 300 colours", 120, 300, false, false, {false, false, true}, 2, 24, 0, -1},
        {"reduce, 40 colours", 30, 40, false, false, {false, false, true}, 1, 8, 40, -1},
        {"reduce, grey", 80, 200, true, false, {false, false, true}, 3, 8, 0, -1},
        {"reduce, grey, compressed", 30, 3, true, false, {false, true, true}, 11, 8, 0, -1},
        {"compress, 2 wide", 2, 1, false, false, {false, true, false}, 2, 24, 0, -1},
        {"compress gains", 40, 2, false, false, {false, true, false}, 10, 24, 0, -1},
        {"alpha, straight", 9, 300, false, true, {}, 2, 32, 0, 3},
        {"alpha, premultiplied", 9, 300, false, true, {true, false, false}, 2, 32, 0, 4},
        {"alpha, reduce ignored", 9, 4, false, true, {false, false, true}, 2, 32, 0, 3},
        // Straight colours all within their alpha (the fuzzer's find).
        {"alpha, straight, dark", 9, 300, false, true, {}, 2, 32, 0, 3},
    };
    for (const auto& c : cases) {
        cAlphaDIB dib;
        FillPattern(dib, c.width, 12, c.colours, c.grey, c.alpha);
        // This case is picked by its name, so renaming it would drop the special pixels. They get
        // alphas from 128 up and colours below 32. Even the largest straight value, about 31 x 255
        // / 128 = 62, stays within its alpha, so the saved file looks premultiplied and reads back
        // right only if the extension area declares straight alpha.
        if (std::strstr(c.name, "dark") != nullptr) {
            std::uint8_t* px = dib.BitsPointer();
            for (int i = 0; i < c.width * 12; ++i, px += 4) {
                px[3] = static_cast<std::uint8_t>(128 + i % 128);
                for (int k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>(px[k] % 32);
            }
        }
        std::int32_t kind = 0, hint = 0;
        // The alpha kind found here goes to the writer along with the pixels; in the table the
        // opaque pictures come out with 24 bits or less and those with alpha with 32.
        GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(dib), false, kind, hint);
        const tga_write::Picture p{dib.BitsPointer(), static_cast<std::uint32_t>(dib.Width()), 12,
                                   kind};
        Bytes tga;
        tga_write::Layout layout;
        // The time is handed in as a fixed value, so the year stored in the extension area can be
        // checked below.
        ASSERT_EQ(tga_write::EncodeTga(p, c.options, {1, 2, 2024, 3, 4, 5}, tga, &layout),
                  tga_write::Error::None)
            << c.name;
        EXPECT_EQ(tga[2], c.type) << c.name;
        EXPECT_EQ(tga[16], c.depth) << c.name;
        // Comparing the whole descriptor byte also checks that both origin bits are clear: rows
        // are written bottom first, from the left, the order in which the image object holds them.
        EXPECT_EQ(tga[17], c.alpha ? 8 : 0) << c.name;
        EXPECT_EQ(tga[5] | tga[6] << 8, static_cast<int>(c.mapEntries)) << c.name;
        EXPECT_EQ(layout.extensionArea, c.attributes >= 0) << c.name;
        // The footer is the last 26 bytes; its text follows the two 4-byte offsets.
        const std::size_t footer = tga.size() - 26;
        EXPECT_EQ(std::memcmp(tga.data() + footer + 8, "TRUEVISION-XFILE.\0", 18), 0) << c.name;
        // Three of the offset's four bytes are enough, as these files stay far below 16 MB.
        const std::uint32_t extension = tga[footer] | tga[footer + 1] << 8 | tga[footer + 2] << 16;
        if (c.attributes >= 0) {
            // The extension area must end right where the footer begins.
            ASSERT_EQ(extension, footer - 495) << c.name;
            EXPECT_EQ(tga[extension + 494], c.attributes) << c.name;
            EXPECT_EQ(std::memcmp(tga.data() + extension + 426, "Merrow Imaging Suite", 20), 0);
            EXPECT_EQ(tga[extension + 371] | tga[extension + 372] << 8, 2024);
        } else {
            EXPECT_EQ(extension, 0u) << c.name;
        }
        // Every choice reads back to the very same pixels.
        cAlphaDIB back;
        ASSERT_TRUE(Load(tga, back)) << c.name;
        // The comparison is exact, alpha included. For straight alpha the writer must choose a
        // colour that multiplies back to the stored one despite truncation: for 78 at alpha 100,
        // 199 returns 78, but 198 would return 77.
        EXPECT_EQ(std::memcmp(back.BitsPointer(), dib.BitsPointer(), std::size_t(c.width) * 12 * 4),
                  0)
            << c.name;
    }
}

TEST(TgaWriter, MapEntriesAscendAndSavesGoThroughTheImageObject) {
    cAlphaDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(3, 1));
    // SetPixel takes red in the low byte, so 0x0000FF is red and 0x00FF00 is green.
    dib.SetPixel(0, 0, 0x0000FF);
    dib.SetPixel(1, 0, 0x00FF00);
    dib.SetPixel(2, 0, 0x0000FF);
    std::vector<std::uint8_t> tga;
    ASSERT_TRUE(dib.SaveToStream_TGA(tga, false, true));
    ASSERT_EQ(tga[2], 1);
    // Ascending as blue-green-red-alpha values: green (FF00FF00) before red (FFFF0000).
    EXPECT_EQ(Bytes(tga.begin() + 18, tga.begin() + 24), (Bytes{0, 255, 0, 0, 0, 255}));
    // After the 18-byte header and two 3-byte entries the indices start at 24. Red is entry 1
    // although it comes first in the picture, since the map is sorted.
    EXPECT_EQ(Bytes(tga.begin() + 24, tga.begin() + 27), (Bytes{1, 0, 1}));
    cAlphaDIB back;
    // This goes through the general loader, which has to recognise the TGA without a signature at
    // its start.
    ASSERT_TRUE(back.LoadPicture_Stream(tga));
    EXPECT_EQ(back.ImageType(), Tga);
    // An image that was never initialised has no pixels to write, so the save reports failure.
    cAlphaDIB empty;
    EXPECT_FALSE(empty.SaveToStream_TGA(tga));
}

// The header's sides are signed: 32767 is the widest file any reader takes.
TEST(TgaWriter, SidesBeyond32767AreNotWritten) {
    // These are the two sides of the limit: 32768 is 0x8000, which as a signed 16-bit number would
    // be negative. The accepted width is also read back, so writer and reader agree on it.
    for (const std::uint32_t width : {32767u, 32768u}) {
        const std::vector<std::uint8_t> row(std::size_t{width} * 4, 255);
        const tga_write::Picture p{row.data(), width, 1, 0};
        Bytes tga;
        const tga_write::Error e = tga_write::EncodeTga(p, {}, {}, tga);
        if (width == 32768u) {
            EXPECT_EQ(e, tga_write::Error::TooLarge);
            continue;
        }
        ASSERT_EQ(e, tga_write::Error::None);
        cAlphaDIB back;
        ASSERT_TRUE(Load(tga, back));
        EXPECT_EQ(back.Width(), 32767);
    }
}
