// JPEG in the loader: a JPEG the engine's reader decodes loads as the
// platform's picture object gave one (ImageType Bitmap, opaque, the file's
// own bytes kept), with the reader's pixels, natively and on Windows alike;
// a JPEG it refuses goes on to the platform, and where nothing reads it the
// load names the reader's reason. The files are the JPEG fuzz seeds (cjpeg,
// ImageMagick and the engine's writer) and surgery on the writer's output.
#include "imaging/jpg_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/jpeg_decode.h"
#include "imaging/codecs/jpeg_encode.h"
#include "tests/unit/codecs/jpeg_builder.h"
#include "tests/unit/codecs/test_paths.h"
#include "tests/unit/pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using jpeg::DecodeError;

std::string Seed(const std::string& name) {
    return std::string(PW_SOURCE_DIR) + "/tests/fuzz/corpus/jpeg/" + name;
}

Bytes ReadSeed(const std::string& name) {
    std::ifstream f(testpaths::Native(Seed(name)), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("pw_jpg_" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The reader's own decode of `file`, bottom row first as the image object
// holds it; empty when it refuses.
Bytes Decoded(const Bytes& file) {
    const auto info = jpeg::ReadJpegInfo(file);
    if (!info) return {};
    Bytes px(std::size_t{info->width} * info->height * 4);
    if (jpeg::DecodeJpeg(file, *info, {px.data(), px.size(), info->width, info->height}) !=
        DecodeError::None)
        return {};
    return px;
}

Bytes Pixels(const cAlphaDIB& dib) {
    const std::uint8_t* p = dib.BitsPointer();
    return Bytes(p, p + std::size_t(dib.Width()) * dib.Height() * 4);
}

// A photograph-like opaque 40 x 24 picture by the engine's writer.
Bytes WrittenJpeg() {
    constexpr int w = 40, h = 24;
    cAlphaDIB source;
    pictures::Pixels px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(0xFF000000u | std::uint32_t(x * 6) << 16 | std::uint32_t(y * 10) << 8 |
                         std::uint32_t((x * y) % 256));
    pictures::Fill(source, w, h, px, NoAlpha);
    jpegtest::KeptBytes sink;
    const codec::PixelSpan pixels{source.BitsPointer(), std::size_t{w} * h * 4, w, h};
    EXPECT_EQ(jpeg::Encode(pixels, {.quality = 90}, sink), jpeg::Error::None);
    return sink.bytes;
}

// The writer's file with its frame header's marker and precision changed.
Bytes Reframed(std::uint8_t marker, std::uint8_t precision = 8) {
    Bytes file = WrittenJpeg();
    for (std::size_t i = 2; i + 4 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 1] = marker;
            file[i + 4] = precision;
            break;
        }
    }
    return file;
}

TEST(JpegLoad, TheEngineDecodesItAsThePlatformGaveIt) {
    const char* const seeds[] = {"baseline_420.jpg",
                                 "baseline_odd_size.jpg",
                                 "sample_odd.jpg",
                                 "grey.jpg",
                                 "rgb.jpg",
                                 "cmyk.jpg",
                                 "progressive_scans.jpg",
                                 "cmyk_progressive.jpg",
                                 "restart_every_mcu.jpg",
                                 "own_writer.jpg"};
    for (const char* name : seeds) {
        SCOPED_TRACE(name);
        const Bytes file = ReadSeed(name);
        ASSERT_FALSE(file.empty());
        const Bytes expected = Decoded(file);
        ASSERT_FALSE(expected.empty()) << "the reader takes it";
        for (const bool fromFile : {true, false}) {
            cAlphaDIB dib;
            ASSERT_TRUE(fromFile
                            ? dib.LoadPicture_File(testpaths::Wide(Seed(name)), 256, 256, true, 32)
                            : dib.LoadPicture_Stream(file, 256, 256, 0, 0, true, 32))
                << dib.LastLoadError();
            EXPECT_EQ(Pixels(dib), expected);
            EXPECT_EQ(dib.ImageType(), Bitmap);
            EXPECT_EQ(dib.Alpha(), NoAlpha);
            EXPECT_EQ(dib.OriginalBytes(), file);
            EXPECT_FALSE(dib.OriginalBytesArePngFile());
            EXPECT_EQ(dib.LastLoadError(), "");
        }
    }
}

// Natively nothing stands behind the reader; under Wine the picture object
// reads what the reader refuses (arithmetic coding too) and so the load
// goes on as it did before the engine read JPEG.
TEST(JpegLoad, WhatTheReaderRefusesGoesToThePlatform) {
    Bytes cut = WrittenJpeg();
    cut.resize(cut.size() * 2 / 3);
    struct Case {
        const char* name;
        Bytes file;
        DecodeError error;
        bool platformReads;  // Wine's picture object
    } cases[] = {
        {"arithmetic", ReadSeed("arithmetic.jpg"), DecodeError::Arithmetic, true},
        {"arithmetic progressive", ReadSeed("arithmetic_progressive.jpg"), DecodeError::Arithmetic,
         true},
        {"12-bit samples", Reframed(0xC1, 12), DecodeError::TwelveBit, false},
        {"lossless", Reframed(0xC3), DecodeError::Lossless, false},
        {"hierarchical", Reframed(0xC5), DecodeError::Hierarchical, false},
        {"cut short", cut, DecodeError::CutShort, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.file.size(), 100u);
        cJPGparser parser;
        cAlphaDIB dib;
        EXPECT_FALSE(parser.LoadStream(c.file, dib, 0, c.file.size()));
        EXPECT_TRUE(parser.Recognised());
        EXPECT_EQ(parser.LastError(), c.error);
        EXPECT_EQ(dib.Handle(), nullptr);

        const auto path = Write("refused.jpg", c.file);
        const bool loaded = dib.LoadPicture_File(path.wstring(), 256, 256, true, 32);
#ifdef _WIN32
        if (!c.platformReads) continue;  // what the platform makes of a damaged file is its own
        ASSERT_TRUE(loaded) << dib.LastLoadError();
        EXPECT_EQ(dib.Width(), 24);
        EXPECT_EQ(dib.Height(), 16);
        EXPECT_EQ(dib.ImageType(), Bitmap);
        EXPECT_EQ(dib.OriginalBytes(), c.file);
#else
        EXPECT_FALSE(loaded);
        EXPECT_EQ(dib.LastLoadError(), std::string("JPEG: ") + jpeg::ErrorName(c.error));
#endif
    }
}

// What is not SOI and a marker is not the reader's: it leaves the picture
// and the answer to the readers after it.
TEST(JpegLoad, OnlySoiAndAMarkerAreTaken) {
    const Bytes others[] = {{}, {0xFF, 0xD8}, {0xFF, 0xD8, 0x00, 0xFF, 0xE0}, {'B', 'M', 0, 0}};
    cAlphaDIB dib;
    pictures::Fill(dib, 2, 2, {1, 2, 3, 4});
    for (const Bytes& data : others) {
        cJPGparser parser;
        EXPECT_FALSE(parser.LoadStream(data, dib, 0, data.size()));
        EXPECT_FALSE(parser.Recognised());
        EXPECT_EQ(parser.LastError(), DecodeError::NotJpeg);
        EXPECT_EQ(dib.Width(), 2);
    }
    const Bytes file = ReadSeed("baseline_420.jpg");
    Bytes framed(5, 0);
    framed.insert(framed.end(), file.begin(), file.end());
    framed.resize(framed.size() + 3, 0);
    cJPGparser parser;
    EXPECT_TRUE(parser.LoadStream(framed, dib, 5, file.size()));
    EXPECT_EQ(Pixels(dib), Decoded(file)) << "the range given, not the whole array";
    EXPECT_FALSE(parser.LoadStream(framed, dib, 5, framed.size())) << "a range past the data";
    EXPECT_FALSE(parser.Recognised());
}

}  // namespace
