// The GIF, TGA and ICO corpora (when they lie beside the repository): every
// file is decoded by our reader and by an independent one (giflib for GIF,
// stb_image for TGA) or compared with its reference picture (TGA and ICO).
// Files on which the two sides part are listed below, each with the rule of
// ours that makes the difference; every other file must match pixel for
// pixel, or be refused by both. Damaged files must simply not crash (the
// sanitizer build checks their reads). The GIF and TGA writers' files are
// read back by the same independent readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "imaging/gif_parser.h"
#include "imaging/ico_parser.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/tga_parser.h"
#include "tests/unit/codecs/secondary_oracles.h"
#include "tests/unit/codecs/test_paths.h"

namespace fs = std::filesystem;
using oracle::Bytes;
using oracle::Picture;

namespace {

enum class Outcome {
    Match,       // both decode, same pixels (or both refuse)
    OursOnly,    // the oracle refuses, ours decodes
    OracleOnly,  // ours gives no picture, the oracle decodes
    Differs,     // both decode, pixels or size differ
};

const char* Name(Outcome o) {
    switch (o) {
        case Outcome::Match:
            return "match";
        case Outcome::OursOnly:
            return "ours only";
        case Outcome::OracleOnly:
            return "oracle only";
        case Outcome::Differs:
            return "differs";
    }
    return "?";
}

Outcome Compare(bool ours, const Picture& got, bool theirs, const Picture& want) {
    if (ours && theirs) {
        if (got == want) return Outcome::Match;
        // The first difference, to tell a rule from a fault.
        if (got.width != want.width || got.height != want.height) {
            std::printf("  size %dx%d, oracle %dx%d\n", got.width, got.height, want.width,
                        want.height);
        } else {
            for (std::size_t i = 0; i < got.px.size(); ++i) {
                if (got.px[i] != want.px[i]) {
                    std::printf("  pixel %zu: %08x, oracle %08x\n", i, got.px[i], want.px[i]);
                    break;
                }
            }
        }
        return Outcome::Differs;
    }
    if (ours) return Outcome::OursOnly;
    if (theirs) return Outcome::OracleOnly;
    return Outcome::Match;
}

std::vector<fs::path> Files(const std::string& sub, std::initializer_list<const char*> exts) {
    std::vector<fs::path> out;
    const fs::path dir = testpaths::Corpus(sub);
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        for (const char* ext : exts)
            if (e.path().extension() == ext) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs `decode` over the files and checks each outcome against `expected`
// (files not named there must match).
template <class Decode>
void CheckCorpus(const std::vector<fs::path>& files, const std::map<std::string, Outcome>& expected,
                 Decode decode) {
    std::map<std::string, Outcome> seen;
    for (const fs::path& p : files) {
        const std::string name = p.filename().string();
        const Outcome o = decode(p);
        seen[name] = o;
        const auto it = expected.find(name);
        const Outcome want = it != expected.end() ? it->second : Outcome::Match;
        EXPECT_EQ(Name(o), std::string(Name(want))) << p;
    }
    for (const auto& [name, o] : expected)
        EXPECT_TRUE(seen.count(name)) << name << " not in corpus";
}

}  // namespace

// giflib reads the first image's indices; the reader's own rules give the
// differences named here.
TEST(GifCorpus, FirstImageAsGiflibDecodesIt) {
    const auto files = Files("gif", {".gif"});
    if (files.empty()) GTEST_SKIP() << "no GIF corpus beside the repository";
    const std::map<std::string, Outcome> expected = {
        // An LZW minimum code size of 11: the reader takes sizes up to 11
        // (codes of 12 bits still fit), giflib stops at 8.
        {"max-codes.gif", Outcome::OursOnly},
    };
    CheckCorpus(files, expected, [](const fs::path& p) {
        const Bytes bytes = oracle::ReadFile(p);
        cAlphaDIB dib;
        cGIFparser reader;
        reader.LoadStream(bytes, dib, 0, bytes.size());
        const bool ours = dib.Handle() != nullptr;
        Picture want;
        const bool theirs = oracle::Giflib(bytes, want);
        return Compare(ours, ours ? oracle::FromDib(dib) : Picture{}, theirs, want);
    });
}

// stb_image as the oracle; every file with a reference picture must also
// match it (where the reader's rules allow).
TEST(TgaCorpus, AsStbImageDecodesIt) {
    const auto files = Files("tga", {".tga"});
    if (files.empty()) GTEST_SKIP() << "no TGA corpus beside the repository";
    const std::map<std::string, Outcome> expected = {
        // 18 bytes or fewer, or pixel data cut short: refused (stb_image
        // fills in zeros).
        {"androstanRezeptor.tga", Outcome::OracleOnly},
        {"overfull-image.tga", Outcome::OracleOnly},
        // 15- and 16-bit colours expand 5 bits v to v x 8 + v mod 8 (stb
        // scales by 255 / 31); a set top bit of a 16-bit pixel whose alpha
        // counts is transparent.
        {"b5-attrib.tga", Outcome::Differs},
        {"b5-cmap.tga", Outcome::Differs},
        {"b5-noattrib.tga", Outcome::Differs},
        // A colour map beside true-colour pixels is skipped (stb refuses it).
        {"b5-unused-cmap.tga", Outcome::OursOnly},
        // Run-length packets that cross the end of a row: refused.
        {"bottom_left.tga", Outcome::OracleOnly},
        {"bottom_right.tga", Outcome::OracleOnly},
        {"top_left.tga", Outcome::OracleOnly},
        {"top_right.tga", Outcome::OracleOnly},
        // A first map entry of 39: pixel values count from it, as its
        // reference picture shows (stb counts from 0).
        {"cmap_offset.tga", Outcome::Differs},
        // 32-bit pixels whose alpha bytes are all 0 use no alpha and are
        // opaque, as their reference picture shows (stb: transparent).
        {"ctc32.tga", Outcome::Differs},
        {"utc32.tga", Outcome::Differs},
    };
    CheckCorpus(files, expected, [](const fs::path& p) {
        const Bytes bytes = oracle::ReadFile(p);
        cAlphaDIB dib;
        cTGAparser reader;
        const bool ours = reader.LoadStream(bytes, dib, 0, bytes.size());
        EXPECT_EQ(ours, dib.Handle() != nullptr) << p;
        Picture want;
        const bool theirs = oracle::Stb(bytes, want);
        return Compare(ours, ours ? oracle::FromDib(dib) : Picture{}, theirs, want);
    });
}

// The reference pictures that come with the TGA files.
TEST(TgaCorpus, AsTheirReferencePictures) {
    const auto files = Files("tga", {".tga"});
    if (files.empty()) GTEST_SKIP() << "no TGA corpus beside the repository";
    // The same rules as against stb_image: the 5-bit expansion and the top
    // bit of 16-bit pixels, and packets that cross a row.
    const std::map<std::string, Outcome> expected = {
        {"b5-attrib.tga", Outcome::Differs},      {"b5-cmap.tga", Outcome::Differs},
        {"b5-noattrib.tga", Outcome::Differs},    {"b5-unused-cmap.tga", Outcome::Differs},
        {"bottom_left.tga", Outcome::OracleOnly}, {"bottom_right.tga", Outcome::OracleOnly},
        {"top_left.tga", Outcome::OracleOnly},    {"top_right.tga", Outcome::OracleOnly},
    };
    CheckCorpus(files, expected, [](const fs::path& p) {
        const std::string stem = p.stem().string();
        const fs::path dir = p.parent_path();
        std::vector<fs::path> refs = {dir / "ref" / (p.filename().string() + ".png")};
        auto add = [&](std::initializer_list<const char*> names) {
            for (const char* n : names) refs.push_back(dir / n);
        };
        if (stem == "cbw8" || stem == "ubw8") add({"bw.png"});
        if (stem.size() == 4 && (stem[0] == 'c' || stem[0] == 'u') && stem != "cbw8" &&
            stem != "ubw8")
            add({"color.png"});
        if (stem.rfind("monochrome16", 0) == 0) add({"monochrome16.png"});
        if (stem.rfind("monochrome8", 0) == 0) add({"monochrome8.png"});
        if (stem.rfind("rgb24", 0) == 0) add({"rgb24.0.png", "rgb24.1.png"});
        if (stem.rfind("rgb32", 0) == 0) add({"rgb32.0.png", "rgb32.1.png"});
        if (stem.rfind("200x32_", 0) == 0)
            refs.push_back(dir / (stem.substr(0, stem.find('_', 7)) + ".png"));
        const Bytes bytes = oracle::ReadFile(p);
        cAlphaDIB dib;
        cTGAparser reader;
        const bool ours = reader.LoadStream(bytes, dib, 0, bytes.size());
        bool anyRef = false;
        Outcome result = Outcome::OracleOnly;
        for (const fs::path& ref : refs) {
            Picture want;
            if (!fs::exists(ref) || !oracle::ReferencePng(ref, want)) continue;
            anyRef = true;
            const Outcome o = Compare(ours, ours ? oracle::FromDib(dib) : Picture{}, true, want);
            if (o == Outcome::Match) return o;
            result = o;
        }
        return anyRef ? result : Outcome::Match;
    });
}

// Icons against the reference picture beside them (same name, .png, or
// name.png under ref/), decoded at the reference's size.
TEST(IcoCorpus, AsTheirReferencePictures) {
    const auto files = Files("ico", {".ico", ".cur"});
    if (files.empty()) GTEST_SKIP() << "no ICO corpus beside the repository";
    const std::map<std::string, Outcome> expected = {
        // The directory's byte count is 8 bytes short of the PNG stream:
        // the PNG reader is handed exactly the entry's bytes, and a PNG
        // without its IEND chunk gives no picture.
        {"ico-size-1x1-png.ico", Outcome::OracleOnly},
        {"ico-size-256x256-png.ico", Outcome::OracleOnly},
    };
    CheckCorpus(files, expected, [](const fs::path& p) {
        fs::path ref = p;
        ref.replace_extension(".png");
        if (!fs::exists(ref)) ref = p.parent_path() / "ref" / (p.filename().string() + ".png");
        if (!fs::exists(ref)) ref = p.parent_path() / (p.filename().string() + ".ref.png");
        Picture want;
        const bool theirs = fs::exists(ref) && oracle::ReferencePng(ref, want);
        const Bytes bytes = oracle::ReadFile(p);
        cAlphaDIB dib;
        cICOparser reader;
        reader.LoadStream(bytes, theirs ? want.width : 256, theirs ? want.height : 256, &dib, 0,
                          bytes.size(), 32, 0);
        const bool ours = dib.Handle() != nullptr;
        if (!theirs) return Outcome::Match;  // no reference: it must only not crash
        return Compare(ours, ours ? oracle::FromDib(dib) : Picture{}, theirs, want);
    });
}

// The files the corpora mark as bad: no picture through the whole loader.
TEST(SecondaryCorpora, FilesMeantToBeBadGiveNoPicture) {
    const char* bad[] = {
        "gif/bad-gdkpixbuf/bug778584.gif",
        "gif/bad-gdkpixbuf/hang_114.gif",
        "gif/bad-gdkpixbuf/invalid.1.gif",
        "gif/bad-gdkpixbuf/invalid.4.gif",
        "tga/bad-gdkpixbuf/DoS.tga",
        "tga/bad-gdkpixbuf/androstanRezeptor.tga",
        "tga/bad-gdkpixbuf/colormap-image-without-colormap.tga",
        "tga/bad-gdkpixbuf/empty-file.tga",
        "tga/bad-gdkpixbuf/overflow.tga",
        "ico/bad-gdkpixbuf/bug778204.ico",
        "ico/bad-gdkpixbuf/bug779012.ico",
        "ico/bad-gdkpixbuf/invalid.1.ico",
        "ico/bad-gdkpixbuf/invalid.3.ico",
        "ico/mozilla/ico-bmp-corrupted/invalid-bpp.ico",
        "ico/mozilla/ico-bmp-corrupted/invalid-compression-RLE4.ico",
        "ico/mozilla/ico-bmp-corrupted/invalid-compression-RLE8.ico",
        "ico/mozilla/ico-bmp-corrupted/invalid-compression.ico",
    };
    if (!fs::exists(testpaths::Corpus("gif"))) GTEST_SKIP() << "no corpus beside the repository";
    for (const char* name : bad) {
        const Bytes bytes = oracle::ReadFile(testpaths::Corpus(name));
        cAlphaDIB dib;
        EXPECT_FALSE(dib.LoadPicture_Stream(bytes)) << name;
        EXPECT_EQ(dib.Handle(), nullptr) << name;
    }
}

namespace {

// Pictures for the writers, premultiplied as the image object holds them:
// `colours` distinct opaque colours, grey when asked, or a noisy photograph
// (colours 0), in runs of four pixels; `alpha` 1 puts fully transparent
// pixels in, 2 graded alpha.
void MakePicture(cAlphaDIB& dib, int width, int height, int colours, bool grey, int alpha) {
    ASSERT_TRUE(dib.InitializeDIB(width, height));
    std::mt19937 random(7);
    std::uint8_t* p = dib.BitsPointer();
    for (int i = 0; i < width * height; ++i, p += 4) {
        std::uint32_t r, g, b;
        if (colours > 0) {
            const int c = i / 4 % colours;
            r = grey ? c * 255 / colours : c * 37 % 256;
            g = grey ? r : c * 11 % 256;
            b = grey ? r : c / 7 * 23 % 256;
        } else {
            const int x = i % width, y = i / width, n = static_cast<int>(random() % 21) - 10;
            r = std::clamp(128 + static_cast<int>(100 * std::sin(x * 0.05)) + n, 0, 255);
            g = std::clamp(120 + static_cast<int>(90 * std::cos(y * 0.07)) + n, 0, 255);
            b = std::clamp(110 + static_cast<int>(80 * std::sin((x + y) * 0.03)) + n, 0, 255);
        }
        std::uint32_t a = 255;
        if (alpha == 1 && i % 5 == 0) a = 0;
        if (alpha == 2) a = i % 9 == 0 ? 0 : 40 + i % 7 * 35;  // 40 to 250
        p[0] = static_cast<std::uint8_t>(b * a / 255);
        p[1] = static_cast<std::uint8_t>(g * a / 255);
        p[2] = static_cast<std::uint8_t>(r * a / 255);
        p[3] = static_cast<std::uint8_t>(a);
    }
    std::int32_t kind = 0, hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(dib), false, kind, hint);
    dib.Alpha(kind);
}

}  // namespace

