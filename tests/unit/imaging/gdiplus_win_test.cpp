// The GDI+ bridge on the platform's gdiplus.dll (Wine's builtin here):
// sessions, decoding what the own readers do not take, drawing against the
// engine's own path, and the PNG and JPEG encoders. Built a second time into
// a folder of its own and run with gdiplus.dll switched off
// (PW_GDIPLUS_ABSENT): then every GDI+ path fails quietly, the engine's
// own paths do the work, and the system's imaging codecs read what GDI+ did.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/gdiplus.h"
#include "imaging/jpg_writer.h"
#include "tests/unit/imaging/dc_surface_win.h"
#include "tests/unit/imaging/tiff_builder.h"
#include "tests/unit/pictures.h"

namespace {

using pictures::Px;
using pictures::SetPx;

using Bytes = std::vector<std::uint8_t>;

using test_win::DcSurface;
using tifftest::MakeTiff;

// The image's pixel (x, y) from the top as 0xAARRGGBB (premultiplied).
// A smooth opaque colour picture with a little texture.
void MakePicture(cAlphaDIB& dib, int w, int h) {
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t r = 40 + x * 160 / w, g = 30 + y * 180 / h;
            const std::uint32_t b = 90 + ((x + y) % 5) * 8;
            SetPx(dib, x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }
    }
    dib.Alpha(NoAlpha);
}

int Channel(std::uint32_t v, int shift) {
    return static_cast<int>((v >> shift) & 0xFF);
}

// The largest difference of red, green and blue over two surfaces, leaving
// out `edge` columns and rows at the right and the bottom.
[[maybe_unused]] int LargestDifference(const DcSurface& a, const DcSurface& b, int edge = 0) {
    int largest = 0;
    for (int y = 0; y < a.h - edge; ++y) {
        for (int x = 0; x < a.w - edge; ++x) {
            for (int s = 0; s < 24; s += 8)
                largest =
                    std::max(largest, std::abs(Channel(a.Rgb(x, y), s) - Channel(b.Rgb(x, y), s)));
        }
    }
    return largest;
}

const std::vector<std::uint32_t> kTiffColours = {0xFF0000, 0x00FF00, 0x0000FF,
                                                 0x102030, 0xFFFFFF, 0x808080};

[[maybe_unused]] std::filesystem::path Folder(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / "pw_gdiplus_test" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

[[maybe_unused]] void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// An image that reads without GDI+, for reading back what GDI+ wrote.
[[maybe_unused]] bool ReadBackOwn(const Bytes& bytes, cAlphaDIB& dib) {
    dib.isGDIplusEnabled(false);
    return dib.LoadPicture_Stream(bytes);
}

}  // namespace

// TIFF has no reader of the engine's own: GDI+ reads it, and without GDI+
// the system's imaging codecs do, last; either way it is kept as a PNG of
// the picture, turned upright when asked. (Each build in a folder of its
// own: the two programs may run at once.)
#ifdef PW_GDIPLUS_ABSENT
constexpr const char* kTiffFolder = "tiff_no_gdiplus";
#else
constexpr const char* kTiffFolder = "tiff";
#endif

TEST(PlatformLoad, TiffByFileAndByBytes) {
    const Bytes tiff = MakeTiff(3, 2, kTiffColours);
    const auto dir = Folder(kTiffFolder);
    WriteFile(dir / "six.tif", tiff);
    for (const bool byFile : {true, false}) {
        cAlphaDIB image;
        ASSERT_TRUE(byFile ? image.LoadPicture_File((dir / "six.tif").wstring())
                           : image.LoadPicture_Stream(tiff))
            << byFile << " " << image.LastLoadError();
        ASSERT_EQ(image.Width(), 3);
        ASSERT_EQ(image.Height(), 2);
        EXPECT_EQ(image.ImageType(), Png);
        EXPECT_EQ(image.Alpha(), NoAlpha);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Px(image, i % 3, i / 3), 0xFF000000u | kTiffColours[i]) << i;
    }
    // Kept as the PNG encoding of what the platform decoded.
    cAlphaDIB kept;
    ASSERT_TRUE(kept.LoadPicture_Stream(tiff, 32, 32, 0, 0, true));
    ASSERT_GT(kept.OriginalBytes().size(), 8u);
    EXPECT_EQ(kept.OriginalBytes()[1], 'P');
}

