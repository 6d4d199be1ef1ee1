// The GIF reader and writer: recognition, the walk to the first image, its
// transparency and colour tables, interlacing, the LZW decoder's rules, the
// writer's palettes, its transparency and layout, and round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <random>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/gif_decode.h"
#include "imaging/codecs/gif_encode.h"
#include "imaging/gif_parser.h"
#include "tests/unit/pictures.h"

namespace {

using pictures::Px;

using Bytes = std::vector<std::uint8_t>;

// Appends low byte first, the order GIF uses for its 16-bit numbers.
void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A GIF put together piece by piece.
struct GifBuilder {
    Bytes b;
    // Writes the 13-byte header and the global table at once, so Control, Comment and Image can
    // follow in any order. The default table gives index 0 red, 1 green, 2 blue and 3 white, which
    // the expected pixels below rely on.
    explicit GifBuilder(const char* signature = "GIF89a", unsigned w = 2, unsigned h = 2,
                        std::vector<std::uint32_t> global = {0xFF0000, 0x00FF00, 0x0000FF,
                                                             0xFFFFFF}) {
        // A shorter signature is padded with spaces to its six bytes.
        const std::string_view text = std::string_view(signature).substr(0, 6);
        b.assign(text.begin(), text.end());
        b.resize(6, ' ');
        Put16(b, w);
        Put16(b, h);
        // 0x80 announces a global table and the low bits hold its size field: four colours give
        // 0x81. An empty list gives 0, and Table then writes nothing.
        b.push_back(global.empty() ? 0 : static_cast<std::uint8_t>(0x80 | Bits(global.size())));
        b.push_back(0);
        b.push_back(0);
        Table(global);
    }
    // The field k stands for 2 << k entries, and the smallest k that fits is taken: 3 or 4 colours
    // give 1, 5 give 2, 256 give 7. More than 256 would not fit the three bits of the field.
    static unsigned Bits(std::size_t n) {  // size field of a table of n entries
        unsigned k = 0;
        while ((2u << k) < n) ++k;
        return k;
    }
    // Fills up with black to the length that the size field announces, so three colours are
    // written as four entries. A shorter table would make the reader take the bytes after it as
    // colours.
    void Table(const std::vector<std::uint32_t>& rgb) {
        if (rgb.empty()) return;
        const std::size_t n = 2u << Bits(rgb.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = i < rgb.size() ? rgb[i] : 0;
            b.push_back(static_cast<std::uint8_t>(c >> 16));
            b.push_back(static_cast<std::uint8_t>(c >> 8));
            b.push_back(static_cast<std::uint8_t>(c));
        }
    }
    // The flag becomes bit 0 of the packed byte, the one that makes the index count as
    // transparent. The block applies to the image written after it.
    GifBuilder& Control(bool transparent, std::uint8_t index) {
        const std::uint8_t gce[] = {0x21, 0xF9, 4,     static_cast<std::uint8_t>(transparent),
                                    0,    0,    index, 0};
        b.insert(b.end(), gce, gce + 8);
        return *this;
    }
    GifBuilder& Comment() {
        const std::uint8_t c[] = {0x21, 0xFE, 3, 'h', 'i', '!', 0, 0};  // and a stray zero byte
        b.insert(b.end(), c, c + 8);
        return *this;
    }
    // Indices are written in the order given: interlaced sets the flag and does not reorder rows,
    // so the caller passes them in data order. The count is not checked against w * h.
    GifBuilder& Image(unsigned w, unsigned h, const Bytes& indices, bool interlaced = false,
                      std::vector<std::uint32_t> local = {}, unsigned left = 0, unsigned top = 0,
                      std::uint8_t codeSize = 2) {
        b.push_back(0x2C);
        Put16(b, left);
        Put16(b, top);
        Put16(b, w);
        Put16(b, h);
        // 0x80 with the size field announces a local table, and 0x40 marks the interlaced row
        // order.
        b.push_back(static_cast<std::uint8_t>((local.empty() ? 0 : 0x80 | Bits(local.size())) |
                                              (interlaced ? 0x40 : 0)));
        Table(local);
        b.push_back(codeSize);
        // The encoder appends the sub-blocks with their terminator, so nothing has to be closed
        // here. The reader tests thus depend on the writer's encoder as well.
        gif_write::EncodeLzw(indices, codeSize, b);
        return *this;
    }
    // Adds the trailer and returns a copy. A second call would add a second trailer.
    Bytes Done() {
        b.push_back(0x3B);
        return b;
    }
};

// Premultiplied 0xAARRGGBB of the pixel at x, y from the top.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

}  // namespace

