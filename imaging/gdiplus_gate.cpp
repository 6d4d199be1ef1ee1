// GDI+ for loading and drawing, through the image's kept bridge object or a
// fresh one.
#include "imaging/gdiplus_gate.h"

#include <memory>

#include "imaging/alpha_dib.h"
#include "imaging/gdiplus.h"

// Forwards loading, PNG saving and drawing to the image's bridge object, or to a temporary one
// when the caller passes none. Only drawing may store its new bridge in the image for reuse.
bool LoadWithGdiPlus(cGDIPlus* bridge, std::wstring_view fileName,
                     std::span<const std::uint8_t> bytes, cAlphaDIB& dib, std::uintptr_t token) {
    // Holds no session until it is used; one it starts for itself ends with this object on return.
    cGDIPlus fresh;
    return (bridge != nullptr ? *bridge : fresh).LoadWithGdiPlus(fileName, bytes, dib, token);
}

bool SaveToPngWithGdiPlus(cGDIPlus* bridge, cAlphaDIB& dib, std::vector<std::uint8_t>& out,
                          std::uintptr_t token) {
    cGDIPlus fresh;
    // The empty file name selects output to memory.
    return (bridge != nullptr ? *bridge : fresh).SaveToPNG({}, out, dib, token);
}

bool RenderWithGdiPlus(cGDIPlus* bridge, cAlphaDIB& dib, void* dc, float angle,
                       std::int32_t opacity, std::int32_t destX, std::int32_t destY,
                       std::int32_t destWidth, std::int32_t destHeight, std::int32_t srcX,
                       std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                       bool highQuality, std::int32_t grayScale, std::uintptr_t token,
                       float lightAdjustment) {
    // Shared ownership lets the image keep the bridge beyond this call. If it does not, this
    // pointer keeps the object alive until the drawing has returned.
    std::shared_ptr<cGDIPlus> fresh;
    if (bridge == nullptr) {
        fresh = std::make_shared<cGDIPlus>();
        bridge = fresh.get();
        // Kept, with its bitmap and session, for the drawing calls to come.
        if (dib.KeepGDIplusActive()) dib.CachedGdiPlus() = fresh;
    }
    return bridge->RenderWithGdiPlus(dib, dc, angle, opacity, destX, destY, destWidth, destHeight,
                                     srcX, srcY, srcWidth, srcHeight, highQuality, grayScale,
                                     token, lightAdjustment);
}