// A TIFF stored on its side (orientation 6: its first row belongs at the
// right) is turned upright by a load that asks for it.
TEST(PlatformLoad, TiffTurnedUprightByItsOrientation) {
    const Bytes tiff = MakeTiff(3, 2, kTiffColours, 6);
    cAlphaDIB asStored, upright;
    ASSERT_TRUE(asStored.LoadPicture_Stream(tiff));
    EXPECT_EQ(asStored.Width(), 3);
    upright.ExifUpright(true);
    ASSERT_TRUE(upright.LoadPicture_Stream(tiff, 32, 32, 0, 0, true));
    ASSERT_EQ(upright.Width(), 2);
    ASSERT_EQ(upright.Height(), 3);
    // Stored rows 0 1 2 / 3 4 5 upright: 3 0 / 4 1 / 5 2.
    const int order[] = {3, 0, 4, 1, 5, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Px(upright, i % 2, i / 2), 0xFF000000u | kTiffColours[order[i]]) << i;
    // The kept PNG is of the upright picture.
    cAlphaDIB kept;
    ASSERT_TRUE(ReadBackOwn(upright.OriginalBytes(), kept));
    EXPECT_EQ(kept.Width(), 2);
#ifdef PW_GDIPLUS_ABSENT
    EXPECT_EQ(GetModuleHandleW(L"gdiplus.dll"), nullptr);
#endif
}

#ifndef PW_GDIPLUS_ABSENT

TEST(GdiPlusSession, ProbeTokensAndOwnSession) {
    cGDIPlus bridge;
    std::uintptr_t token = 12345;
    EXPECT_TRUE(bridge.isGDIplusOk(&token));
    EXPECT_EQ(token, 0u) << "a session shut down at once hands out no token";
    EXPECT_TRUE(bridge.isGDIplusOk(&token, true));
    ASSERT_NE(token, 0u);
    EXPECT_TRUE(bridge.GdiPlusSession(token, true));

    cAlphaDIB image;
    EXPECT_TRUE(image.isGDIplusEnabled());
    const std::uintptr_t kept = image.CreateGDIplusToken();
    ASSERT_NE(kept, 0u);
    // The caller's token serves a save; the bridge never shuts it down.
    MakePicture(image, 4, 4);
    image.gdiToken(kept);
    Bytes png;
    ASSERT_TRUE(image.SaveToStream_PNG(png));
    ASSERT_TRUE(image.SaveToStream_PNG(png)) << "the token still serves";
    image.gdiToken(0);
    EXPECT_TRUE(image.DestroyGDIplusToken(kept));
    EXPECT_FALSE(image.DestroyGDIplusToken(0));
}

TEST(GdiPlusLoad, JpegThroughTheBridgeAndUnreadableData) {
    cAlphaDIB source;
    MakePicture(source, 24, 16);
    // The engine's own writer (GDI+'s would pick its own quality).
    Bytes jpeg;
    cJPGWriter writer;
    ASSERT_TRUE(writer.SaveAsJPG({}, jpeg, source, 100, 0));
    cGDIPlus bridge;
    cAlphaDIB image;
    ASSERT_TRUE(bridge.LoadWithGdiPlus({}, jpeg, image, 0));
    ASSERT_EQ(image.Width(), 24);
    ASSERT_EQ(image.Height(), 16);
    EXPECT_EQ(image.ImageType(), Png);
    EXPECT_EQ(image.Alpha(), NoAlpha);
    int largest = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            for (int s = 0; s < 24; s += 8) {
                largest = std::max(
                    largest, std::abs(Channel(Px(image, x, y), s) - Channel(Px(source, x, y), s)));
            }
        }
    }
    EXPECT_LE(largest, 4) << "quality 100, no subsampling";

    Bytes junk(200, 0x5A);
    cAlphaDIB empty;
    MakePicture(empty, 2, 2);
    EXPECT_FALSE(bridge.LoadWithGdiPlus({}, junk, empty, 0));
    EXPECT_EQ(empty.Handle(), nullptr);
    EXPECT_EQ(empty.ImageType(), NoImage);
    EXPECT_FALSE(bridge.LoadWithGdiPlus(L"Z:\\no\\such\\file.tif", {}, empty, 0));
}