TEST(GifReader, SignatureIgnoresLetterCaseOnly) {
    // Case is ignored in each letter, but the version has to be 87a or 89a. "GIF8" arrives padded
    // with two spaces.
    const struct {
        const char* signature;
        bool taken;
    } cases[] = {{"GIF89a", true},  {"gif87a", true},  {"GIF89A", true},
                 {"GIF89b", false}, {"GIF88a", false}, {"GIF8", false}};
    for (const auto& c : cases) {
        const Bytes gif = GifBuilder(c.signature).Image(2, 2, {0, 1, 2, 3}).Done();
        cAlphaDIB dib;
        cGIFparser reader;
        EXPECT_EQ(reader.LoadStream(gif, dib, 0, gif.size()), c.taken) << c.signature;
        EXPECT_EQ(dib.Handle() != nullptr, c.taken) << c.signature;
    }
}

TEST(GifReader, FirstImageWithItsTransparencyAndTables) {
    // A transparent index makes the picture BinaryAlpha even if no pixel uses it, and the last
    // control block before the image replaces earlier ones. The size is that of the first image,
    // not of the screen: 1 by 2 on a screen of 8 by 8. Index 3 in a table of two entries gives
    // opaque black.
    const struct {
        const char* name;
        Bytes gif;
        int width, height;
        std::vector<std::uint32_t> pixels;  // top row first
        std::int32_t alpha;
    } cases[] = {
        {"plain",
         GifBuilder().Comment().Image(2, 2, {0, 1, 2, 3}).Done(),
         2,
         2,
         {kRed, kGreen, kBlue, kWhite},
         NoAlpha},
        {"transparent index",
         GifBuilder().Control(true, 1).Image(2, 2, {0, 1, 2, 1}).Done(),
         2,
         2,
         {kRed, 0, kBlue, 0},
         BinaryAlpha},
        {"bit 0 clear",
         GifBuilder().Control(false, 1).Image(2, 2, {0, 1, 2, 1}).Done(),
         2,
         2,
         {kRed, kGreen, kBlue, kGreen},
         NoAlpha},
        {"later control block wins",
         GifBuilder().Control(true, 1).Control(true, 2).Image(2, 2, {0, 1, 2, 1}).Done(),
         2,
         2,
         {kRed, kGreen, 0, kGreen},
         BinaryAlpha},
        {"transparent index nothing uses",
         GifBuilder().Control(true, 9).Image(2, 1, {0, 1}).Done(),
         2,
         1,
         {kRed, kGreen},
         BinaryAlpha},
        {"local table",
         GifBuilder().Image(2, 1, {0, 1}, false, {0x123456, 0xABCDEF}).Done(),
         2,
         1,
         {0xFF123456, 0xFFABCDEF},
         NoAlpha},
        {"first frame at its own size, at 0, 0",
         GifBuilder("GIF89a", 8, 8)
             .Image(1, 2, {3, 2}, false, {}, 5, 5)
             .Image(2, 2, {0, 0, 0, 0})
             .Done(),
         1,
         2,
         {kWhite, kBlue},
         NoAlpha},
        {"index beyond the table",
         GifBuilder("GIF89a", 2, 1, {0xFF0000, 0x00FF00}).Image(2, 1, {1, 3}).Done(),
         2,
         1,
         {kGreen, kBlack},
         NoAlpha},
        {"interlaced",
         GifBuilder("GIF89a", 1, 5).Image(1, 5, {0, 1, 2, 3, 0}, true).Done(),
         1,
         5,
         // data rows 0, 1, 2, 3, 4 are picture rows 0, 4, 2, 1, 3
         {kRed, kWhite, kBlue, kRed, kGreen},
         NoAlpha},
    };
    for (const auto& c : cases) {
        cAlphaDIB dib;
        cGIFparser reader;
        ASSERT_TRUE(reader.LoadStream(c.gif, dib, 0, c.gif.size())) << c.name;
        // LoadStream also returns true for a GIF whose image is damaged, so the handle tells
        // whether the decoding worked.
        ASSERT_NE(dib.Handle(), nullptr) << c.name << ": " << gif::ErrorName(reader.LastError());
        ASSERT_EQ(dib.Width(), c.width) << c.name;
        ASSERT_EQ(dib.Height(), c.height) << c.name;
        EXPECT_EQ(dib.Alpha(), c.alpha) << c.name;
        EXPECT_EQ(dib.ImageType(), Gif) << c.name;
        // Walks the pixels row by row: in a picture 2 wide, i = 3 is x 1, y 1.
        for (int i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(Px(dib, i % c.width, i / c.width), c.pixels[i]) << c.name << " pixel " << i;
    }
}

TEST(GifReader, RefusedDataLeavesTheImageDamagedDataEmptiesIt) {
    // Neither the screen nor the image brings a colour table.
    const Bytes noTable = GifBuilder("GIF89a", 2, 1, {}).Image(2, 1, {0, 1}).Done();
    Bytes noImage = GifBuilder().Done();
    Bytes badCode = GifBuilder().Done();
    // Takes off the trailer, so that a handmade image can follow the header and table.
    badCode.pop_back();
    // Codes start at 3 bits, lowest bits first: 4 clears the table and 7 follows in the next three
    // bits, giving 0x3C. After a clear with code size 2, codes 0 to 3 are colours, 4 is clear and
    // 5 is end, so 7 has no meaning yet.
    const std::uint8_t image[] = {0x2C, 0, 0,   0, 0, 2, 0, 1, 0, 0, 2, 2, 0x04 | (7 << 3),
                                  0,    0, 0x3B};
    badCode.insert(badCode.end(), image, image + sizeof image);  // clear, then code 7 undefined
    const struct {
        const char* name;
        Bytes gif;
        bool taken;
        gif::Error error;
    } cases[] = {
        {"no colour table", noTable, false, gif::Error::NoColorTable},
        {"no image", noImage, false, gif::Error::NoImage},
        {"undefined code", badCode, true, gif::Error::BadCode},
    };
    for (const auto& c : cases) {
        cAlphaDIB dib;
        // The reader starts with a picture in place, which makes "left alone" and "emptied"
        // distinguishable afterwards.
        ASSERT_TRUE(dib.InitializeDIB(3, 3));
        cGIFparser reader;
        EXPECT_EQ(reader.LoadStream(c.gif, dib, 0, c.gif.size()), c.taken) << c.name;
        EXPECT_EQ(reader.LastError(), c.error) << c.name;
        // Damage found after the data was accepted must empty the image, so that the old 3 by 3
        // picture is not mistaken for the result.
        EXPECT_EQ(dib.Handle() != nullptr, !c.taken) << c.name;  // refused: untouched
    }
}

TEST(GifReader, PixelsTheDataDoesNotReachTakeIndexZero) {
    Bytes gif = GifBuilder().Done();
    // Removes the trailer to make room for an image written by hand.
    gif.pop_back();
    // A clear code and one code, index 3 (white); no end code.
    const std::uint8_t image[] = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 1, 0x04 | (3 << 3), 0, 0x3B};
    gif.insert(gif.end(), image, image + sizeof image);
    cAlphaDIB dib;
    cGIFparser reader;
    ASSERT_TRUE(reader.LoadStream(gif, dib, 0, gif.size()));
    ASSERT_NE(dib.Handle(), nullptr);
    // The single data byte holds two 3-bit codes, and the two bits left over cannot form a third.
    // One pixel is therefore decoded and the other three take index 0, red in the default table.
    EXPECT_EQ(Px(dib, 0, 0), kWhite);
    EXPECT_EQ(Px(dib, 1, 0), kRed);
    EXPECT_EQ(Px(dib, 1, 1), kRed);
}

