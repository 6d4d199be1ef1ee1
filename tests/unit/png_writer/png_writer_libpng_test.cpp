// Every file the PNG writer makes, read back by libpng: pixel-exact against
// the picture's colours made straight (component x 255 \ alpha), for every
// colour-type case and every filter strategy.
#include <png.h>

#include <gtest/gtest.h>

#include <string>

#include "imaging/alpha_dib.h"
#include "imaging/png_writer.h"
#include "tests/unit/png_writer/png_test_cases.h"

namespace {

using namespace png_test;

// The PNG as straight 8-bit red-green-blue-alpha; empty when libpng refuses it.
Bytes LibpngRgba(const Bytes& png, int& width, int& height) {
    png_image image{};
    // The simplified libpng reader checks this version before it parses anything, and the rest of
    // the struct has to be zero at this point, which the empty braces above see to.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    // The format is chosen after the header is parsed and before the size is taken. It makes
    // libpng turn grey, palette and colour-keyed files into four bytes a pixel, and PNG_IMAGE_SIZE
    // depends on it.
    image.format = PNG_FORMAT_RGBA;
    Bytes out(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows, top row first. That is the order of Pixels, so the
    // result can be compared index by index with ExpectedRgba.
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    // The sizes are set on success alone. After a refusal they keep the caller's values, and the
    // empty result is what tells the caller.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return out;
}

// Stores the picture in an image object, writes it to memory and lets libpng decode it. A failing
// ASSERT leaves just this helper, so the calling loops still go on to the next picture or
// strategy; `what` names the combination in the message.
void ExpectReadsBack(const Pixels& p, std::int32_t alphaKind, std::int32_t strategy,
                     const std::string& what) {
    cAlphaDIB image;
    ASSERT_TRUE(Fill(image, p, alphaKind));
    cPNGwriter writer;
    // Strategy 0 leaves the property unset, so this round covers a writer whose options were never
    // touched.
    if (strategy != 0) {
        ASSERT_TRUE(writer.SetPngProperty(kPngFilterStrategy, strategy));
    }
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(writer.WritePng(image, {}, png)) << what;
    int w = 0, h = 0;
    Bytes got = LibpngRgba(png, w, h);
    ASSERT_FALSE(got.empty()) << what;
    EXPECT_EQ(w, p.width);
    EXPECT_EQ(h, p.height);
    // A picture without an alpha kind must decode as opaque whatever its alpha bytes hold.
    Bytes want = ExpectedRgba(p, alphaKind == NoAlpha);
    // Both sides are blanked because a colour key leaves a visible colour under alpha 0. A clear
    // pixel stored as key 7, 7, 7 decodes to 7, 7, 7, 0, while ExpectedRgba says 0, 0, 0, 0.
    BlankClear(got);
    BlankClear(want);
    if (got != want) {
        // Only the first differing pixel is reported, as one wrong filter can spoil all that
        // follows. The number counts row by row from the top left: in a picture 257 wide, pixel
        // 300 is x 43 in row 1.
        for (std::size_t i = 0; i < want.size(); i += 4) {
            if (!std::equal(want.begin() + i, want.begin() + i + 4, got.begin() + i)) {
                ADD_FAILURE() << what << ": first difference at pixel " << i / 4 << " want "
                              << int(want[i]) << "," << int(want[i + 1]) << "," << int(want[i + 2])
                              << "," << int(want[i + 3]) << " got " << int(got[i]) << ","
                              << int(got[i + 1]) << "," << int(got[i + 2]) << ","
                              << int(got[i + 3]);
                break;
            }
        }
    }
}

TEST(PngWriterLibpng, EveryColourCaseWithEveryStrategy) {
    for (const ColourCase& c : ColourCases()) {
        const Pixels p = c.make();
        // 0 is the unset property, 1 to 5 force one filter type for all rows, and 6 chooses a
        // filter row by row.
        for (std::int32_t strategy = 0; strategy <= 6; ++strategy) {
            ExpectReadsBack(p, c.alphaKind, strategy,
                            std::string(c.name) + " / strategy " + std::to_string(strategy));
        }
    }
}

// Pictures large and irregular enough for every filter's neighbours,
// row lengths that are no multiple of 4, and each colour type.
struct Sample {
    const char* name;
    Pixels pixels;
    std::int32_t alphaKind;
};

// The order of the entries matters: TextsTimeAndBackgroundAreReadable takes entry 4, the graded
// palette, and relies on its 16 colours. New samples belong at the end.
std::vector<Sample> Samples() {
    // The fixed seed gives the same pictures on each run. The pictures share this one sequence, so
    // a new sample that draws numbers changes the content of those after it that draw too.
    std::uint32_t seed = 12345;
    auto rnd = [&seed] {
        // Unsigned arithmetic wraps modulo 2 to the 32nd here, which the generator needs; a signed
        // seed would overflow with undefined behaviour.
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken, giving 0 to 255, since the lowest bits of such a generator
        // repeat after very few steps.
        return static_cast<int>(seed >> 16 & 0xFF);
    };
    std::vector<Sample> s;
    s.push_back({"photo RGB 257x33",
                 MakePixels(257, 33,
                            [&](int x, int y) {
                                // The random green keeps neighbouring pixels irregular while red
                                // and blue run in slopes. At 257 pixels of three bytes a row has
                                // 771 bytes.
                                return Opaque((x * 3 + y) % 256, (rnd() + x) % 256,
                                              (y * 7 + x / 3) % 256);
                            }),
                 NoAlpha});
    s.push_back({"RGBA graded 131x29",
                 MakePixels(131, 29,
                            [&](int x, int y) {
                                const int a = (x * 2 + y * 5) % 256;
                                // Each component is scaled by alpha, so none exceeds it; the
                                // writer refuses a colour above its alpha. A random 200 under
                                // alpha 128 becomes 200 * 128 / 255 = 100.
                                const int r = rnd() * a / 255, g = x * a / 255, b = y * a / 255;
                                return Bgra{
                                    static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                    static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(a)};
                            }),
                 GradedAlpha});
    s.push_back({"binary RGB with key 77x41",
                 MakePixels(77, 41,
                            [&](int x, int y) {
                                // Column 0 and row 0 are wholly clear, as x * y is 0 there. The `|
                                // 1` keeps the blue of visible pixels odd, so no visible pixel is
                                // black.
                                return (x * y) % 9 == 0 ? kClear : Opaque(rnd(), rnd(), rnd() | 1);
                            }),
                 BinaryAlpha});
    s.push_back({"palette 256 with clear 203x17",
                 MakePixels(203, 17,
                            [&](int x, int y) {
                                // Row 0 reaches 203 of the 256 values and the next rows bring the
                                // rest. Value 0 is the clear pixel, the other 255 are distinct
                                // opaque colours, so the palette is filled to its limit of 256.
                                const int i = (x * 5 + y * 31) % 256;
                                return i == 0 ? kClear : Opaque(i, 255 - i, i / 2);
                            }),
                 BinaryAlpha});
    s.push_back({"palette graded 99x7",
                 MakePixels(99, 7,
                            [&](int x, int) {
                                // Alpha steps through 255, 239 and so on down to 15, which makes
                                // 16 entries with only the first opaque. Red equals alpha, green
                                // and blue are a half and a third of it, so no component lies
                                // above its alpha.
                                const int a = 255 - (x % 16) * 16;
                                return Bgra{static_cast<std::uint8_t>(a / 3),
                                            static_cast<std::uint8_t>(a / 2),
                                            static_cast<std::uint8_t>(a),
                                            static_cast<std::uint8_t>(a)};
                            }),
                 GradedAlpha});
    s.push_back({"grey ramp 255 levels 255x3",
                 MakePixels(255, 3, [](int x, int) { return Grey(x); }), NoAlpha});
    // The diagonal is clear and the visible levels stay below 200, so grey levels remain free to
    // serve as the key.
    s.push_back(
        {"grey with key 64x64",
         MakePixels(64, 64, [](int x, int y) { return x == y ? kClear : Grey((x * 4 + y) % 200); }),
         BinaryAlpha});
    return s;
}

TEST(PngWriterLibpng, LargerPicturesWithEveryStrategy) {
    for (const Sample& s : Samples()) {
        for (std::int32_t strategy = 0; strategy <= 6; ++strategy) {
            ExpectReadsBack(s.pixels, s.alphaKind, strategy,
                            std::string(s.name) + " / strategy " + std::to_string(strategy));
        }
    }
}

// Uses libpng's full reading interface, because the simplified one in LibpngRgba hands back pixels
// but no texts, time or palette index.
TEST(PngWriterLibpng, TextsTimeAndBackgroundAreReadable) {
    cAlphaDIB image;
    ASSERT_TRUE(Fill(image, Samples()[4].pixels, GradedAlpha));  // 16 palette entries
    ASSERT_TRUE(image.PngPropertySet(kPngTitle, std::wstring(L"A title")));
    // 3000 characters are past the length up to which a custom text goes uncompressed, so libpng
    // has to inflate this one.
    ASSERT_TRUE(image.PngPropertySet(kPngCustomText, std::wstring(3000, L'q'), L"Long notes"));
    ASSERT_TRUE(image.PngPropertySet(kPngComment, std::wstring(L"line\r\nbreak")));
    ASSERT_TRUE(image.PngPropertySet(kPngLastModified, std::wstring(L"2010-06-11 20:30:00")));
    // The value is laid out as 0x00BBGGRR, so red is 0x56 or 86. The picture's reds are 255, 239,
    // 223 and so on in steps of 16, never 86, so the colour must be appended to the palette.
    ASSERT_TRUE(image.PngPropertySet(kPngBackground, 0x123456));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(image.SaveToStream_PNG(bytes));

    // Without handlers of its own, libpng prints an error and jumps to the setjmp point below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    struct Source {
        const std::vector<std::uint8_t>* bytes;
        std::size_t pos;
    } source{&bytes, 0};
    // A lambda without captures converts to the plain function pointer libpng wants; the read
    // position therefore travels through the io pointer, which is `source`.
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        // png_error does not return, so the copy below never runs past the buffer. `pos` grows
        // only by amounts checked here, which keeps the subtraction from wrapping.
        if (n > s->bytes->size() - s->pos) png_error(p, "short");
        std::memcpy(out, s->bytes->data() + s->pos, n);
        s->pos += n;
    });
    // Returns 0 when first called and non-zero when libpng jumps back from an error. It has to
    // stand before png_read_png, and objects with destructors must not be created between the two,
    // since the jump would skip them; that is why `texts` comes later.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &end);
        FAIL() << "libpng refused the file";
    }
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);  // to IEND, all into `info`

    std::vector<std::pair<std::string, std::string>> texts;
    png_textp t = nullptr;
    int n = 0;
    png_get_text(png, info, &t, &n);
    // The texts, the time and the background belong to the libpng structs, so all are copied out
    // before png_destroy_read_struct frees them.
    for (int k = 0; k < n; ++k)
        texts.emplace_back(t[k].key, std::string(t[k].text, t[k].text_length));
    png_timep stamp = nullptr;
    const bool haveTime = png_get_tIME(png, info, &stamp) != 0;
    const png_time when = haveTime ? *stamp : png_time{};
    png_color_16p background = nullptr;
    const bool haveBackground = png_get_bKGD(png, info, &background) != 0;
    // For a palette picture bKGD holds an index, not a colour; -1 marks a missing chunk.
    const int paletteIndex = haveBackground ? background->index : -1;
    png_destroy_read_struct(&png, &info, &end);

    // The texts come in file order, not in the order they were set: the title lies before the
    // image data, and the comment precedes the custom text although it was set after it.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], (std::pair<std::string, std::string>{"Title", "A title"}));
    EXPECT_EQ(texts[1], (std::pair<std::string, std::string>{"Comment", "line\nbreak"}));
    EXPECT_EQ(texts[2].first, "Long notes");
    EXPECT_EQ(texts[2].second, std::string(3000, 'q'));
    ASSERT_TRUE(haveTime);
    EXPECT_EQ(when.year, 2010);
    EXPECT_EQ(when.month, 6);
    EXPECT_EQ(when.day, 11);
    EXPECT_EQ(when.hour, 20);
    EXPECT_EQ(when.minute, 30);
    EXPECT_EQ(when.second, 0);
    ASSERT_TRUE(haveBackground);
    EXPECT_EQ(paletteIndex, 16) << "appended after the picture's 16 colours";
}

}  // namespace
