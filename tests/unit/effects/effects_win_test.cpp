// Regions, text and tiling with the real GDI: regions against the alpha
// channel they come from, text against GDI's own drawing of it, tiles on a
// device context.
#include <windows.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imaging/alpha_dib.h"
#include "util/scoped_win.h"
#include "imaging/pixels/alpha_shapes.h"
#include "imaging/platform/region_win.h"
#include "tests/unit/imaging/dc_surface_win.h"
#include "tests/unit/pictures.h"

namespace {

using pictures::All;
using pictures::Fill;
using pictures::Pixels;
using pictures::Px;

using Surface = test_win::DcSurface;

// Owns the font handle and deletes it at the end of its scope; copying is off because two owners
// would delete it twice. The negative height asks GDI for a character height rather than a cell
// height. Escapement is in tenths of a degree, so 900 is a quarter turn.
struct Font {
    HFONT h;
    explicit Font(int heightPx, int escapement = 0)
        : h(CreateFontW(-heightPx, 0, escapement, escapement, FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        CLEARTYPE_NATURAL_QUALITY, DEFAULT_PITCH, L"Arial")) {}
    ~Font() { DeleteObject(h); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
};

// A picture whose fourth row is fully transparent.
Pixels RegionPicture(int w, int h) {
    // Needs h of at least 4. The empty row tells the styles apart: a bounding box can run across
    // it, while row spans and exact pixels leave it out.
    Pixels px = pictures::Varied(w, h);
    for (int x = 0; x < w; ++x) px[3 * w + x] = 0;
    return px;
}

// Works out from the alpha bytes which pixels a style should cover and asks the region about them
// one by one. Style 0 is the box around all visible pixels, style 1 the span from the first to the
// last visible pixel of a row, and style 2 the visible pixels themselves.
TEST(RegionWin, StylesFollowTheAlphaChannel) {
    const int w = 11, h = 7;
    const Pixels px = RegionPicture(w, h);
    cAlphaDIB dib;
    Fill(dib, w, h, px);
    auto visible = [&](int x, int y) { return (px[y * w + x] >> 24) != 0; };
    // The bounds start inside out, so the first visible pixel sets all four.
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (visible(x, y)) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    for (std::int32_t style = 0; style <= 2; ++style) {
        HRGN region = static_cast<HRGN>(dib.CreateRegion(style, 5, -3));
        ASSERT_NE(region, nullptr) << style;
        for (int y = 0; y < h; ++y) {
            // A row with nothing visible keeps first = w and last = -1. No x satisfies both
            // comparisons, so style 1 expects nothing in that row.
            int first = w, last = -1;
            for (int x = 0; x < w; ++x)
                if (visible(x, y)) first = std::min(first, x), last = std::max(last, x);
            for (int x = 0; x < w; ++x) {
                bool want = visible(x, y);
                if (style == 1) want = x >= first && x <= last;
                if (style == 0) want = x >= left && x <= right && y >= top && y <= bottom;
                // The region was made with offset 5, -3, so picture pixel (0, 0) is looked up at
                // (5, -3).
                EXPECT_EQ(PtInRegion(region, x + 5, y - 3) != FALSE, want)
                    << "style " << style << " at " << x << "," << y;
            }
        }
        DeleteObject(region);
    }
    EXPECT_EQ(dib.CreateRegion(3), nullptr);
    EXPECT_EQ(dib.CreateRegion(-1), nullptr);

    dib.Alpha(NoAlpha);  // taken at its word: the whole rectangle
    for (std::int32_t style = 0; style <= 2; ++style) {
        HRGN region = static_cast<HRGN>(dib.CreateRegion(style));
        RECT box{};
        EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
        // Packs both sizes into one number, so that one check covers them: 11 x 7 gives 1107.
        EXPECT_EQ(box.right * 100 + box.bottom, w * 100 + h);
        DeleteObject(region);
    }
    cAlphaDIB clear;
    Fill(clear, 3, 3, Pixels(9, 0));
    // With nothing visible, no style makes an empty region; the result is null, the same as for an
    // unknown style.
    for (std::int32_t style = 0; style <= 2; ++style) EXPECT_EQ(clear.CreateRegion(style), nullptr);
}

// Builds a region from the same boxes in one call and in batches, and lets EqualRgn compare the
// areas. The floor on the box count keeps the batched way from passing on a list too short to
// split.
TEST(RegionWin, BatchesMakeTheSameRegion) {
    const Pixels px = RegionPicture(40, 30);
    cAlphaDIB dib;
    Fill(dib, 40, 30, px);
    std::vector<alpha_shapes::Box> boxes;
    alpha_shapes::RowBoxes({dib.BitsPointer(), 40, 30}, true, boxes);
    ASSERT_GT(boxes.size(), 100u);
    HRGN once = region_win::RegionInOneCall(boxes, 40);
    HRGN batched = region_win::RegionInBatches(boxes, 40, 7);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(batched, nullptr);
    EXPECT_TRUE(EqualRgn(once, batched));
    DeleteObject(once);
    DeleteObject(batched);
}

// GDI's own white-on-black drawing of the text: its blue bytes, top row
// first.
std::vector<std::uint8_t> GdiIntensity(HFONT font, const wchar_t* text, int w, int h) {
    // On a black surface, white text leaves the glyph coverage itself in the pixels: 0 where
    // nothing was drawn, 255 where a pixel is fully covered. The tests use this as their map of
    // where ink must be.
    Surface s(w, h, 0);
    HGDIOBJ old = SelectObject(s.dc, font);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, RGB(255, 255, 255));
    TextOutW(s.dc, 0, 0, text, static_cast<int>(wcslen(text)));
    // The old font goes back in because GDI will not delete a font that is still selected into a
    // device context, and the caller deletes this one later.
    SelectObject(s.dc, old);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(static_cast<std::uint8_t>(s.At(x, y)));
    return out;
}

// The size GDI gives the text on the screen's device context. The tests expect it as the size of a
// picture made by drawing text into an empty cAlphaDIB.
SIZE Extent(HFONT font, const wchar_t* text) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32W(screen, text, static_cast<int>(wcslen(text)), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size;
}

// Text drawn into an empty picture must give it the text's own size, with alpha exactly where GDI
// puts ink.
TEST(TextWin, AlphaWhereTheGlyphsAre) {
    Font font(24);
    const wchar_t* text = L"Hi|W";
    cAlphaDIB dib;
    ASSERT_TRUE(dib.DrawText_hFont(font.h, text, 0, 0, 0, 0, 0, 0x0000FF));  // red
    const SIZE size = Extent(font.h, text);
    ASSERT_EQ(dib.Width(), size.cx);
    ASSERT_EQ(dib.Height(), size.cy);
    EXPECT_EQ(dib.ImageType(), BitmapPremultiplied);
    const std::vector<std::uint8_t> gdi = GdiIntensity(font.h, text, size.cx, size.cy);
    int inked = 0;
    for (int y = 0; y < size.cy; ++y) {
        for (int x = 0; x < size.cx; ++x) {
            const std::uint32_t p = Px(dib, x, y);
            const std::uint32_t a = p >> 24;
            ASSERT_EQ(a != 0, gdi[y * size.cx + x] != 0) << x << "," << y;
            ASSERT_EQ(p & 0xFFFF, 0u) << "red only";
            // The text colour has red in its lowest byte, while a pixel has it in bits 16 to 23.
            // Full red premultiplied equals the alpha, so half coverage reads as 0x80800000.
            ASSERT_EQ(p >> 16 & 255, a) << "red at full strength, premultiplied";
            inked += a != 0;
        }
    }
    // Two blank pictures would agree with each other, so some ink is required.
    EXPECT_GT(inked, 20);

    // A font turned by its escapement draws upright: Angle does the turning.
    Font turned(24, 900);
    cAlphaDIB upright;
    ASSERT_TRUE(upright.DrawText_hFont(turned.h, text, 0, 0, 0, 0, 0, 0x0000FF));
    EXPECT_EQ(All(upright), All(dib));

    EXPECT_FALSE(upright.DrawText_hFont(font.h, L""));
    EXPECT_FALSE(upright.DrawText_hFont(nullptr, text));
}

TEST(TextWin, BackgroundAndOntoAPicture) {
    Font font(20);
    cAlphaDIB boxed;
    // The last argument gives a background colour. The picture then comes out opaque, with no
    // alpha in use, unlike text drawn without one.
    ASSERT_TRUE(boxed.DrawText_hFont(font.h, L"ok", 0, 0, 0, 0, 0, 0x000000, 0xFFFFFF));
    EXPECT_EQ(boxed.ImageType(), Bitmap);
    EXPECT_EQ(boxed.Alpha(), NoAlpha);
    int dark = 0;
    for (std::uint32_t p : All(boxed)) {
        ASSERT_EQ(p >> 24, 255u);
        // Black on white has equal channels, so the blue byte alone tells whether a pixel is more
        // than half covered.
        dark += (p & 0xFF) < 128;
    }
    EXPECT_GT(dark, 5);

    const int w = 60, h = 40;
    cAlphaDIB picture;
    Fill(picture, w, h, Pixels(w * h, 0xFF0000FF), NoAlpha);  // opaque blue
    const SIZE size = Extent(font.h, L"ok");
    const std::vector<std::uint8_t> gdi = GdiIntensity(font.h, L"ok", size.cx, size.cy);
    ASSERT_TRUE(picture.DrawText_hFont(font.h, L"ok", 0, 7, 5));  // black, no background
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Turns a picture position into one in the GDI drawing: with the text at (7, 5),
            // picture pixel (7, 5) is text pixel (0, 0).
            const int tx = x - 7, ty = y - 5;
            const bool ink =
                tx >= 0 && ty >= 0 && tx < size.cx && ty < size.cy && gdi[ty * size.cx + tx] != 0;
            const std::uint32_t p = Px(picture, x, y);
            ASSERT_EQ(p >> 24, 255u);
            // Black ink lowers the blue, so a pixel must differ from the fill exactly where GDI
            // drew, while its alpha stays 255.
            ASSERT_EQ(p != 0xFF0000FF, ink) << x << "," << y;
        }
    }
}

