// cAlphaDIB's text: a font handle or an OLE font object draws text into an
// image of its own (white on black when the text has no background, so the
// drawn intensity becomes the alpha), which is then drawn onto the picture
// with Render, or becomes the picture when there is none.
#include <windows.h>
#include <olectl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "imaging/alpha_dib.h"
#include "util/scoped_win.h"

namespace {

// What Measure finds and DrawLines needs to place the text. One lineHeight serves every line, so
// rows are evenly spaced, and width already includes the overhang once Measure has run.
struct TextBlock {
    // Views into the caller's text, not copies: that text must outlive the block.
    std::vector<std::wstring_view> lines;
    std::int32_t width = 0, lineHeight = 0, overhang = 0;
};

// Breaks at CR LF pairs only; a lone CR or LF stays inside its line. Empty lines are kept, so
// "a\r\n\r\nb" gives "a", "" and "b", and a trailing break adds an empty last line. The result
// holds at least one line, even for empty text.
std::vector<std::wstring_view> SplitLines(std::wstring_view text) {
    std::vector<std::wstring_view> lines;
    for (;;) {
        const std::size_t end = text.find(L"\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::wstring_view::npos) return lines;
        text.remove_prefix(end + 2);
    }
}

// The widest line plus the font's overhang, and the tallest line.
void Measure(HDC dc, HFONT font, TextBlock& block) {
    const scoped::Selection selected(dc, font);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) block.overhang = tm.tmOverhang;
    for (std::wstring_view line : block.lines) {
        // Zeroed for each line, so a measurement that fails adds nothing to the maximums.
        SIZE size{};
        GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &size);
        block.width = std::max<std::int32_t>(block.width, size.cx);
        block.lineHeight = std::max<std::int32_t>(block.lineHeight, size.cy);
    }
    // Added once, after the widest line is known; DrawLines takes it off again to find its
    // reference point.
    block.width += block.overhang;
}

// Alignment goes to GDI as its text-align flags, and x is the matching reference point within the
// block. The device context gets its former settings back at the end.
void DrawLines(HDC dc, HFONT font, const TextBlock& block, std::int32_t alignment,
               COLORREF textColor, COLORREF backColor) {
    const scoped::Selection selected(dc, font);  // put back last, after the settings below
    const COLORREF previousText = SetTextColor(dc, textColor);
    const COLORREF previousBack = SetBkColor(dc, backColor);
    // Background mode 3 is not one of the documented modes: the platform
    // decides whether the text cells are painted; they take the background
    // colour, which is the fill (black for text alone) either way.
    const int previousMode = SetBkMode(dc, 3);
    const UINT previousAlign = SetTextAlign(dc, static_cast<UINT>(alignment));
    std::int32_t x = 0;
    // Centre (6) contains the bit for right (2), so it has to be tested first. With a width of 103
    // and an overhang of 3, centred lines are placed at x = 50, right-aligned ones at 100 and the
    // others at 0.
    if ((alignment & 6) == 6) {
        x = (block.width - block.overhang) / 2;
    } else if (alignment & 2) {
        x = block.width - block.overhang;
    }
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const std::wstring_view line = block.lines[i];
        TextOutW(dc, x, static_cast<int>(i) * block.lineHeight, line.data(),
                 static_cast<int>(line.size()));
    }
    // GDI may batch its calls; the flush makes sure the pixels are in the bitmap before ToAlpha
    // reads them directly.
    GdiFlush();
    SetTextAlign(dc, previousAlign);
    // Zero means that setting the mode failed, so there is no earlier mode to put back.
    if (previousMode != 0) SetBkMode(dc, previousMode);
    SetBkColor(dc, previousBack);
    SetTextColor(dc, previousText);
}

