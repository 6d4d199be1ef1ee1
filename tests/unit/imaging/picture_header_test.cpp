// The header before the decoders: the loader refuses a picture over the
// limits from its header alone, before any reader, GDI+ (present under Wine
// here, and asked first by the PNG reader) or the picture object sees it;
// the header's facts name a picture's size, upright by its EXIF orientation,
// without decoding it; and a load that asks for it turns a JPEG upright.
#include "imaging/picture_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/jpeg_encode.h"
#include "imaging/png_parser.h"
#include "tests/unit/codecs/jpeg_builder.h"
#include "tests/unit/codecs/png_builder.h"
#include "tests/unit/pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A PNG whose header names w x h over a few bytes of image data: only a
// reader that gets past the header would find out that they are not there.
Bytes PngNamingItsSize(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type) {
    return pngtest::Build({{"IHDR", pngtest::Ihdr(w, h, depth, type), {}},
                           {"IDAT", pngtest::Zlib({0, 0, 0, 0}), {}},
                           {"IEND", {}, {}}});
}

// A JPEG's markers up to a frame header of w x h, with an EXIF orientation
// when given.
Bytes JpegNamingItsSize(std::uint16_t w, std::uint16_t h, std::uint32_t orientation = 0) {
    const Bytes exif = orientation ? jpegtest::ExifApp1(jpegtest::Oriented(orientation)) : Bytes{};
    return jpegtest::File(jpegtest::Frame(0xC0, 8, w, h, 3), exif);
}

std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    const auto dir = std::filesystem::temp_directory_path() / "pw_picture_header_test";
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(LimitsFirst, PictureOverTheLimitsIsRefusedFromItsHeader) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    const Case cases[] = {
        {"PNG 30000 x 30000 grey", PngNamingItsSize(30000, 30000, 8, 0),
         "PNG: the picture is larger than allowed"},
        {"PNG 8193 x 8193 RGBA", PngNamingItsSize(8193, 8193, 8, 6),
         "PNG: the picture is larger than allowed"},
        // What the picture object would decode: bound by the image object.
        {"JPEG 60000 x 60000", JpegNamingItsSize(60000, 60000),
         "JPEG: the picture is larger than allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write("large", c.bytes);
        for (const bool byFile : {true, false}) {
            cAlphaDIB image;
            image.isGDIplusEnabled(true);
            pictures::Fill(image, 2, 1, {0xFF102030, 0xFF405060});
            EXPECT_FALSE(byFile ? image.LoadPicture_File(path.wstring(), 256, 256, true, 32)
                                : image.LoadPicture_Stream(c.bytes, 256, 256, 0, 0, true, 32));
            EXPECT_EQ(image.LastLoadError(), c.says);
            EXPECT_EQ(image.Handle(), nullptr) << "the load dropped the previous picture";
        }
    }
    // The PNG reader itself looks before it asks GDI+.
    const Bytes png = PngNamingItsSize(30000, 30000, 8, 0);
    cAlphaDIB image;
    cPNGparser reader;
    EXPECT_TRUE(reader.LoadStream(png, image, 0, png.size(), 0));
    EXPECT_EQ(reader.LastError(), png::Error::TooLarge);
    EXPECT_EQ(image.Handle(), nullptr);
}

TEST(SizesFromTheHeader, UprightSizeWithoutDecoding) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool hasSize;
        std::uint32_t width, height;  // upright
        std::uint8_t orientation;
    };
    jpegtest::Tiff tiff{.entries = {{.value = 8}}};
    const Case cases[] = {
        {"PNG 8000 x 8000 RGBA", PngNamingItsSize(8000, 8000, 8, 6), true, 8000, 8000, 1},
        {"JPEG as stored", JpegNamingItsSize(40, 30), true, 40, 30, 1},
        {"JPEG turned 180", JpegNamingItsSize(40, 30, 3), true, 40, 30, 3},
        {"JPEG on its side", JpegNamingItsSize(4032, 3024, 6), true, 3024, 4032, 6},
        {"JPEG mirrored on its side", JpegNamingItsSize(40, 30, 5), true, 30, 40, 5},
        // The platform's (GDI+'s) to measure, but its orientation is read.
        {"TIFF", jpegtest::Build(tiff), false, 0, 0, 8},
        {"no picture", Bytes(100, 'x'), false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write("facts", c.bytes);
        const auto facts = picture_header::ReadPath(path.wstring());
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->HasSize(), c.hasSize);
        EXPECT_EQ(facts->orientation, c.orientation);
        if (c.hasSize) {
            EXPECT_EQ(facts->UprightWidth(), c.width);
            EXPECT_EQ(facts->UprightHeight(), c.height);
        }
    }
    EXPECT_FALSE(picture_header::ReadPath(L"no such picture.png"));
}