// Sub-blocks of 254 bytes at most, only the last one shorter, one terminator.
void ExpectSubBlocks(const Bytes& blocks) {
    std::size_t pos = 0;
    // at() throws if the terminator is missing, where [] would read past the end.
    while (blocks.at(pos) != 0) {
        const std::size_t n = blocks[pos];
        // The writer keeps to 254, one less than the 255 that a length byte could hold.
        ASSERT_LE(n, 254u);
        pos += 1 + n;
        // Another block follows, so this one has to be full.
        if (blocks.at(pos) != 0) {
            ASSERT_EQ(n, 254u);
        }
    }
    // The terminator must also be the last byte, with nothing written after it.
    EXPECT_EQ(pos + 1, blocks.size());
}

TEST(GifLzw, EncodeThenDecodeGivesTheIndicesBack) {
    // The fixed seed gives the same indices in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Set once some data fills its last sub-block completely, the case where an encoder could add
    // an empty block or leave out the terminator.
    bool boundaryMet = false;
    for (std::uint8_t codeSize : {2, 4, 8}) {
        // The lengths go from a single index to 70000, enough to exhaust the 4096 codes of the LZW
        // table and force it to start again.
        for (std::size_t n : {1, 2, 9, 300, 5000, 70000}) {
            for (bool runs : {false, true}) {
                Bytes indices(n);
                // With runs set, values come from three symbols, which repeat more and build
                // longer strings. Otherwise they spread over all values of the code size.
                for (auto& v : indices)
                    v = static_cast<std::uint8_t>((runs ? random() % 3 : random()) %
                                                  (1u << codeSize));
                Bytes blocks;
                gif_write::EncodeLzw(indices, codeSize, blocks);
                ExpectSubBlocks(blocks);
                Bytes codes;
                // Drops the length bytes and joins the data, as DecodeLzw takes the codes without
                // sub-blocks.
                for (std::size_t pos = 0; blocks[pos] != 0; pos += 1 + blocks[pos])
                    codes.insert(codes.end(), blocks.begin() + pos + 1,
                                 blocks.begin() + pos + 1 + blocks[pos]);
                boundaryMet |= codes.size() % 254 == 0;
                Bytes out(n + 4096);
                std::size_t produced = 0;
                ASSERT_EQ(gif::DecodeLzw(codes, codeSize, out, n, produced), gif::Error::None);
                ASSERT_EQ(produced, n);
                // The buffer was made longer than the n indices asked for; the slack has to go
                // before the comparison.
                out.resize(n);
                EXPECT_EQ(out, indices) << int(codeSize) << " " << n << " " << runs;
            }
        }
    }
    // Data that fills its last sub-block exactly ends with it and the terminator.
    for (std::size_t n = 1; !boundaryMet && n < 50000; n += 7) {
        Bytes indices(n), blocks;
        std::mt19937 fill(static_cast<unsigned>(n));
        for (auto& v : indices) v = static_cast<std::uint8_t>(fill() % 4);
        gif_write::EncodeLzw(indices, 2, blocks);
        // A full block takes 255 bytes with its length byte. After removing the terminator, a
        // total divisible by 255 means that the last block is full as well: 256 and 511 both
        // qualify.
        if (blocks.size() >= 256 && (blocks.size() - 1) % 255 == 0) {
            ExpectSubBlocks(blocks);
            // The last block starts 256 bytes before the end: its length byte, 254 data bytes and
            // the terminator follow from there.
            EXPECT_EQ(blocks[blocks.size() - 256], 254);
            boundaryMet = true;
        }
    }
    // Keeps the test from passing without having met the full last block.
    EXPECT_TRUE(boundaryMet);
}