// 32-bit premultiplied pixels from the drawing: opaque over a
// background, else the blue byte of the white-on-black drawing as alpha.
void ToAlpha(cAlphaDIB& text, std::int32_t foreColor, bool withBackground) {
    std::uint8_t* px = text.BitsPointer();
    const std::size_t count = static_cast<std::size_t>(text.Width()) * text.Height();
    if (withBackground) {
        // GDI drawing doesn't maintain the alpha byte, so each pixel is made opaque here.
        for (std::size_t i = 0; i < count; ++i) px[i * 4 + 3] = 255;
        text.SetImageType(Bitmap);
        text.Alpha(NoAlpha);
        return;
    }
    const auto fore = static_cast<std::uint32_t>(foreColor) & 0xFFFFFF;
    // A COLORREF holds red in its low byte while the pixels are stored blue, green, red, hence the
    // reversed order: pure red, 0x0000FF, gives {0, 0, 255}.
    const std::uint32_t channels[3] = {fore >> 16 & 255, fore >> 8 & 255, fore & 255};
    bool graded = false;
    for (std::size_t i = 0; i < count; ++i, px += 4) {
        // Read before the loop below overwrites this same byte with the text's blue.
        const std::uint32_t intensity = px[0];
        if (intensity == 0) {
            std::memset(px, 0, 4);
            continue;
        }
        // One value other than 0 and 255 is enough to make the whole image graded; otherwise its
        // alpha is binary.
        graded = graded || intensity != 255;
        // Premultiplying: a channel of 200 at intensity 128 becomes 200 * 128 / 255 = 100, so no
        // channel can exceed its alpha.
        for (int c = 0; c < 3; ++c)
            px[c] = static_cast<std::uint8_t>(channels[c] * intensity / 255);
        px[3] = static_cast<std::uint8_t>(intensity);
    }
    text.SetImageType(BitmapPremultiplied);
    text.Alpha(graded ? GradedAlpha : BinaryAlpha);
}

// Shared end of both DrawText methods: measures the lines, draws them into an image just large
// enough, turns that into alpha pixels and hands it to the picture.
bool RenderTextCore(cAlphaDIB& picture, HFONT font, std::wstring_view text, std::int32_t alignment,
                    std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                    std::int32_t destHeight, std::int32_t foreColor, std::int32_t backColor,
                    std::int32_t opacity, std::int32_t grayScale, float angle,
                    bool centerOnDestXY) {
    if (text.empty()) return false;
    TextBlock block;
    block.lines = SplitLines(text);

    if (picture.Handle() != nullptr) {
        // The picture is taken out of its device context afterwards only if it wasn't selected
        // before, so a caller in the middle of drawing keeps its selection.
        const bool wasSelected = picture.PrevBitmap() != nullptr;
        Measure(static_cast<HDC>(picture.LoadDIBinDC(true)), font, block);
        if (!wasSelected) picture.LoadDIBinDC(false);
    } else {
        const scoped::WindowDc screen(nullptr);
        if (screen.get() == nullptr) return false;
        Measure(screen.get(), font, block);
    }

    cAlphaDIB image;
    const std::int32_t height = block.lineHeight * static_cast<std::int32_t>(block.lines.size());
    if (!image.InitializeDIB(block.width, height)) return false;
    HDC dc = static_cast<HDC>(image.LoadDIBinDC(true));
    if (dc == nullptr) return false;
    // Any negative colour means no background; 0 is a real black one and gives an opaque block.
    const bool withBackground = backColor >= 0;
    if (withBackground) {
        const scoped::Brush brush(CreateSolidBrush(static_cast<COLORREF>(backColor)));
        if (brush.get() != nullptr) {
            const RECT all{-1, -1, block.width + 1, height + 1};
            FillRect(dc, &all, brush.get());
        }
        DrawLines(dc, font, block, alignment, static_cast<COLORREF>(foreColor),
                  static_cast<COLORREF>(backColor));
    } else {
        // The text colour plays no part in the drawing here; ToAlpha puts it in afterwards.
        DrawLines(dc, font, block, alignment, RGB(255, 255, 255), RGB(0, 0, 0));
    }
    image.LoadDIBinDC(false);
    ToAlpha(image, foreColor, withBackground);

    if (picture.Handle() == nullptr) {
        // An empty picture takes over the text image at its natural size; position, destination
        // size, opacity, grayscale and angle are not applied.
        picture.SwapDIBs(&image);
        return true;
    }
    // The kept GDI+ object is dropped before the picture's pixels change; the GDI+ saves use a
    // fresh one while none is kept.
    picture.CachedGdiPlus().reset();
    return image.Render(nullptr, destX, destY, destWidth, destHeight, 0, 0, 0, 0, opacity, true,
                        true, &picture, grayScale, 0, angle, centerOnDestXY);
}

}  // namespace

