// GDI+ for loading and drawing: not available until the GDI+ bridge joins the
// engine (see gdiplus_gate.h).
#include "imaging/gdiplus_gate.h"

bool LoadWithGdiPlus(cGDIPlus* /*bridge*/, std::wstring_view /*fileName*/,
                     std::span<const std::uint8_t> /*bytes*/, cAlphaDIB& /*dib*/,
                     std::uintptr_t /*token*/) {
    return false;
}

bool SaveToPngWithGdiPlus(cGDIPlus* /*bridge*/, cAlphaDIB& /*dib*/,
                          std::vector<std::uint8_t>& /*out*/, std::uintptr_t /*token*/) {
    return false;
}

bool RenderWithGdiPlus(cGDIPlus* /*bridge*/, cAlphaDIB& /*dib*/, void* /*dc*/, float /*angle*/,
                       std::int32_t /*opacity*/, std::int32_t /*destX*/, std::int32_t /*destY*/,
                       std::int32_t /*destWidth*/, std::int32_t /*destHeight*/,
                       std::int32_t /*srcX*/, std::int32_t /*srcY*/, std::int32_t /*srcWidth*/,
                       std::int32_t /*srcHeight*/, bool /*highQuality*/, std::int32_t /*grayScale*/,
                       std::uintptr_t /*token*/, float /*lightAdjustment*/) {
    return false;
}