TEST(TextWin, OleFontAsItsFontHandle) {
    FONTDESC desc{sizeof(FONTDESC),
                  const_cast<LPOLESTR>(L"Arial"),
                  {},
                  FW_BOLD,
                  DEFAULT_CHARSET,
                  FALSE,
                  FALSE,
                  FALSE};
    // A CY counts in ten-thousandths, so 12 points are stored as 120000; the same factor is
    // divided out again below.
    desc.cySize.int64 = 12 * 10000;  // 12 points
    IFont* raw = nullptr;
    ASSERT_EQ(OleCreateFontIndirect(&desc, IID_IFont, reinterpret_cast<void**>(&raw)), S_OK);
    cAlphaDIB fromOle;
    CY size{};
    BSTR rawName = nullptr;
    SHORT charset = 0;
    {
        const scoped::Com<IFont> font(raw);
        ASSERT_TRUE(fromOle.DrawText_stdFont(font.get(), L"Size", 0, 0, 0, 0, 0, 0x00FF00));
        // The font object may report the face and size it settled on (Wine
        // does); the drawing follows what it reports.
        font->get_Size(&size);
        font->get_Name(&rawName);
        font->get_Charset(&charset);
    }
    // get_Name hands over a string that the caller must free. The holder has to live until
    // CreateFontW has read the name.
    const scoped::BString name(rawName);

    // -(20 x points) twips over the screen's twips per pixel.
    int twipsPerPixel = 15;
    {
        const scoped::WindowDc screen(nullptr);
        // An inch has 1440 twips, so a 96 dpi screen has 15 to the pixel. 12 points are 240 twips,
        // and the font height becomes -240 / 15 = -16.
        twipsPerPixel = 1440 / GetDeviceCaps(screen.get(), LOGPIXELSX);
    }
    const long twips = std::lround(20.0 * static_cast<double>(size.int64) / 10000);
    const scoped::Font same(CreateFontW(static_cast<int>(-twips / twipsPerPixel), 0, 0, 0, FW_BOLD,
                                        FALSE, FALSE, FALSE, static_cast<BYTE>(charset),
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                        CLEARTYPE_NATURAL_QUALITY, DEFAULT_PITCH, name.get()));
    cAlphaDIB fromHandle;
    ASSERT_TRUE(fromHandle.DrawText_hFont(same.get(), L"Size", 0, 0, 0, 0, 0, 0x00FF00));
    EXPECT_EQ(fromOle.Width(), fromHandle.Width());
    EXPECT_EQ(All(fromOle), All(fromHandle));
    EXPECT_FALSE(fromOle.DrawText_stdFont(nullptr, L"x"));
}