namespace {

// A picture from straight 0xAARRGGBB values, top row first.
void Fill(cAlphaDIB& dib, int w, int h, const std::vector<std::uint32_t>& argb) {
    // ASSERT works in functions returning void, so a failure here ends Fill but not the test that
    // called it.
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    for (int i = 0; i < w * h; ++i) {
        const std::uint32_t v = argb[i];
        // SetPixel takes red in the low byte, so red and blue change places: 0xFF102030 is passed
        // as colour 0x302010 with alpha 255.
        dib.SetPixel(
            i % w, i / w,
            static_cast<std::int32_t>(((v >> 16) & 255) | (v & 0xFF00) | ((v & 255) << 16)),
            static_cast<std::int32_t>(v >> 24));
    }
    std::int32_t kind = 0, hint = 0;
    // Works out the alpha kind from the pixels just set. It has to be stored in the DIB, because
    // the writer is handed dib.Alpha() along with the pixels.
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(dib), false, kind, hint);
    dib.Alpha(kind);
}

// Multiplying by a large odd constant spreads the entries, so the few hundred used here are all
// different. Entry 0 is black and entry 1 is 0x9E3779. The OR puts the alpha on top.
std::vector<std::uint32_t> Colours(std::size_t n, std::uint32_t alpha = 0xFF000000) {
    std::vector<std::uint32_t> v;
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(alpha | static_cast<std::uint32_t>(i * 2654435761u >> 8));
    return v;
}

}  // namespace