// Stored pixel of upright (x, y) for each orientation, as EXIF defines them
// (w x h the stored size).
std::pair<int, int> StoredOf(int o, int x, int y, int w, int h) {
    switch (o) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, h - 1 - x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        case 8:
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

void ExpectUpright(const cAlphaDIB& stored, const cAlphaDIB& upright, int o) {
    const int w = stored.Width(), h = stored.Height();
    ASSERT_EQ(upright.Width(), o >= 5 ? h : w) << o;
    ASSERT_EQ(upright.Height(), o >= 5 ? w : h) << o;
    int wrong = 0;
    for (int y = 0; y < upright.Height(); ++y)
        for (int x = 0; x < upright.Width(); ++x) {
            const auto [sx, sy] = StoredOf(o, x, y, w, h);
            wrong += pictures::Px(upright, x, y) != pictures::Px(stored, sx, sy);
        }
    EXPECT_EQ(wrong, 0) << "orientation " << o;
}

TEST(ExifUpright, TheImageTurnsByEachOrientation) {
    cAlphaDIB stored;
    pictures::Fill(stored, 5, 3, pictures::Varied(5, 3));
    for (int o = 1; o <= 8; ++o) {
        cAlphaDIB turned;
        pictures::Fill(turned, 5, 3, pictures::Varied(5, 3));
        turned.OriginalBytes() = {1, 2, 3};
        ASSERT_TRUE(turned.TurnUpright(static_cast<std::uint8_t>(o)));
        ExpectUpright(stored, turned, o);
        EXPECT_EQ(turned.OriginalBytes(), (Bytes{1, 2, 3})) << "the kept bytes stay";
    }
    EXPECT_FALSE(stored.TurnUpright(9));
    EXPECT_FALSE(stored.TurnUpright(0));
}

// The engine's reader decodes the JPEG (natively and on Windows); with
// ExifUpright the load turns it, once, and keeps the file's own bytes.
TEST(ExifUpright, JpegLoadedForTheIntakeIsTurned) {
    constexpr int w = 24, h = 16;
    cAlphaDIB source;
    pictures::Fill(source, w, h, pictures::Varied(w, h), NoAlpha);
    for (int y = 0; y < h; ++y)  // opaque: the JPEG has no alpha
        for (int x = 0; x < w; ++x)
            pictures::SetPx(source, x, y, pictures::Px(source, x, y) | 0xFF000000u);
    jpegtest::KeptBytes sink;
    const codec::PixelSpan pixels{source.BitsPointer(), std::size_t{w} * h * 4, w, h};
    ASSERT_EQ(jpeg::Encode(pixels, {.quality = 95}, sink), jpeg::Error::None);
    for (int o = 1; o <= 8; ++o) {
        const Bytes file = jpegtest::Turned(sink.bytes, static_cast<std::uint32_t>(o));
        const auto path = Write("turned.jpg", file);
        cAlphaDIB asStored, upright;
        ASSERT_TRUE(asStored.LoadPicture_File(path.wstring(), 256, 256, false, 32));
        upright.ExifUpright(true);
        ASSERT_TRUE(upright.LoadPicture_File(path.wstring(), 256, 256, true, 32));
        ASSERT_EQ(asStored.Width(), w) << "as stored without ExifUpright";
        ExpectUpright(asStored, upright, o);
        EXPECT_EQ(upright.OriginalBytes(), file);
    }
}

}  // namespace