TEST(GdiPlusRender, PlainScaledDrawAgainstTheOwnPath) {
    cAlphaDIB picture;
    MakePicture(picture, 16, 12);
    cAlphaDIB own;
    own.isGDIplusEnabled(false);
    MakePicture(own, 16, 12);
    // Same size with a grey scale: no interpolation, the colour matrix only.
    for (const int formula : {0, 1, 2}) {
        DcSurface viaGdiPlus(16, 12, 0), viaOwn(16, 12, 0);
        ASSERT_TRUE(picture.Render(viaGdiPlus.dc, 0, 0, 16, 12, 0, 0, 16, 12, 100, true, true,
                                   nullptr, formula));
        ASSERT_TRUE(
            own.Render(viaOwn.dc, 0, 0, 16, 12, 0, 0, 16, 12, 100, true, true, nullptr, formula));
        EXPECT_LE(LargestDifference(viaGdiPlus, viaOwn), 1) << "grey scale formula " << formula;
    }
    for (const float light : {40.0f, -25.0f}) {
        DcSurface viaGdiPlus(16, 12, 0), viaOwn(16, 12, 0);
        ASSERT_TRUE(picture.Render(viaGdiPlus.dc, 0, 0, 16, 12, 0, 0, 16, 12, 100, true, true,
                                   nullptr, -1, light));
        ASSERT_TRUE(
            own.Render(viaOwn.dc, 0, 0, 16, 12, 0, 0, 16, 12, 100, true, true, nullptr, -1, light));
        EXPECT_LE(LargestDifference(viaGdiPlus, viaOwn), 1) << "lightness " << light;
    }
    // Twice the size: GDI+'s bicubic and the own interpolation differ in
    // their filters and GDI+ fades the last row and column into the
    // transparent border: elsewhere, on a smooth picture, they stay within 8
    // levels.
    picture.HighQualityInterpolation(true);
    own.HighQualityInterpolation(true);
    DcSurface viaGdiPlus(32, 24, 0), viaOwn(32, 24, 0);
    ASSERT_TRUE(
        picture.Render(viaGdiPlus.dc, 0, 0, 32, 24, 0, 0, 16, 12, 100, true, true, nullptr, 0));
    ASSERT_TRUE(own.Render(viaOwn.dc, 0, 0, 32, 24, 0, 0, 16, 12, 100, true, true, nullptr, 0));
    EXPECT_LE(LargestDifference(viaGdiPlus, viaOwn, 1), 8);
}

