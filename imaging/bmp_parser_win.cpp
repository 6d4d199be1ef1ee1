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

// Screen twips per pixel, as whole numbers (1440 twips to the inch).
void TwipsPerPixel(int& x, int& y) {
    x = y = 15;
    int dpiX = 0, dpiY = 0;
    {
        const scoped::WindowDc screen(nullptr);
        if (screen.get() == nullptr) return;
        dpiX = GetDeviceCaps(screen.get(), LOGPIXELSX);
        dpiY = GetDeviceCaps(screen.get(), LOGPIXELSY);
    }
    if (dpiX > 0) x = 1440 / dpiX;
    if (dpiY > 0) y = 1440 / dpiY;
}

// HIMETRIC (0.01 mm) to pixels, rounded half to even.
std::int32_t HimetricToPixels(long himetric, int twipsPerPixel) {
    return static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(himetric) * 1440.0 / 2540.0 / twipsPerPixel));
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
        int twipsX, twipsY;
        TwipsPerPixel(twipsX, twipsY);
        width = HimetricToPixels(hmWidth, twipsX);
        height = HimetricToPixels(hmHeight, twipsY);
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