// The caller's font is neither changed nor deleted; only the upright copy made here is freed on
// return.
bool cAlphaDIB::DrawText_hFont(void* theFontHandle, std::wstring_view theText,
                               std::int32_t Alignment, std::int32_t destX, std::int32_t destY,
                               std::int32_t destWidth, std::int32_t destHeight,
                               std::int32_t ForeColor, std::int32_t BackColor, std::int32_t Opacity,
                               std::int32_t grayScale, float Angle, bool CenterOnDestXY) {
    if (theFontHandle == nullptr) return false;
    HFONT font = static_cast<HFONT>(theFontHandle);
    // Turning is Angle's job: a font drawn at an angle is used upright.
    scoped::Font upright;
    LOGFONTW lf{};
    if (GetObjectW(font, sizeof lf, &lf) == sizeof lf &&
        (lf.lfEscapement != 0 || lf.lfOrientation != 0)) {
        lf.lfEscapement = lf.lfOrientation = 0;
        upright = scoped::Font(CreateFontIndirectW(&lf));
    }
    // If the upright copy could not be created, the font is used as it came.
    return RenderTextCore(*this, upright.get() != nullptr ? upright.get() : font, theText,
                          Alignment, destX, destY, destWidth, destHeight, ForeColor, BackColor,
                          Opacity, grayScale, Angle, CenterOnDestXY);
}

// Builds a GDI font of its own from the font object's properties and frees it after drawing.
bool cAlphaDIB::DrawText_stdFont(IFont* theFont, std::wstring_view theText, std::int32_t Alignment,
                                 std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                                 std::int32_t destHeight, std::int32_t ForeColor,
                                 std::int32_t BackColor, std::int32_t Opacity,
                                 std::int32_t grayScale, float Angle, bool CenterOnDestXY) {
    if (theFont == nullptr) return false;
    LOGFONTW lf{};
    // The getters' results aren't checked, so these defaults stand for a property that can't be
    // read.
    SHORT charset = DEFAULT_CHARSET, weight = FW_NORMAL;
    BOOL italic = FALSE, underline = FALSE, strike = FALSE;
    CY size{};
    BSTR raw = nullptr;
    theFont->get_Charset(&charset);
    theFont->get_Weight(&weight);
    theFont->get_Italic(&italic);
    theFont->get_Underline(&underline);
    theFont->get_Strikethrough(&strike);
    theFont->get_Size(&size);
    if (SUCCEEDED(theFont->get_Name(&raw))) {
        const scoped::BString name(raw);
        // Copies at most 31 characters; the zeroed structure supplies the terminator for a longer
        // name.
        if (name.get() != nullptr) wcsncpy(lf.lfFaceName, name.get(), LF_FACESIZE - 1);
    }
    // Height in pixels from the size in points: -(20 x Size) twips, each
    // operand of the integer division rounded (halves to even) first.
    int dpi = 96;
    {
        const scoped::WindowDc screen(nullptr);
        if (screen.get() != nullptr) dpi = GetDeviceCaps(screen.get(), LOGPIXELSX);
    }
    // 15 at 96 dpi and 12 at 120. The lower bound of 1 keeps the division below from dividing by
    // zero at extreme resolutions.
    const long twipsPerPixel = std::max(1L, std::lrint(1440.0 / (dpi > 0 ? dpi : 96)));
    // A CY counts in ten-thousandths: 12 points are stored as 120000, giving -240 twips and, at 15
    // per pixel, a height of -16. The division drops the fraction, so 10 points give -200 / 15 =
    // -13. A negative height asks GDI for the character height rather than the cell height.
    const long twips = std::lrint(-20.0 * static_cast<double>(size.int64) / 10000.0);
    lf.lfHeight = static_cast<LONG>(twips / twipsPerPixel);
    lf.lfWeight = weight;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfUnderline = underline ? TRUE : FALSE;
    lf.lfStrikeOut = strike ? TRUE : FALSE;
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    const scoped::Font font(CreateFontIndirectW(&lf));
    if (font.get() == nullptr) return false;
    return RenderTextCore(*this, font.get(), theText, Alignment, destX, destY, destWidth,
                          destHeight, ForeColor, BackColor, Opacity, grayScale, Angle,
                          CenterOnDestXY);
}
