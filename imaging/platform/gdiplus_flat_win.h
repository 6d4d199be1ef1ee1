// GDI+'s flat API as the bridge uses it: gdiplus.dll is loaded at run time
// by its plain name and each function looked up by name, so a system
// without GDI+ runs the engine without it. The platform headers give the
// records (ImageCodecInfo, EncoderParameters, ColorMatrix) with their 64-bit
// layout; no function of theirs is linked. Also the encoder look-up and the
// memory streams GDI+ reads from and writes to.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace gdiplus_flat {

using Gdiplus::GpStatus;

struct Api {
    GpStatus(WINAPI* GdiplusStartup)(ULONG_PTR*, const Gdiplus::GdiplusStartupInput*,
                                     Gdiplus::GdiplusStartupOutput*);
    VOID(WINAPI* GdiplusShutdown)(ULONG_PTR);
    GpStatus(WINGDIPAPI* GdipLoadImageFromFile)(GDIPCONST WCHAR*, Gdiplus::GpImage**);
    GpStatus(WINGDIPAPI* GdipLoadImageFromStream)(IStream*, Gdiplus::GpImage**);
    GpStatus(WINGDIPAPI* GdipGetImageBounds)(Gdiplus::GpImage*, Gdiplus::GpRectF*,
                                             Gdiplus::GpUnit*);
    GpStatus(WINGDIPAPI* GdipCreateFromHDC)(HDC, Gdiplus::GpGraphics**);
    GpStatus(WINGDIPAPI* GdipDeleteGraphics)(Gdiplus::GpGraphics*);
    GpStatus(WINGDIPAPI* GdipDrawImageRectRectI)(Gdiplus::GpGraphics*, Gdiplus::GpImage*, INT,
                                                 INT, INT, INT, INT, INT, INT, INT,
                                                 Gdiplus::GpUnit,
                                                 GDIPCONST Gdiplus::GpImageAttributes*,
                                                 Gdiplus::DrawImageAbort, VOID*);
    GpStatus(WINGDIPAPI* GdipDisposeImage)(Gdiplus::GpImage*);
    GpStatus(WINGDIPAPI* GdipCreateBitmapFromScan0)(INT, INT, INT, Gdiplus::PixelFormat, BYTE*,
                                                    Gdiplus::GpBitmap**);
    GpStatus(WINGDIPAPI* GdipImageRotateFlip)(Gdiplus::GpImage*, Gdiplus::RotateFlipType);
    GpStatus(WINGDIPAPI* GdipSetInterpolationMode)(Gdiplus::GpGraphics*,
                                                   Gdiplus::InterpolationMode);
    GpStatus(WINGDIPAPI* GdipCreateImageAttributes)(Gdiplus::GpImageAttributes**);
    GpStatus(WINGDIPAPI* GdipSetImageAttributesColorMatrix)(Gdiplus::GpImageAttributes*,
                                                            Gdiplus::ColorAdjustType, BOOL,
                                                            GDIPCONST Gdiplus::ColorMatrix*,
                                                            GDIPCONST Gdiplus::ColorMatrix*,
                                                            Gdiplus::ColorMatrixFlags);
    GpStatus(WINGDIPAPI* GdipDisposeImageAttributes)(Gdiplus::GpImageAttributes*);
    GpStatus(WINGDIPAPI* GdipRotateWorldTransform)(Gdiplus::GpGraphics*, Gdiplus::REAL,
                                                   Gdiplus::GpMatrixOrder);
    GpStatus(WINGDIPAPI* GdipTranslateWorldTransform)(Gdiplus::GpGraphics*, Gdiplus::REAL,
                                                      Gdiplus::REAL, Gdiplus::GpMatrixOrder);
    GpStatus(WINGDIPAPI* GdipGetImageEncodersSize)(UINT*, UINT*);
    GpStatus(WINGDIPAPI* GdipGetImageEncoders)(UINT, UINT, Gdiplus::ImageCodecInfo*);
    GpStatus(WINGDIPAPI* GdipSaveImageToStream)(Gdiplus::GpImage*, IStream*, GDIPCONST CLSID*,
                                                GDIPCONST Gdiplus::EncoderParameters*);
};

// The functions of gdiplus.dll, looked up on first use and kept for the
// process (a session may outlive any one bridge object). Null when the DLL
// does not load or lacks any of them.
const Api* Functions();

// The class id of the installed encoder for `mimeType` (letter case
// ignored) and its position in the encoder list, or -1.
std::int32_t FindEncoderClsid(const Api& api, std::wstring_view mimeType, CLSID& clsid);

// A stream over a copy of `bytes` from `start` to the end, in a movable
// memory block the stream frees; with no bytes, an empty growing stream.
// Null on failure; the caller releases it.
IStream* BytesToStream(std::span<const std::uint8_t> bytes, std::size_t start);
// The stream's whole content into `out` (0-based); false when the stream is
// missing or empty.
bool StreamToBytes(IStream* stream, std::vector<std::uint8_t>& out);

}  // namespace gdiplus_flat