TEST(TileWin, OntoADeviceContext) {
    Pixels px = pictures::Varied(5, 3);
    for (std::uint32_t& p : px) p |= 0xFF000000;  // opaque: the copy onto the DC is exact
    cAlphaDIB dib;
    Fill(dib, 5, 3, px, NoAlpha);
    Surface s(24, 12, 0xFF000000);
    ASSERT_TRUE(dib.TileImage(s.dc, 2, 1, 20, 9, 0, 0, 1, 1, true, true, false));
    // A tile is 5 x 3 with a gap of 1 both ways, so tiles repeat every 6 columns and every 4 rows.
    const int period = 6, band = 4;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 24; ++x) {
            std::uint32_t want = 0;
            const int cx = x - 2, cy = y - 1;
            if (cx >= 0 && cy >= 0 && cx < 20 && cy < 9 && cy % band < 3) {
                // Every second band is shifted right by 5 / 2 + 1 = 3 pixels. Its first three
                // pixels then have a negative xx and belong to tile -1, which is partly cut off:
                // xx = -3 gives tx = 3, and xx = -1 gives tx = 5, the gap.
                const int xx = cx - ((cy / band) % 2 == 1 ? 5 / 2 + 1 : 0);
                const int k = xx >= 0 ? xx / period : -1;
                const int tx = xx - k * period;
                if (tx < 5) {
                    // Odd tiles are mirrored left to right. In C++ -1 % 2 is -1, so the test
                    // against 0 counts tile -1 as odd too; a test for 1 would miss it.
                    const bool mirrored = k % 2 != 0;
                    want = px[(cy % band) * 5 + (mirrored ? 4 - tx : tx)];
                }
            }
            // The top byte is masked off, so only colour is compared. Gaps and the area outside
            // the 20 x 9 rectangle must still show the black the surface started with.
            EXPECT_EQ(s.At(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
        }
    }
    EXPECT_FALSE(dib.TileImage(nullptr, 0, 0, 4, 4));

    // The drop shadow straight onto the DC: black where its box lies wholly
    // on the picture, nothing beyond its size.
    Surface white(12, 12, 0xFFFFFFFF);
    ASSERT_TRUE(dib.RenderDropShadow_JIT(white.dc, 0, 0, 1, 0x000000, 100));
    // The bound allows a shade just above black, while the far corner must keep its white
    // unchanged.
    EXPECT_LT(white.At(3, 2) & 0xFF, 0x08u);
    EXPECT_EQ(white.At(11, 11), 0xFFFFFFFFu);
}

}  // namespace