TEST(GifWriter, ThreeColoursMakeAnExactPaletteOfFourEntries) {
    cAlphaDIB dib;
    // The pixels come blue first, the reverse of the table order checked below, so a palette kept
    // in order of appearance would fail.
    Fill(dib, 3, 1, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000});
    std::vector<std::uint8_t> gif;
    bool adaptive = true;
    cGIFparser writer;
    ASSERT_TRUE(writer.SaveAsGIF(dib, L"", gif, adaptive, 128));
    // The flag goes in as a wish and comes back as the outcome: three colours fit exactly, so no
    // adaptive palette was made.
    EXPECT_FALSE(adaptive);
    EXPECT_EQ(gif[10], 0x80 + 1);  // B = 2
    // Ascending by red + 256 green + 65536 blue: red, green, blue, then zero.
    const Bytes table(gif.begin() + 13, gif.begin() + 25);
    EXPECT_EQ(table, (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}));
    EXPECT_EQ(gif[25], 0x2C);  // no graphic control block
    cAlphaDIB back;
    // Reading it back checks that the pixel indices agree with the sorted table, which the table
    // alone does not show.
    ASSERT_TRUE(writer.LoadStream(gif, back, 0, gif.size()));
    EXPECT_EQ(Px(back, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Px(back, 2, 0), 0xFFFF0000u);
}

