// PngSuite and bmpsuite (when the corpus is beside the repository): every
// valid PngSuite file decodes to the pixels that the reduction rules give
// from libpng's decoding; every x* file is refused without a crash. Every
// bmpsuite g/ file decodes to its reference picture (decoded by libpng); the
// b/ and q/ files are refused or decoded without a crash.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "imaging/alpha_dib.h"
#include "imaging/bmp_parser.h"
#include "imaging/png_parser.h"
#include "tests/unit/codecs/test_paths.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector and no error, because the iterator over a
// closed stream is already at its end. The caller's parser or decoder is then what fails.
Bytes ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The common form that the parser's output and the libpng decodings are brought to before they are
// compared. Pixel (x, y) is px[y * width + x].
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;  // premultiplied 0xAARRGGBB, top row first
};

// Turns the DIB's bottom-up rows into top-down order. In a picture 2 wide and 3 high, pixel (1, 0)
// is read from byte (2 * 2 + 1) * 4 = 20, since rows follow each other without padding.
Picture FromDib(const cAlphaDIB& dib) {
    Picture p{dib.Width(), dib.Height(), {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v;
            // Copying four bytes avoids reading the buffer through a pointer of another type. On a
            // little-endian machine the bytes blue, green, red, alpha become 0xAARRGGBB.
            std::memcpy(
                &v,
                dib.BitsPointer() + (static_cast<std::size_t>(p.height - 1 - y) * p.width + x) * 4,
                4);
            p.px.push_back(v);
        }
    }
    return p;
}

// The division truncates: 200 at alpha 100 gives 20000 / 255 = 78. Alpha 0 gives 0 whatever the
// colour, so two transparent pixels compare equal even if the files hold different colours under
// them.
std::uint32_t Premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    if (a == 0) return 0;
    if (a != 255) r = r * a / 255, g = g * a / 255, b = b * a / 255;
    return b | (g << 8) | (r << 16) | (a << 24);
}

