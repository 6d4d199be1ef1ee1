// cWEBPparser in the loader: what a WebP gives the image object (its size,
// alpha kind and image type, premultiplied pixels, the file's own bytes
// kept and read again), and damaged or over-limit WebP files refused by
// name, never handed on to the readers after it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "imaging/alpha_dib.h"
#include "imaging/webp_parser.h"
#include "tests/unit/codecs/picture_builder.h"
#include "tests/unit/codecs/test_paths.h"

namespace {

using picturetest::Bytes;

Bytes CorpusFile(const std::string& name) {
    std::ifstream in(testpaths::Native(testpaths::Corpus("webp/" + name)), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Premultiplied(const cAlphaDIB& dib) {
    const std::uint8_t* p = dib.BitsPointer();
    for (std::size_t i = 0, n = std::size_t(dib.Width()) * dib.Height(); i < n; ++i, p += 4) {
        if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) return false;
        if (dib.Alpha() == NoAlpha && p[3] != 255) return false;
    }
    return true;
}

TEST(WebpParser, WhatTheImageObjectHolds) {
    const struct {
        const char* file;
        int width, height;
        std::int32_t alpha, imageType;
    } cases[] = {
        {"test.webp", 128, 128, NoAlpha, Bitmap},  // lossy
        {"lossy_alpha1.webp", 1000, 307, GradedAlpha, BitmapPremultiplied},
        {"lossless1.webp", 1000, 307, GradedAlpha, BitmapPremultiplied},
        {"one_color_no_palette.webp", 100, 100, BinaryAlpha, BitmapPremultiplied},
        {"small_1x1.webp", 1, 1, NoAlpha, Bitmap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = CorpusFile(c.file);
        ASSERT_FALSE(file.empty()) << "the corpus lies beside the repository";
        cAlphaDIB dib;
        ASSERT_TRUE(dib.LoadPicture_Stream(file, 256, 256, 0, 0, true)) << dib.LastLoadError();
        EXPECT_EQ(dib.Width(), c.width);
        EXPECT_EQ(dib.Height(), c.height);
        EXPECT_EQ(dib.Alpha(), c.alpha);
        EXPECT_EQ(dib.ImageType(), c.imageType);
        EXPECT_TRUE(Premultiplied(dib));
        // The file's own bytes are kept, and read again give the same picture.
        EXPECT_TRUE(dib.OriginalBytes() == file);
        cAlphaDIB again;
        ASSERT_TRUE(again.LoadPicture_Stream(dib.OriginalBytes()));
        ASSERT_EQ(again.Width(), c.width);
        EXPECT_EQ(0, std::memcmp(again.BitsPointer(), dib.BitsPointer(),
                                 std::size_t(c.width) * c.height * 4));
    }
}

// The reader of the picture's own bytes, apart from the loader's probe: a
// WebP it cannot decode is still its own (no later reader is offered it),
// other data is not.
TEST(WebpParser, RecognisedByItsSignatureAlone) {
    Bytes cut = CorpusFile("test.webp");
    ASSERT_GT(cut.size(), 200u);
    cut.resize(cut.size() / 2);
    Bytes bmp = picturetest::BmpFile(4, 3, 24);
    struct Case {
        const char* name;
        Bytes bytes;
        bool taken;
    } cases[] = {
        {"cut in its frame", cut, true},
        {"lossless header alone", picturetest::WebpLosslessHeader(16, 9), true},
        {"RIFF but AVI", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false},
        {"a BMP", bmp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cAlphaDIB dib;
        ASSERT_TRUE(dib.InitializeDIB(2, 2));
        cWEBPparser parser;
        EXPECT_EQ(parser.LoadStream(c.bytes, dib, 0, c.bytes.size()), c.taken);
        // Taken and refused: emptied, with a reason; not taken: untouched.
        EXPECT_EQ(dib.Handle() == nullptr, c.taken);
        EXPECT_EQ(parser.LastError() != webp::Error::None, c.taken);
        if (c.taken) {
            EXPECT_EQ(parser.LastErrorText().rfind("WebP: ", 0), 0u);
        }
    }
}

TEST(WebpParser, LoaderRefusalsAreNamed) {
    Bytes cut = CorpusFile("lossy_alpha1.webp");
    ASSERT_GT(cut.size(), 200u);
    cut.resize(cut.size() - 100);
    Bytes wrongChunk = CorpusFile("test.webp");
    ASSERT_GT(wrongChunk.size(), 20u);
    wrongChunk[15] = 'Q';  // "VP8 " becomes "VP8Q": no picture chunk
    const struct {
        const char* name;
        Bytes bytes;
        const char* error;  // the start of LastLoadError
    } cases[] = {
        {"cut", cut, "WebP: "},
        {"no picture chunk", wrongChunk, "WebP: "},
        {"over the limits, by its header", picturetest::WebpLosslessHeader(16384, 16384),
         "WebP: the picture is larger than allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cAlphaDIB dib;
        EXPECT_FALSE(dib.LoadPicture_Stream(c.bytes));
        EXPECT_EQ(dib.Handle(), nullptr);
        EXPECT_EQ(dib.LastLoadError().rfind(c.error, 0), 0u) << dib.LastLoadError();
    }
}

}  // namespace
