// cAlphaDIB on Windows: the pixels are a real DIB section that GDI and
// AlphaBlend use in place through the lent DC.
#include <windows.h>

#include <gtest/gtest.h>

#include "imaging/alpha_dib.h"

namespace {

TEST(AlphaDibWin, TheHandleIsABottomUp32BitDibSection) {
    cAlphaDIB img;
    // The height goes in as -3, yet the section must report 3 in both bmHeight and biHeight, so a
    // negative height does not select a top-down layout.
    ASSERT_TRUE(img.InitializeDIB(7, -3));
    DIBSECTION ds{};
    // GetObjectW returns the number of bytes it filled in. Only a DIB section fills a whole
    // DIBSECTION; an ordinary bitmap would fill just the BITMAP part and fail here.
    ASSERT_EQ(GetObjectW(static_cast<HBITMAP>(img.Handle()), sizeof(ds), &ds),
              static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmWidth, 7);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(ds.dsBm.bmBits, img.BitsPointer());
    EXPECT_EQ(ds.dsBmih.biHeight, 3) << "positive: bottom-up";
    EXPECT_EQ(ds.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
    // Copied before DestroyDIB so that the old handle can still be queried afterwards;
    // GetObjectType gives 0 for a handle that is no longer valid.
    HBITMAP handle = static_cast<HBITMAP>(img.Handle());
    img.DestroyDIB();
    EXPECT_EQ(GetObjectType(handle), 0u) << "the section is deleted";
}

TEST(AlphaDibWin, GdiDrawsIntoTheBufferThroughTheLentDc) {
    cAlphaDIB img;
    ASSERT_TRUE(img.InitializeDIB(4, 3));
    HDC dc = static_cast<HDC>(img.LoadDIBinDC(true));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), img.Handle());
    // The top-left pixel in GDI's coordinates is the first pixel of the
    // buffer's last row.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT rc{0, 0, 1, 1};
    FillRect(dc, &rc, red);
    DeleteObject(red);
    // GDI may batch drawing calls, so the queue is flushed before the pixels are read straight
    // from memory.
    GdiFlush();
    // With 3 rows stored bottom-up, GDI's row 0 is buffer row 2, hence the offset of two scan
    // lines. Bytes run blue, green, red, so index 2 is red and index 0 is blue.
    const std::uint8_t* topLeft = img.BitsPointer() + 2 * img.scanWidth();
    EXPECT_EQ(topLeft[2], 255);
    EXPECT_EQ(topLeft[0], 0);
    img.LoadDIBinDC(false);
    EXPECT_EQ(img.OwnDC(), nullptr);
    EXPECT_EQ(GetObjectType(dc), 0u) << "the lent DC is deleted";
}

TEST(AlphaDibWin, ManagedDcGivesTheStockBitmapBack) {
    cAlphaDIB img;
    img.ManageOwnDC(true);
    ASSERT_TRUE(img.InitializeDIB(2, 2));
    HDC dc = static_cast<HDC>(img.OwnDC());
    ASSERT_NE(dc, nullptr);
    // Taken before the image is selected, so the later comparison proves that this very bitmap
    // came back.
    HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
    img.LoadDIBinDC(true);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), img.Handle());
    img.LoadDIBinDC(false);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), stock);
    // A managed DC outlives LoadDIBinDC(false), unlike the lent DC of the previous test, which is
    // deleted.
    EXPECT_EQ(img.OwnDC(), dc);
}

TEST(AlphaDibWin, AlphaBlendReadsPremultipliedPixels) {
    cAlphaDIB src, dst;
    ASSERT_TRUE(src.InitializeDIB(1, 1));
    ASSERT_TRUE(src.SetPixel(0, 0, 0xFFFFFF, 128));  // white at half: stored 128
    ASSERT_TRUE(dst.InitializeDIB(1, 1));
    ASSERT_TRUE(dst.SetPixel(0, 0, 0x000000, 255));
    HDC s = static_cast<HDC>(src.LoadDIBinDC(true));
    HDC d = static_cast<HDC>(dst.LoadDIBinDC(true));
    // A constant alpha of 255 leaves the per-pixel alpha alone, and AC_SRC_ALPHA expects
    // premultiplied colour. Over black this gives 128 + 0 * (255 - 128) / 255 = 128; a source
    // stored as plain 255 would come out far brighter.
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(d, 0, 0, 1, 1, s, 0, 0, 1, 1, bf));
    GdiFlush();
    src.LoadDIBinDC(false);
    dst.LoadDIBinDC(false);
    std::int32_t a = 0;
    const std::int32_t c = dst.GetPixel(0, 0, a, true);
    EXPECT_NEAR(c & 0xFF, 128, 1);
    EXPECT_NEAR((c >> 16) & 0xFF, 128, 1);
}

TEST(AlphaDibWin, CapabilitiesFromTheSystemVersion) {
    cAlphaDIB img;
    OSVERSIONINFOW v{};
    // GetVersionExW fails unless the structure size is set first.
    v.dwOSVersionInfoSize = sizeof(v);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExW(&v));
#pragma GCC diagnostic pop
    ASSERT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    ASSERT_GT(v.dwMajorVersion, 4u);
    // Compared for equality, so an extra flag fails the test just as a missing one does.
    EXPECT_EQ(img.CapabilityFlags(), kCapNtFamily | kCapNt5OrLater | kCapAlphaBlendFriendly);
}

}  // namespace