// libpng's decoding of the raw samples (unpacked, de-interlaced, 16 bits
// kept), then the reader's reduction rules: high bytes, tRNS keys compared
// as the reader compares them, premultiplied with truncation.
bool OracleDecode(const fs::path& path, Picture& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // With no handlers passed in, libpng's own error handler runs, and it jumps back to the setjmp
    // below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<Bytes> rows;
    // The first pass returns 0 and goes on. A libpng error in any later call lands here with
    // another value, frees both structures and the file, and becomes a plain false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // The depth must be taken before png_read_update_info, which reports unpacked samples as 8
    // bits. The grey scaling below needs the file's own depth.
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    // Puts each sample in a byte of its own without scaling it: a 4-bit 15 stays 15.
    if (depth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    // Makes png_get_rowbytes count the unpacked samples. Without it a 1-bit row of 32 pixels would
    // get 4 bytes where 32 are written.
    png_read_update_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    rows.assign(h, Bytes(png_get_rowbytes(png, info)));
    // These point into the vectors in rows, so rows must not be resized until the image is read.
    std::vector<png_bytep> ptrs;
    for (auto& r : rows) ptrs.push_back(r.data());
    png_read_image(png, ptrs.data());
    png_colorp palette = nullptr;
    int paletteCount = 0;
    // The palette, and the transparency data fetched next, belong to libpng's structures. They are
    // valid until the destroy call after the pixel loop.
    png_get_PLTE(png, info, &palette, &paletteCount);
    png_bytep trans = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    const bool hasTrns = png_get_tRNS(png, info, &trans, &transCount, &transColor) != 0;

    out = {w, h, {}};
    // Bytes per sample. PNG stores 16-bit samples high byte first, so an index that is a multiple
    // of this lands on the high byte.
    const int wide = depth == 16 ? 2 : 1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = rows[y].data();
        for (int x = 0; x < w; ++x) {
            std::uint32_t r, g, b, a = 255;
            switch (type) {
                case PNG_COLOR_TYPE_GRAY: {
                    const std::uint32_t v = s[x * wide];
                    const std::uint32_t low = depth == 16 ? s[x * 2 + 1] : v;
                    // Stretches a small sample to the full range: at depth 2, sample 2 becomes 2 *
                    // 255 / 3 = 170. At depth 8 the formula changes nothing.
                    r = g = b = depth == 16 ? v : v * 255 / ((1u << depth) - 1);
                    // The key is the tRNS sample's low byte (16-bit: its high byte).
                    if (hasTrns && depth < 16 && low == (transColor->gray & 255)) a = 0;
                    // Samples that differ in the low byte alone share one key: with the key
                    // 0x1280, both 0x1234 and 0x12FF turn transparent.
                    if (hasTrns && depth == 16 && v == (transColor->gray >> 8)) a = 0;
                    break;
                }
                case PNG_COLOR_TYPE_RGB:
                    r = s[x * 3 * wide];
                    g = s[x * 3 * wide + wide];
                    b = s[x * 3 * wide + 2 * wide];
                    if (hasTrns) {
                        const int shift = depth == 16 ? 8 : 0;
                        // All three channels have to match for the pixel to vanish. For 16-bit
                        // files the high bytes are compared, as with grey.
                        if (r == ((transColor->red >> shift) & 255) &&
                            g == ((transColor->green >> shift) & 255) &&
                            b == ((transColor->blue >> shift) & 255)) {
                            a = 0;
                        }
                    }
                    break;
                case PNG_COLOR_TYPE_PALETTE: {
                    const int i = s[x];
                    r = palette[i].red, g = palette[i].green, b = palette[i].blue;
                    // The transparency table may be shorter than the palette; entries past its end
                    // stay opaque.
                    if (hasTrns && i < transCount) a = trans[i];
                    break;
                }
                case PNG_COLOR_TYPE_GRAY_ALPHA:
                    r = g = b = s[x * 2 * wide];
                    a = s[x * 2 * wide + wide];
                    break;
                default:
                    r = s[x * 4 * wide];
                    g = s[x * 4 * wide + wide];
                    b = s[x * 4 * wide + 2 * wide];
                    a = s[x * 4 * wide + 3 * wide];
                    break;
            }
            out.px.push_back(Premultiply(r, g, b, a));
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

// A reference PNG as straight RGBA through libpng's simplified API, premultiplied.
bool ReferencePicture(const fs::path& path, Picture& out) {
    // libpng wants the structure zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must stand between the two calls: the first one fills in the file's own format, and the
    // buffer size below is computed from the format set here. A picture without alpha gets 255.
    image.format = PNG_FORMAT_RGBA;
    Bytes buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return false;
    out = {static_cast<int>(image.width), static_cast<int>(image.height), {}};
    for (std::size_t i = 0; i < buf.size(); i += 4)
        out.px.push_back(Premultiply(buf[i], buf[i + 1], buf[i + 2], buf[i + 3]));
    return true;
}

// Takes the extension with its dot and compares it exactly, letter case included. A missing
// directory gives an empty list, which lets the callers skip when there is no corpus.
std::vector<fs::path> Files(const std::string& sub, const char* ext) {
    std::vector<fs::path> out;
    const fs::path dir = testpaths::Corpus(sub);
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ext) out.push_back(e.path());
    }
    // Directory order is unspecified; sorting makes the first reported failure the same on each
    // machine.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(PngSuite, EveryValidFileMatchesTheOracle) {
    const auto files = Files("pngsuite", ".png");
    if (files.empty()) GTEST_SKIP() << "no PngSuite beside the repository";
    int checked = 0;
    for (const fs::path& p : files) {
        if (p.filename().string()[0] == 'x') continue;
        const Bytes bytes = ReadFile(p);
        // Each file is decoded through both lookups, and both must give the oracle's pixels.
        for (auto zlib : {cPNGparser::ZlibLookup::Search, cPNGparser::ZlibLookup::None}) {
            cAlphaDIB dib;
            cPNGparser parser(zlib);
            ASSERT_TRUE(parser.LoadStream(bytes, dib, 0, bytes.size(), 0)) << p;
            // A true result does not prove that there is a picture, so the handle is checked as
            // well.
            ASSERT_NE(dib.Handle(), nullptr) << p << ": " << png::ErrorName(parser.LastError());
            Picture want;
            ASSERT_TRUE(OracleDecode(p, want)) << p;
            const Picture got = FromDib(dib);
            // Equal sizes are asserted first, so that the index in the loop below is valid for
            // both pixel lists.
            ASSERT_EQ(got.width, want.width) << p;
            ASSERT_EQ(got.height, want.height) << p;
            for (std::size_t i = 0; i < got.px.size(); ++i) {
                ASSERT_EQ(got.px[i], want.px[i]) << p << " pixel " << i;
            }
        }
        ++checked;
    }
    // Counts files, not decodings, and fails if the corpus is incomplete or of another size.
    EXPECT_EQ(checked, 161);
}

TEST(PngSuite, EveryXFileIsRefused) {
    const auto files = Files("pngsuite", ".png");
    if (files.empty()) GTEST_SKIP() << "no PngSuite beside the repository";
    for (const fs::path& p : files) {
        if (p.filename().string()[0] != 'x') continue;
        const Bytes bytes = ReadFile(p);
        cAlphaDIB dib;
        cPNGparser parser;
        // The result is ignored on purpose: refusal is judged by the missing picture.
        parser.LoadStream(bytes, dib, 0, bytes.size(), 0);
        EXPECT_EQ(dib.Handle(), nullptr) << p;
        cPNGparser noZlib(cPNGparser::ZlibLookup::None);
        noZlib.LoadStream(bytes, dib, 0, bytes.size(), 0);  // must simply not crash
    }
}

TEST(BmpSuite, GoodFilesMatchTheirReferences) {
    const auto files = Files("bmpsuite/g", ".bmp");
    if (files.empty()) GTEST_SKIP() << "no bmpsuite beside the repository";
    // g/ files whose reference picture has another name.
    const std::map<std::string, std::vector<std::string>> refs = {
        {"pal1wb", {"pal1"}},
        {"pal4rle", {"pal4"}},
        {"pal8-0", {"pal8"}},
        {"pal8rle", {"pal8"}},
        {"pal8topdown", {"pal8"}},
        {"pal8os2", {"pal8"}},
        {"pal8v4", {"pal8"}},
        {"pal8v5", {"pal8"}},
        {"pal8nonsquare", {"pal8nonsquare-e", "pal8nonsquare-v"}},
        {"rgb16bfdef", {"rgb16"}},
        {"rgb16-565pal", {"rgb16-565"}},
        {"rgb24pal", {"rgb24"}},
        {"rgb32", {"rgb24"}},
        {"rgb32bf", {"rgb24"}},
        {"rgb32bfdef", {"rgb24"}}};
    for (const fs::path& p : files) {
        const std::string stem = p.stem().string();
        const Bytes bytes = ReadFile(p);
        cAlphaDIB dib;
        cBMPparser parser;
        ASSERT_TRUE(parser.LoadStream(bytes, dib, 0, bytes.size())) << p;
        // Holds for the 32-bit files too. With an opaque reference, the pixel comparison further
        // down also needs 255 in each fourth byte.
        EXPECT_EQ(dib.Alpha(), NoAlpha) << p;
        const Picture got = FromDib(dib);
        const auto it = refs.find(stem);
        // A file that is not in the table is compared with the reference of its own name.
        const std::vector<std::string> names =
            it != refs.end() ? it->second : std::vector<std::string>{stem};
        bool matched = false;
        for (const std::string& name : names) {
            Picture want;
            ASSERT_TRUE(ReferencePicture(testpaths::Corpus("bmpsuite/ref/" + name + ".png"), want))
                << name;
            // A file may have references of different sizes, such as the two for pal8nonsquare;
            // those of another size are passed over.
            if (want.width != got.width || want.height != got.height) continue;
            EXPECT_EQ(got.px, want.px) << p << " against " << name;
            // Records that the size agreed. Differing pixels have been reported by the line above.
            matched = true;
        }
        EXPECT_TRUE(matched) << p << ": no reference of its size";
    }
}

TEST(BmpSuite, BadAndQuestionableFilesDoNotCrash) {
    // Without the corpus these lists are empty and the test passes without being marked as
    // skipped.
    for (const char* sub : {"bmpsuite/b", "bmpsuite/q", "bmpsuite/x"}) {
        for (const fs::path& p : Files(sub, ".bmp")) {
            const Bytes bytes = ReadFile(p);
            cAlphaDIB dib;
            cBMPparser parser;
            const bool ok = parser.LoadStream(bytes, dib, 0, bytes.size());
            // Either outcome is accepted, but the result and the picture must agree: true exactly
            // when there is a handle.
            EXPECT_EQ(ok, dib.Handle() != nullptr) << p;
        }
    }
}