// Every GIF the writer makes reads back through giflib with the pixels our
// reader gives; where the palette is exact, those are the picture's own
// (pixels below the opaqueness tolerance transparent, the others opaque in
// their straight colour).
TEST(SecondaryWriters, GifReadsBackThroughGiflib) {
    const struct {
        const char* name;
        int width, height, colours, alpha;
        bool adaptive;
        std::uint8_t tolerance;
        bool exact;
    } cases[] = {
        {"3 colours", 7, 5, 3, 0, true, 128, true},
        {"256 colours", 67, 31, 256, 0, true, 128, true},
        {"255 colours and transparency", 61, 33, 255, 1, true, 128, true},
        {"graded alpha", 40, 9, 6, 2, true, 128, true},
        {"photograph, adaptive", 301, 199, 0, 0, true, 128, false},
        {"photograph, fixed", 301, 199, 0, 0, false, 128, false},
        {"photograph and transparency, adaptive", 97, 61, 0, 1, true, 128, false},
        {"one pixel", 1, 1, 1, 0, true, 128, true},
    };
    for (const auto& c : cases) {
        cAlphaDIB source;
        MakePicture(source, c.width, c.height, c.colours, false, c.alpha);
        Bytes gif;
        bool adaptive = c.adaptive;
        cGIFparser writer;
        ASSERT_TRUE(writer.SaveAsGIF(source, L"", gif, adaptive, c.tolerance)) << c.name;
        EXPECT_EQ(adaptive, !c.exact) << c.name;
        cAlphaDIB back;
        cGIFparser reader;
        ASSERT_TRUE(reader.LoadStream(gif, back, 0, gif.size())) << c.name;
        ASSERT_NE(back.Handle(), nullptr) << c.name;
        const Picture ours = oracle::FromDib(back);
        Picture theirs;
        ASSERT_TRUE(oracle::Giflib(gif, theirs)) << c.name;
        EXPECT_TRUE(ours == theirs) << c.name;
        if (!c.exact) continue;
        Picture want = oracle::FromDib(source);
        for (std::uint32_t& v : want.px) {
            const std::uint32_t a = v >> 24;
            if (a < c.tolerance) {
                v = 0;
            } else if (a != 255) {
                auto straight = [a](std::uint32_t x) { return (x * 255 + a - 1) / a; };
                v = 0xFF000000u | straight(v >> 16 & 255) << 16 | straight(v >> 8 & 255) << 8 |
                    straight(v & 255);
            }
        }
        EXPECT_TRUE(ours == want) << c.name;
    }
}

