// Render through AlphaBlend and the own path onto real device contexts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/alpha_dib.h"
#include "tests/unit/imaging/dc_surface_win.h"

namespace {

using test_win::DcSurface;

void Fill(cAlphaDIB& dib, int w, int h, std::uint32_t px) {
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    for (int i = 0; i < w * h; ++i) std::memcpy(dib.BitsPointer() + i * 4, &px, 4);
    dib.Alpha(px >> 24 == 255 ? NoAlpha : GradedAlpha);
}

}  // namespace

TEST(RenderWin, AlphaBlendOntoDcAndHost) {
    cAlphaDIB picture;
    Fill(picture, 2, 2, 0xFFC80000);
    ASSERT_TRUE(picture.isAlphaBlendFriendly());
    DcSurface surface(4, 4, 0xFF000000);
    ASSERT_TRUE(picture.Render(surface.dc, 1, 1));
    EXPECT_EQ(surface.At(1, 1) & 0xFFFFFF, 0xC80000u);
    EXPECT_EQ(surface.At(0, 0) & 0xFFFFFF, 0u);
    cAlphaDIB host;
    Fill(host, 3, 3, 0xFF000000);
    ASSERT_TRUE(picture.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &host));
    std::uint32_t v;
    std::memcpy(&v, host.BitsPointer(), 4);  // bottom-left of the host: outside the picture
    EXPECT_EQ(v, 0xFF000000u);
    std::memcpy(&v, host.BitsPointer() + (2 * 3) * 4, 4);  // top-left
    EXPECT_EQ(v & 0xFFFFFF, 0xC80000u);
    EXPECT_EQ(host.PrevBitmap(), nullptr) << "the host is taken back";
}

TEST(RenderWin, OwnPathThroughA24BitCopy) {
    cAlphaDIB picture;
    Fill(picture, 2, 1, 0x80320000);  // red 50 at alpha 128
    picture.isAlphaBlendFriendly(false);
    DcSurface surface(3, 1, 0x00646464);
    ASSERT_TRUE(
        picture.Render(surface.dc, 1, 0, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, -1, 50));
    EXPECT_EQ(surface.At(0, 0) & 0xFFFFFF, 0x646464u);
    // Lightened first (50 %: + 64 each, at most the alpha), then 127 x D / 255 + S.
    EXPECT_EQ(surface.At(1, 0) & 0xFFFFFF, 0xA37171u);
}