TEST(GifWriter, PaletteChoiceAndTheTransparentSlot) {
    // Transparency takes one palette entry. 255 colours and the slot fill the 256 exactly; 256
    // colours and the slot would need 257, so the palette can no longer be exact. The fixed
    // palette has 247 colours, or 248 entries with the slot.
    const struct {
        const char* name;
        std::vector<std::uint32_t> pixels;
        bool askAdaptive;
        gif_write::PaletteKind kind;
        std::size_t entries;
        bool transparency;
    } cases[] = {
        {"255 colours and transparency: exact",
         [] {
             auto v = Colours(255);
             v.push_back(0);
             return v;
         }(),
         true, gif_write::PaletteKind::Exact, 256, true},
        {"256 colours and transparency: adaptive, slot 256",
         [] {
             auto v = Colours(256);
             v.push_back(0);
             return v;
         }(),
         true, gif_write::PaletteKind::Adaptive, 256, true},
        {"300 colours, adaptive not asked: fixed", Colours(300), false,
         gif_write::PaletteKind::Fixed, 247, false},
        {"300 colours and transparency, fixed",
         [] {
             auto v = Colours(300);
             v.push_back(0);
             return v;
         }(),
         false, gif_write::PaletteKind::Fixed, 248, true},
        {"all transparent: still a slot", std::vector<std::uint32_t>(4, 0), true,
         gif_write::PaletteKind::Exact, 1, true},
    };
    for (const auto& c : cases) {
        cAlphaDIB dib;
        // One row holds the whole list, so the width is the number of pixels.
        Fill(dib, static_cast<int>(c.pixels.size()), 1, c.pixels);
        // Points at the DIB's own pixels without copying them, so dib must stay alive and
        // unchanged during the encoding.
        const gif_write::Picture p{dib.BitsPointer(), static_cast<std::uint32_t>(dib.Width()), 1,
                                   dib.Alpha()};
        bool adaptive = c.askAdaptive;
        Bytes gif;
        gif_write::Written w;
        ASSERT_EQ(gif_write::EncodeGif(p, adaptive, 128, gif, &w), gif_write::Error::None)
            << c.name;
        EXPECT_EQ(w.palette, c.kind) << c.name;
        EXPECT_EQ(w.entries, c.entries) << c.name;
        EXPECT_EQ(w.transparency, c.transparency) << c.name;
        // After the call the flag means "not exact" rather than "adaptive": the fixed cases pass
        // false and get true back.
        EXPECT_EQ(adaptive, c.kind != gif_write::PaletteKind::Exact) << c.name;
        cAlphaDIB back;
        cGIFparser reader;
        ASSERT_TRUE(reader.LoadStream(gif, back, 0, gif.size())) << c.name;
        ASSERT_NE(back.Handle(), nullptr) << c.name;
        EXPECT_EQ(back.Alpha(), c.transparency ? BinaryAlpha : NoAlpha) << c.name;
        // The lists with transparency end with the transparent pixel, so the last pixel shows
        // whether the slot was used, and used where it belongs.
        EXPECT_EQ(Px(back, back.Width() - 1, 0) == 0, c.pixels.back() == 0) << c.name;
    }
}

TEST(GifWriter, OpaquenessToleranceAndStraightColours) {
    cAlphaDIB dib;
    // (200, 100, 50) at alpha 100 and at alpha 200, and an opaque pixel.
    Fill(dib, 3, 1, {0x64C86432, 0xC8C86432, 0xFF102030});
    // Pixel 1 starts at byte 4 and red is its third byte. This is the premultiplied value, which
    // the colour in the GIF has to lead back to.
    const std::uint8_t stored = dib.BitsPointer()[4 + 2];  // red of the alpha-200 pixel
    std::vector<std::uint8_t> gif;
    bool adaptive = true;
    cGIFparser writer;
    ASSERT_TRUE(writer.SaveAsGIF(dib, L"", gif, adaptive, 128));
    cAlphaDIB back;
    ASSERT_TRUE(writer.LoadStream(gif, back, 0, gif.size()));
    EXPECT_EQ(Px(back, 0, 0), 0u);  // below the tolerance
    // Straight, rounded up: premultiplying it again gives the stored value.
    const std::uint32_t opaque = Px(back, 1, 0);
    EXPECT_EQ(opaque >> 24, 255u);
    // Rounding up matters here. If 156 is stored at alpha 200, the straight value is 198.9; 199 *
    // 200 / 255 gives 156 again, while 198 would give 155.
    EXPECT_EQ(((opaque >> 16) & 255) * 200 / 255, stored);
    EXPECT_EQ(Px(back, 2, 0), 0xFF102030u);
}

