// cICOparser: an icon or cursor handle into an image, through the system's
// icon information, its bitmaps and, for monochrome icons, its drawing.
#include <windows.h>

#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/ico_parser.h"
#include "imaging/pixels/graphic_parsers.h"
#include "util/scoped_win.h"

namespace {

// The bitmap's rows as 32-bit pixels, bottom row first, into `bits`.
bool Read32(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t height, void* bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A positive height asks for bottom-up rows; a negative one would turn the picture over.
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // GetDIBits returns the number of rows copied, so a partial read counts as a failure too.
    return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bits, &bi, DIB_RGB_COLORS) == height;
}

// The mask bitmap as 1-bit rows (black and white palette), bottom row first.
bool ReadMask(HDC dc, HBITMAP mask, std::int32_t width, std::int32_t height,
              std::vector<std::uint8_t>& rows) {
    // BITMAPINFO has room for one colour only, but a 1-bit bitmap has two and GetDIBits writes
    // both, so the header gets a table of its own size.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } bi{};
    bi.header.biSize = sizeof(BITMAPINFOHEADER);
    bi.header.biWidth = width;
    bi.header.biHeight = height;
    bi.header.biPlanes = 1;
    bi.header.biBitCount = 1;
    bi.header.biCompression = BI_RGB;
    bi.colours[1] = {255, 255, 255, 0};
    // GetDIBits pads each row to a multiple of four bytes: 48 pixels need 6 bytes and take 8. The
    // buffer has to allow for that, or the read would run past its end.
    rows.assign(static_cast<std::size_t>(GraphicParsers::AlignedScanWidth(1, width)) * height, 0);
    return GetDIBits(dc, mask, 0, static_cast<UINT>(height), rows.data(),
                     reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS) == height;
}

}  // namespace

// There are two ways to the picture. A colour bitmap with alpha is taken as it is; otherwise the
// colours, or for a monochrome icon a drawing of it, are combined with the mask. GetIconInfo makes
// copies of the bitmaps, so Handle stays the caller's.
bool cICOparser::ConvertstdPicTo32bpp(void* Handle, cAlphaDIB& cHost) {
    if (Handle == nullptr) return false;
    ICONINFO iconInfo{};
    if (!GetIconInfo(static_cast<HICON>(Handle), &iconInfo)) return false;
    // The icon information's bitmaps are ours to delete, whatever happens.
    const scoped::Bitmap colour(iconInfo.hbmColor);
    const scoped::Bitmap mask(iconInfo.hbmMask);
    const bool isIcon = iconInfo.fIcon != FALSE;
    info_ = {};
    info_.type = isIcon ? 1 : 0;
    // The properties now describe one made-up entry. It exists before any pixels are read, so the
    // return value, not IconCount(), tells whether an image came. There are no file bytes behind
    // it, hence the empty view_.
    info_.entries.resize(1);
    view_ = {};
    lastError_ = ico::Error::None;
    pngError_ = png::Error::None;

    scoped::WindowDc screen(nullptr);
    if (colour.get() != nullptr) {
        BITMAP bm{};
        if (GetObjectW(colour.get(), sizeof bm, &bm) == 0) return false;
        if (!cHost.InitializeDIB(bm.bmWidth, bm.bmHeight)) return false;
        if (!Read32(screen.get(), colour.get(), cHost.Width(), cHost.Height(),
                    cHost.BitsPointer())) {
            cHost.DestroyDIB();
            return false;
        }
        const std::uint8_t* px = cHost.BitsPointer();
        const std::size_t count = static_cast<std::size_t>(cHost.Width()) * cHost.Height();
        bool carriesAlpha = false;
        // Alpha is the fourth byte of a pixel, so pixel 2 has it at byte 11. One non-zero value is
        // enough and ends the search; a bitmap without alpha has zeros throughout.
        for (std::size_t i = 0; i < count && !carriesAlpha; ++i) carriesAlpha = px[4 * i + 3] != 0;
        // With real alpha the mask is not needed, and this path returns before it is looked at.
        if (carriesAlpha) {
            std::int32_t kind = 0;
            std::int32_t hint = 0;
            GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), true, kind,
                                                 hint);
            cHost.Alpha(kind);
            cHost.SetImageType(isIcon ? IconWithAlpha : CursorWithAlpha);
            // The entry's size fields are single bytes as in an icon file, where 256 is written as
            // 0; the cast gives just that.
            info_.entries[0].width = static_cast<std::uint8_t>(cHost.Width());
            info_.entries[0].height = static_cast<std::uint8_t>(cHost.Height());
            info_.entries[0].bitCount = 32;
            return true;
        }
    }
    // No alpha, or a monochrome icon: the mask decides what shows.
    BITMAP bm{};
    // The colour pixels may already be in cHost here, but without a mask nothing says which of
    // them show, so they are dropped.
    if (mask.get() == nullptr || GetObjectW(mask.get(), sizeof bm, &bm) == 0) {
        cHost.DestroyDIB();
        return false;
    }
    if (colour.get() == nullptr) {
        // The mask holds the AND mask over the XOR one: half its height.
        if (!cHost.InitializeDIB(bm.bmWidth, bm.bmHeight / 2)) return false;
        // The image has to be selected into a device context for DrawIcon to draw on its pixels.
        // The call with false below ends that and must stay paired with this one.
        HDC dc = static_cast<HDC>(cHost.LoadDIBinDC(true));
        DrawIcon(dc, 0, 0, static_cast<HICON>(Handle));
        cHost.LoadDIBinDC(false);
    }
    const std::int32_t width = cHost.Width();
    const std::int32_t height = cHost.Height();
    std::vector<std::uint8_t> rows;
    const std::int32_t maskHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    // A mask lower than the image would make maskHeight - height negative and the pointer below
    // would lie before the buffer. The mask is read at its full height but at the image's width,
    // so both have the same columns.
    if (maskHeight < height || !ReadMask(screen.get(), mask.get(), width, maskHeight, rows)) {
        cHost.DestroyDIB();
        return false;
    }
    // The AND mask is the top `height` rows: the last ones of a bottom-up read.
    const std::size_t rowBytes =
        static_cast<std::size_t>(GraphicParsers::AlignedScanWidth(1, width));
    const codec::PixelSpan pixels{cHost.BitsPointer(), static_cast<std::size_t>(width) * height * 4,
                                  static_cast<std::uint32_t>(width),
                                  static_cast<std::uint32_t>(height)};
    // For a monochrome 32 x 32 icon the mask is 64 rows of 4 bytes, so 32 rows or 128 bytes are
    // skipped. A colour icon's mask is as high as the image and nothing is skipped.
    ico::ApplyMask(rows.data() + rowBytes * static_cast<std::size_t>(maskHeight - height), rowBytes,
                   pixels);
    info_.entries[0].width = static_cast<std::uint8_t>(width);
    info_.entries[0].height = static_cast<std::uint8_t>(height);
    // Only the AND mask is counted: 4 bytes by 32 rows gives 128 for a 32 x 32 icon.
    info_.entries[0].bytes =
        static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(height));
    cHost.SetImageType(isIcon ? Icon : Cursor);
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    // This has to come after ApplyMask, which settles what is transparent; before it the scan
    // would judge unfinished pixels.
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), false, kind, hint);
    cHost.Alpha(kind);
    return true;
}