TEST(GdiPlusRender, QuarterTurnAndCachedFlips) {
    cAlphaDIB picture;
    ASSERT_TRUE(picture.InitializeDIB(4, 2));
    for (int i = 0; i < 8; ++i) SetPx(picture, i % 4, i / 4, 0xFF000000u | (i + 1) * 0x1F1005);
    picture.Alpha(NoAlpha);
    picture.HighQualityInterpolation(false);
    // Turned clockwise about the destination's centre (3, 3): the engine's
    // own path places every pixel exactly.
    cAlphaDIB own;
    own.isGDIplusEnabled(false);
    own.HighQualityInterpolation(false);
    ASSERT_TRUE(own.InitializeDIB(4, 2));
    std::memcpy(own.BitsPointer(), picture.BitsPointer(), 4 * 2 * 4);
    own.Alpha(NoAlpha);
    DcSurface exact(6, 6, 0);
    ASSERT_TRUE(own.Render(exact.dc, 1, 2, 4, 2, 0, 0, 4, 2, 100, true, true, nullptr, -1, 0, 90));
    for (int sy = 0; sy < 2; ++sy) {
        for (int sx = 0; sx < 4; ++sx)
            EXPECT_EQ(exact.Rgb(3 - sy, 1 + sx), Px(picture, sx, sy) & 0xFFFFFF) << sx << sy;
    }
    // Through GDI+ the same turn: unchanged colours, each column one row of
    // the picture from its first pixel down, the bottom row to the left.
    // (Wine's GDI+ draws rotated pictures one pixel off and clips an edge,
    // so positions are not compared.)
    picture.KeepGDIplusActive(true);
    DcSurface turned(6, 6, 0);
    ASSERT_TRUE(
        picture.Render(turned.dc, 1, 2, 4, 2, 0, 0, 4, 2, 100, true, true, nullptr, -1, 0, 90));
    int drawn = 0, lastRow = 2;
    for (int x = 0; x < 6; ++x) {
        int row = -1, lastColumn = -1;
        for (int y = 0; y < 6; ++y) {
            const std::uint32_t v = turned.Rgb(x, y);
            if (v == 0) continue;
            ++drawn;
            int sx = -1, sy = -1;
            for (int i = 0; i < 8; ++i) {
                if ((Px(picture, i % 4, i / 4) & 0xFFFFFF) == v) sx = i % 4, sy = i / 4;
            }
            ASSERT_GE(sx, 0) << "a colour the picture does not have at " << x << "," << y;
            if (row < 0) row = sy;
            EXPECT_EQ(sy, row) << x << "," << y;
            EXPECT_GT(sx, lastColumn) << x << "," << y;
            lastColumn = sx;
        }
        if (row >= 0) {
            EXPECT_LT(row, lastRow) << "column " << x;
            lastRow = row;
        }
    }
    EXPECT_GE(drawn, 4);
    // The kept bridge: plain draws leave the vertical flip, a mirrored one
    // adds the horizontal flip only.
    ASSERT_TRUE(picture.CachedGdiPlus());
    DcSurface surface(4, 2, 0);
    picture.Render(surface.dc, 0, 0, 4, 2, 0, 0, 4, 2);
    picture.Render(surface.dc, 0, 0, 4, 2, 0, 0, 4, 2);
    EXPECT_EQ(picture.CachedGdiPlus()->FlipState(), cGDIPlus::kFlipY);
    ASSERT_TRUE(picture.Render(surface.dc, 0, 0, -4, 2, 0, 0, 4, 2));
    EXPECT_EQ(picture.CachedGdiPlus()->FlipState(), cGDIPlus::kFlipBoth);
    EXPECT_EQ(surface.Rgb(0, 0), Px(picture, 3, 0) & 0xFFFFFF);
    EXPECT_EQ(surface.Rgb(3, 1), Px(picture, 0, 1) & 0xFFFFFF);
}

TEST(GdiPlusSave, PngAndJpegReadBack) {
    cAlphaDIB picture;
    MakePicture(picture, 20, 10);
    // Half transparent in the corner: PNG keeps alpha.
    SetPx(picture, 0, 0, 0x80402010);
    SetPx(picture, 1, 0, 0x00000000);
    picture.Alpha(GradedAlpha);
    cGDIPlus bridge;
    Bytes png;
    ASSERT_TRUE(bridge.SaveToPNG({}, png, picture, 0));
    cAlphaDIB back;
    ASSERT_TRUE(ReadBackOwn(png, back)) << back.LastLoadError();
    ASSERT_EQ(back.Width(), 20);
    ASSERT_EQ(back.Height(), 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const std::uint32_t a = Px(picture, x, y), b = Px(back, x, y);
            for (int s = 0; s < 32; s += 8)
                EXPECT_LE(std::abs(Channel(a, s) - Channel(b, s)), 1) << x << "," << y;
        }
    }
    const auto dir = Folder("save");
    EXPECT_TRUE(bridge.SaveToPNG((dir / "a.png").wstring(), png, picture, 0));
    EXPECT_TRUE(std::filesystem::file_size(dir / "a.png") > 8);

    // JPEG over white: the transparent pixel turns white; the cached bitmap
    // and its flip stay as they were.
    Bytes jpeg;
    ASSERT_TRUE(bridge.HasCachedBitmap());
    const std::int32_t flip = bridge.FlipState();
    ASSERT_TRUE(bridge.SaveToJPG({}, jpeg, picture, 95, 0xFFFFFF, 0));
    EXPECT_TRUE(bridge.HasCachedBitmap());
    EXPECT_EQ(bridge.FlipState(), flip);
    ASSERT_TRUE(ReadBackOwn(jpeg, back)) << back.LastLoadError();
    ASSERT_EQ(back.Width(), 20);
    EXPECT_GE(Channel(Px(back, 1, 0), 16), 200);
    EXPECT_GE(Channel(Px(back, 1, 0), 0), 200);
    EXPECT_LE(std::abs(Channel(Px(back, 10, 5), 16) - Channel(Px(picture, 10, 5), 16)), 12);
    // (Wine's JPEG encoder ignores the quality parameter: the bounds of 30
    // ... 100 cannot be seen from its output here.)
    // The image's save goes through GDI+ first: the same bytes.
    Bytes viaImage;
    ASSERT_TRUE(picture.SaveToStream_JPG(viaImage, 100));
    Bytes direct;
    ASSERT_TRUE(bridge.SaveToJPG({}, direct, picture, 100, 0, 0));
    EXPECT_EQ(viaImage, direct);
    cAlphaDIB nothing;
    EXPECT_FALSE(bridge.SaveToJPG({}, jpeg, nothing, 80, 0, 0));
    EXPECT_FALSE(bridge.SaveToPNG({}, png, nothing, 0));
}

