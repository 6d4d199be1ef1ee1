// cGDIPlus: the engine's bridge to the platform's GDI+ (gdiplus.dll, its flat
// API looked up by name at run time). GDI+ is optional: with the DLL missing,
// or GdiplusStartup missing or failing, every operation reports False and
// the engine's callers take their own paths. A bridge object serves one
// operation, or lives on as an image's CachedGdiPlus; it keeps a GDI+ bitmap
// over the image's pixels (premultiplied ARGB, no copy) and the flip
// applied to it, and a session of its own when the caller gives no token.
// Natively there is no GDI+: every operation fails.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class cAlphaDIB;

class cGDIPlus {
   public:
    // GDI+ RotateFlipType values the bridge uses: the bitmap reads the
    // image's bottom-up rows as top-down, so a plain draw or save needs a
    // vertical flip.
    enum Flip : std::int32_t { kFlipNone = 0, kFlipBoth = 2, kFlipX = 4, kFlipY = 6 };

    cGDIPlus() = default;
    ~cGDIPlus();
    cGDIPlus(const cGDIPlus&) = delete;
    cGDIPlus& operator=(const cGDIPlus&) = delete;

    // True when the object has its own session, or when gdiplus.dll exports
    // GdiplusStartup and a session starts into `gdiToken`; unless KeepToken
    // that session is shut down again at once.
    bool isGDIplusOk(std::uintptr_t* gdiToken = nullptr, bool KeepToken = false);

    // Encodes into memory; with a FileName the file is written (through
    // SaveTarget), else outStream receives the encoded bytes. GlobalToken 0:
    // the object's own session.
    bool SaveToPNG(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                   cAlphaDIB& cHost, std::uintptr_t GlobalToken);
    // Quality is limited to 30 ... 100; transparent parts are laid over
    // TransFillColor (0x00BBGGRR).
    bool SaveToJPG(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                   cAlphaDIB& cHost, std::int32_t Quality = 80, std::int32_t TransFillColor = 0,
                   std::uintptr_t GlobalToken = 0);

    // Decodes the file named, or else the whole of `bytes`, into `image`
    // (size, Alpha and ImageType Png set). False leaves `image` empty.
    bool LoadWithGdiPlus(std::wstring_view FileName, std::span<const std::uint8_t> bytes,
                         cAlphaDIB& image, std::uintptr_t token);

    // Draws the source rectangle of `image` onto `dc` (an HDC) at the
    // destination rectangle: negative sizes mirror, Angle turns clockwise
    // about the destination's centre, Opacity in percent, grayScale a
    // formula of GrayScaleWeights (-1 none), LightAdjustment in percent.
    bool RenderWithGdiPlus(cAlphaDIB& image, void* dc, float Angle, std::int32_t Opacity,
                           std::int32_t dstX, std::int32_t dstY, std::int32_t dstWidth,
                           std::int32_t dstHeight, std::int32_t SrcX, std::int32_t SrcY,
                           std::int32_t srcWidth, std::int32_t srcHeight, bool HighQuality,
                           std::int32_t grayScale, std::uintptr_t token, float LightAdjustment);

    // shutDown: disposes the cached bitmap and shuts the session of `token`
    // down (when not 0). Otherwise starts a session into `token`; True when
    // it started.
    bool GdiPlusSession(std::uintptr_t& token, bool shutDown);

    // The flip applied to the cached bitmap (Flip values).
    std::int32_t FlipState() const { return flipState_; }
    bool HasCachedBitmap() const { return cachedBitmap_ != nullptr; }

   private:
    // The caller's token, or the object's own session (started when
    // needed); false when GDI+ is missing or does not start.
    bool HaveSession(std::uintptr_t token);
    bool EnsureCachedBitmap(cAlphaDIB& image);
    // Applies the one flip that takes the cached bitmap to `wanted`.
    void ApplyFlipState(std::int32_t wanted);

    void* cachedBitmap_ = nullptr;  // GpBitmap*
    std::uintptr_t ownToken_ = 0;
    std::int32_t flipState_ = kFlipNone;
};
