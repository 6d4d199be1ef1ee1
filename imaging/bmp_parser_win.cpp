// cBMPparser's Windows side: platform picture objects and GDI bitmaps into a
// cAlphaDIB, and the platform's picture decoder for data the engine's own
// bitmap decoders do not take (JPEG, metafiles).
#include <windows.h>
#include <olectl.h>

#include <cmath>
#include <cstring>

#include "imaging/alpha_dib.h"
#include "imaging/bmp_parser.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/platform/graphic_parsers_win.h"
#include "util/scoped_win.h"

namespace {

// The screen's pixels per inch, horizontally and vertically.
void ScreenDensity(int& x, int& y) {
    x = y = 96;
    const scoped::WindowDc screen(nullptr);
    if (screen.get() == nullptr) return;
    if (const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSX); dpi > 0) x = dpi;
    if (const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY); dpi > 0) y = dpi;
}

// HIMETRIC (0.01 mm) to pixels at the exact density, rounded half to even.
// Whole twips per pixel (1440 \ dpi) would count 7 for 7.5 at 192 dpi and
// make a picture 7 % too large.
std::int32_t HimetricToPixels(long himetric, int dpi) {
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(himetric) * dpi / 2540.0));
}

void SetAllAlpha(cAlphaDIB& host) {
    std::uint8_t* p = host.BitsPointer();
    const std::size_t count = static_cast<std::size_t>(host.Width()) * host.Height();
    for (std::size_t i = 0; i < count; ++i) p[i * 4 + 3] = 255;
}

// Copies a 32-bit bitmap handle's rows; False when they cannot be had.
bool Copy32(HBITMAP bitmap, const BITMAP& bm, cAlphaDIB& host) {
    const std::size_t imageBytes = static_cast<std::size_t>(host.Width()) * host.Height() * 4;
    if (bm.bmBits != nullptr) {
        const std::size_t bytes = static_cast<std::size_t>(bm.bmWidthBytes) * host.Height();
        std::memcpy(host.BitsPointer(), bm.bmBits, bytes < imageBytes ? bytes : imageBytes);
        return true;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = host.Width();
    bi.bmiHeader.biHeight = host.Height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const scoped::WindowDc screen(nullptr);
    const int lines = GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(host.Height()),
                                host.BitsPointer(), &bi, DIB_RGB_COLORS);
    return lines == host.Height();
}

void BlitBitmap(HBITMAP bitmap, HDC target, std::int32_t width, std::int32_t height) {
    const scoped::MemoryDc source(CreateCompatibleDC(nullptr));
    if (!source.get()) return;
    const scoped::Selection selected(source.get(), bitmap);
    BitBlt(target, 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
}

}  // namespace

bool cBMPparser::ConvertstdPicTo32bpp(IPicture* stdPic, void* handle, cAlphaDIB& cHost,
                                      std::int32_t /*bitCount*/) {
    std::int32_t width = 0, height = 0;
    SHORT type = PICTYPE_NONE;
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    BITMAP bm{};
    if (stdPic != nullptr) {
        if (FAILED(stdPic->get_Type(&type)) || type == PICTYPE_NONE ||
            type == PICTYPE_UNINITIALIZED) {
            return false;
        }
        stdPic->get_Width(&hmWidth);
        stdPic->get_Height(&hmHeight);
        int dpiX, dpiY;
        ScreenDensity(dpiX, dpiY);
        width = HimetricToPixels(hmWidth, dpiX);
        height = HimetricToPixels(hmHeight, dpiY);
    } else {
        if (handle == nullptr || GetObjectA(handle, sizeof bm, &bm) == 0) return false;
        width = bm.bmWidth;
        height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    }
    if (!cHost.InitializeDIB(width, height)) return false;
    HDC dc = static_cast<HDC>(cHost.LoadDIBinDC(true));

    bool from32 = false;
    if (stdPic == nullptr) {
        HBITMAP bitmap = static_cast<HBITMAP>(handle);
        if (bm.bmBitsPixel == 32) {
            GdiFlush();
            from32 = Copy32(bitmap, bm, cHost);
        }
        if (!from32) BlitBitmap(bitmap, dc, width, height);
    } else {
        const bool metafile = type == PICTYPE_METAFILE || type == PICTYPE_ENHMETAFILE;
        if (metafile) {
            std::memset(cHost.BitsPointer(), 255, static_cast<std::size_t>(width) * height * 4);
        }
        // From the picture's top-left corner, with a negative height so it
        // comes out upright.
        stdPic->Render(dc, 0, 0, width, height, 0, hmHeight, hmWidth, -hmHeight, nullptr);
    }
    GdiFlush();
    cHost.LoadDIBinDC(false);

    if (from32) {
        std::int32_t kind = 0, hint = 0;
        GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), true, kind,
                                             hint);
        cHost.Alpha(kind);
        cHost.SetImageType(hint);
    } else if (stdPic != nullptr && (type == PICTYPE_METAFILE || type == PICTYPE_ENHMETAFILE)) {
        // GDI clears the alpha byte of each pixel it draws into a 32-bit
        // bitmap: whatever still has 255 was not drawn.
        std::uint8_t* p = cHost.BitsPointer();
        const std::size_t count = static_cast<std::size_t>(width) * height;
        bool anyClear = false;
        for (std::size_t i = 0; i < count; ++i, p += 4) {
            if (p[3] == 255) {
                std::memset(p, 0, 4);
                anyClear = true;
            } else {
                p[3] = 255;
            }
        }
        cHost.Alpha(anyClear ? BinaryAlpha : NoAlpha);
        cHost.SetImageType(type == PICTYPE_METAFILE ? Metafile : EnhMetafile);
    } else {
        SetAllAlpha(cHost);
        cHost.Alpha(NoAlpha);
        cHost.SetImageType(stdPic != nullptr && type == PICTYPE_ICON ? Icon : Bitmap);
    }
    return true;
}

namespace bmp_platform {

bool DecodeWithPlatform(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length,
                        cAlphaDIB& cHost, std::int32_t bitCount) {
    const scoped::Com<IPicture> picture(GraphicParsers::PictureFromBytes(bytes, offset, length));
    if (picture.get() == nullptr) return false;
    cBMPparser parser;
    return parser.ConvertstdPicTo32bpp(picture.get(), nullptr, cHost, bitCount);
}

}  // namespace bmp_platform