#else  // PW_GDIPLUS_ABSENT

TEST(GdiPlusAbsent, EveryGdiPlusPathFailsQuietly) {
    ASSERT_EQ(GetModuleHandleW(L"gdiplus.dll"), nullptr);
    cGDIPlus bridge;
    std::uintptr_t token = 7;
    EXPECT_FALSE(bridge.isGDIplusOk(&token, true));
    EXPECT_EQ(token, 0u);
    cAlphaDIB picture;
    MakePicture(picture, 8, 8);
    Bytes out;
    EXPECT_FALSE(bridge.SaveToPNG({}, out, picture, 0));
    EXPECT_FALSE(bridge.SaveToJPG({}, out, picture, 80, 0, 0));
    EXPECT_FALSE(bridge.LoadWithGdiPlus({}, MakeTiff(3, 2, kTiffColours), picture, 0));
    MakePicture(picture, 8, 8);
    DcSurface surface(8, 8, 0);
    EXPECT_FALSE(bridge.RenderWithGdiPlus(picture, surface.dc, 0, 100, 0, 0, 8, 8, 0, 0, 8, 8, true,
                                          0, 0, 0));
    EXPECT_FALSE(picture.isGDIplusEnabled());
    EXPECT_EQ(picture.CreateGDIplusToken(), 0u);
    EXPECT_EQ(GetModuleHandleW(L"gdiplus.dll"), nullptr);
}

TEST(GdiPlusAbsent, TheEnginesOwnPathsDoTheWork) {
    cAlphaDIB picture;
    MakePicture(picture, 8, 8);
    picture.isGDIplusEnabled(true);
    Bytes png, jpeg;
    ASSERT_TRUE(picture.SaveToStream_PNG(png));
    ASSERT_TRUE(picture.SaveToStream_JPG(jpeg, 90));
    // The own JPEG writer's layout: SOI then the JFIF APP0 of 16 bytes.
    ASSERT_GT(jpeg.size(), 20u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[2], 0xFF);
    EXPECT_EQ(jpeg[3], 0xE0);
    cAlphaDIB back;
    ASSERT_TRUE(back.LoadPicture_Stream(png));
    EXPECT_EQ(Px(back, 5, 6), Px(picture, 5, 6));
    // A grey draw through the own path.
    DcSurface surface(8, 8, 0);
    ASSERT_TRUE(picture.Render(surface.dc, 0, 0, 8, 8, 0, 0, 8, 8, 100, true, true, nullptr, 0));
    const std::uint32_t grey = surface.Rgb(3, 3);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    // Data no reader takes is refused, nothing drawn.
    cAlphaDIB nothing;
    EXPECT_FALSE(nothing.LoadPicture_Stream(Bytes(64, 'x')));
    EXPECT_EQ(nothing.Handle(), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"gdiplus.dll"), nullptr);
}

#endif  // PW_GDIPLUS_ABSENT
