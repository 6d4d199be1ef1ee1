// imgcli's text and region operations through GDI.
#include <windows.h>

#include "imaging/alpha_dib.h"
#include "tools/imgcli/gdi_operations.h"

namespace imgcli {

// Both functions change the caller's picture in place and return false with a reason the caller
// can print. Text is drawn straight into the picture through its own text method. The region is
// painted into a second picture of the same size, given its alpha there and swapped in at the end,
// so a failed allocation leaves the original alone.
bool DrawTextOnto(cAlphaDIB& dib, const std::wstring& text, std::int32_t x, std::int32_t y,
                  std::int32_t color, std::int32_t sizePx, std::string& reason) {
    // A negative height makes GDI match the characters themselves to sizePx, not the taller line
    // cell.
    HFONT font = CreateFontW(-sizePx, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_NATURAL_QUALITY,
                             DEFAULT_PITCH, L"Arial");
    if (font == nullptr) {
        reason = "no font for --text";
        return false;
    }
    const bool drawn = dib.DrawText_hFont(font, text, 0, x, y, 0, 0, color);
    DeleteObject(font);
    if (!drawn) reason = "the text could not be drawn";
    return drawn;
}

bool RegionMask(cAlphaDIB& dib, std::int32_t style, std::string& reason) {
    HRGN region = static_cast<HRGN>(dib.CreateRegion(style));
    cAlphaDIB mask;
    if (!mask.InitializeDIB(dib.Width(), dib.Height())) {
        if (region != nullptr) DeleteObject(region);
        reason = "no memory for the region's picture";
        return false;
    }
    if (region != nullptr) {
        HDC dc = static_cast<HDC>(mask.LoadDIBinDC(true));
        FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // GDI may hold the fill in a batch; it has to reach the bitmap before the loop below reads
        // the bytes directly.
        GdiFlush();
        mask.LoadDIBinDC(false);
        DeleteObject(region);
    }
    // GDI's fill says nothing about alpha: white pixels become opaque.
    std::uint8_t* px = mask.BitsPointer();
    const std::size_t count = static_cast<std::size_t>(mask.Width()) * mask.Height();
    for (std::size_t i = 0; i < count; ++i, px += 4) px[3] = px[0] != 0 ? 255 : 0;
    std::int32_t kind = 0, hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(mask), false, kind, hint);
    mask.Alpha(kind);
    mask.SetImageType(BitmapPremultiplied);
    dib.SwapDIBs(&mask);
    return true;
}

}  // namespace imgcli