// Every TGA the writer makes reads back through our reader as the very
// picture, and through stb_image alike; premultiplied pixels, which
// stb_image takes as straight, come back multiplied once more.
TEST(SecondaryWriters, TgaReadsBackThroughStbImage) {
    const struct {
        const char* name;
        int width, colours;
        bool grey;
        int alpha;
        bool premultiplied, compress, reduce;
        std::uint8_t type;
    } cases[] = {
        {"true colour", 37, 300, false, 0, false, false, false, 2},
        {"true colour, run-length", 37, 3, false, 0, false, true, false, 10},
        {"photograph, run-length gains nothing", 64, 0, false, 0, false, true, false, 2},
        {"reduced to grey", 37, 200, true, 0, false, false, true, 3},
        {"reduced to a colour map, run-length", 37, 40, false, 0, false, true, true, 9},
        {"straight alpha", 37, 300, false, 2, false, false, false, 2},
        {"straight alpha, run-length", 37, 3, false, 1, false, true, false, 10},
        {"premultiplied alpha", 37, 300, false, 2, true, false, false, 2},
    };
    for (const auto& c : cases) {
        cAlphaDIB source;
        MakePicture(source, c.width, 23, c.colours, c.grey, c.alpha);
        Bytes tga;
        cTGAparser writer;
        ASSERT_TRUE(writer.SaveAsTGA(L"", tga, source, c.premultiplied, c.compress, c.reduce))
            << c.name;
        EXPECT_EQ(tga[2], c.type) << c.name;
        const Picture want = oracle::FromDib(source);
        cAlphaDIB back;
        cTGAparser reader;
        ASSERT_TRUE(reader.LoadStream(tga, back, 0, tga.size())) << c.name;
        EXPECT_TRUE(oracle::FromDib(back) == want) << c.name;
        Picture theirs;
        ASSERT_TRUE(oracle::Stb(tga, theirs)) << c.name;
        Picture wantTheirs = want;
        if (c.premultiplied) {
            for (std::uint32_t& v : wantTheirs.px)
                v = oracle::Premultiply(v >> 16 & 255, v >> 8 & 255, v & 255, v >> 24);
        }
        EXPECT_TRUE(theirs == wantTheirs) << c.name;
    }
}
