// Icons and cursors from system handles: ConvertstdPicTo32bpp for icons with
// alpha, with a mask only, monochrome ones and cursors, and the loads by
// handle, by picture object and from a module's icon resource.
#include <windows.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/ico_parser.h"
#include "imaging/platform/graphic_parsers_win.h"
#include "tests/unit/pictures.h"
#include "util/scoped_win.h"

namespace {

using pictures::Px;

// A 4 x 4 icon or cursor: colour pixels (top row first, 0xAARRGGBB) with or
// without alpha, and an AND mask whose top-left bit is set.
HICON MakeIcon(bool icon, bool withAlpha, bool monochrome) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    scoped::WindowDc screen(nullptr);
    scoped::Bitmap colour(CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 16; ++i)
        px[i] = withAlpha ? (i == 5 ? 0x80400000u : 0xFF00FF00u) : 0x000000FFu;
    // The mask: 4 rows (twice that, AND over XOR, for a monochrome icon) of
    // 16-bit-aligned bits.
    std::vector<std::uint16_t> mask(monochrome ? 8 : 4, 0);
    mask[0] = 0x80;  // top-left pixel transparent
    if (monochrome)
        for (int r = 4; r < 8; ++r) mask[r] = 0xF0;  // XOR: white
    scoped::Bitmap maskBitmap(CreateBitmap(4, monochrome ? 8 : 4, 1, 1, mask.data()));
    ICONINFO info{};
    info.fIcon = icon;
    info.xHotspot = info.yHotspot = 1;
    info.hbmMask = maskBitmap.get();
    info.hbmColor = monochrome ? nullptr : colour.get();
    return CreateIconIndirect(&info);
}

}  // namespace

TEST(IconHandles, ConvertstdPicTo32bpp) {
    const struct {
        const char* name;
        bool icon, alpha, monochrome;
        std::int32_t type, alphaKind;
        std::uint32_t topLeft, second;
    } cases[] = {
        {"icon with alpha", true, true, false, IconWithAlpha, GradedAlpha, 0xFF00FF00u,
         0xFF00FF00u},
        {"cursor with alpha", false, true, false, CursorWithAlpha, GradedAlpha, 0xFF00FF00u,
         0xFF00FF00u},
        {"icon and mask", true, false, false, Icon, BinaryAlpha, 0u, 0xFF0000FFu},
        {"cursor and mask", false, false, false, Cursor, BinaryAlpha, 0u, 0xFF0000FFu},
        {"monochrome icon", true, false, true, Icon, BinaryAlpha, 0u, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        HICON handle = MakeIcon(c.icon, c.alpha, c.monochrome);
        ASSERT_NE(handle, nullptr) << c.name;
        cAlphaDIB dib;
        cICOparser reader;
        ASSERT_TRUE(reader.ConvertstdPicTo32bpp(handle, dib)) << c.name;
        EXPECT_EQ(dib.Width(), 4) << c.name;
        EXPECT_EQ(dib.Height(), 4) << c.name;
        EXPECT_EQ(dib.ImageType(), c.type) << c.name;
        EXPECT_EQ(dib.Alpha(), c.alphaKind) << c.name;
        EXPECT_EQ(reader.IconType(), c.icon ? 1 : 0) << c.name;
        EXPECT_EQ(reader.IconCount(), 1) << c.name;
        EXPECT_EQ(Px(dib, 0, 0), c.topLeft) << c.name;
        EXPECT_EQ(Px(dib, 1, 0), c.second) << c.name;
        if (c.alpha) {
            EXPECT_EQ(Px(dib, 1, 1), 0x80400000u) << c.name;
        }
        DestroyIcon(handle);
    }
    cAlphaDIB dib;
    cICOparser reader;
    EXPECT_FALSE(reader.ConvertstdPicTo32bpp(nullptr, dib));
    EXPECT_FALSE(reader.ConvertstdPicTo32bpp(reinterpret_cast<HICON>(std::uintptr_t{0x1234}), dib));
}

TEST(IconHandles, LoadedByHandlePictureAndResource) {
    HICON handle = MakeIcon(true, true, false);
    cAlphaDIB dib;
    ASSERT_TRUE(dib.LoadPicture_ByHandle(handle));
    EXPECT_EQ(dib.ImageType(), IconWithAlpha);
    DestroyIcon(handle);

    IPicture* picture =
        GraphicParsers::PictureFromHandle(MakeIcon(true, false, false), PICTYPE_ICON);
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(dib.LoadPicture_StdPicture(picture));
    EXPECT_EQ(dib.ImageType(), Icon);
    EXPECT_EQ(Px(dib, 0, 0), 0u);
    picture->Release();

    // The system's application icon, from user32's resources.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    ASSERT_TRUE(dib.LoadPicture_Resource(std::int32_t{32512}, std::int32_t{1}, user32));
    EXPECT_GT(dib.Width(), 0);
    EXPECT_TRUE(dib.ImageType() == Icon || dib.ImageType() == IconWithAlpha);
    EXPECT_FALSE(dib.LoadPicture_Resource(std::int32_t{4242}, std::int32_t{1}, user32));
}