TEST(GifWriter, FixedPaletteAndNearestEntry) {
    std::vector<std::int32_t> fixed;
    // The first 216 entries are a cube of six levels in steps of 51, at index 36 * red + 6 * green
    // + blue. The other 31 are greys in steps of 8, from 8 to 248.
    gif_write::FixedPalette(false, fixed);
    ASSERT_EQ(fixed.size(), 247u);
    EXPECT_EQ(fixed[0], 0);
    EXPECT_EQ(fixed[1], 51 << 16);  // blue changes fastest
    EXPECT_EQ(fixed[36], 51);       // red slowest
    EXPECT_EQ(fixed[215], 0xFFFFFF);
    EXPECT_EQ(fixed[216], 0x080808);
    EXPECT_EQ(fixed[246], 0xF8F8F8);
    // Squared distance, the first entry on ties.
    const std::vector<std::int32_t> pal = {0x000010, 0x000030, 0x000020};
    // 0x28 is 8 away from both 0x30 and 0x20; the entry that comes first in the palette wins, not
    // the smaller value.
    EXPECT_EQ(gif_write::NearestIndex(pal, 3, 0x000028), 1u);
    EXPECT_EQ(gif_write::NearestIndex(pal, 3, 0x000018), 0u);
    // The count of 2 hides the third entry, which would match exactly. The other two are both 16
    // away, so the first is taken.
    EXPECT_EQ(gif_write::NearestIndex(pal, 2, 0x000020), 0u);
}

TEST(GifWriter, AdaptivePaletteStaysCloseToThePhotograph) {
    const int w = 64, h = 48;
    std::vector<std::uint32_t> px;
    // The channels reach at most 252, 235 and 220, so none spills into its neighbour. All 3072
    // pixels differ in red or green, far too many colours for an exact palette.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(0xFF000000u | (x * 4) << 16 | (y * 5) << 8 | ((x + y) * 2));
    cAlphaDIB dib;
    Fill(dib, w, h, px);
    std::vector<std::uint8_t> gif;
    bool adaptive = true;
    cGIFparser writer;
    ASSERT_TRUE(writer.SaveAsGIF(dib, L"", gif, adaptive, 128));
    EXPECT_TRUE(adaptive);
    cAlphaDIB back;
    ASSERT_TRUE(writer.LoadStream(gif, back, 0, gif.size()));
    int worst = 0;
    for (int i = 0; i < w * h; ++i) {
        const std::uint32_t a = Px(back, i % w, i / w), b = px[i];
        // The shifts 0, 8 and 16 cover blue, green and red; alpha is left out. The largest
        // difference in any single channel is what counts, not an average.
        for (int s = 0; s < 24; s += 8)
            worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    }
    EXPECT_LE(worst, 24);
}

TEST(GifWriter, SavesThroughTheImageObject) {
    cAlphaDIB dib;
    Fill(dib, 2, 2, {0xFF0000FF, 0, 0xFF00FF00, 0xFF0000FF});
    std::vector<std::uint8_t> gif;
    // Goes through the image object's own methods instead of cGIFparser, for saving and for
    // loading.
    ASSERT_TRUE(dib.SaveToStream_GIF(gif));
    cAlphaDIB back;
    ASSERT_TRUE(back.LoadPicture_Stream(gif, 32, 32, 0, 0, true));
    EXPECT_EQ(back.ImageType(), Gif);
    EXPECT_EQ(back.Alpha(), BinaryAlpha);
    // The 16 bytes are 2 * 2 pixels of 4 bytes. An exact match is possible because two colours and
    // a transparent slot fit an exact palette.
    EXPECT_EQ(std::memcmp(back.BitsPointer(), dib.BitsPointer(), 16), 0);
    cAlphaDIB empty;
    // An image object without a picture has to refuse to save.
    EXPECT_FALSE(empty.SaveToStream_GIF(gif));
}
