// The image object's ties to the GDI+ bridge, through the image's kept
// bridge object or a fresh one: the GDI+ test behind isGDIplusEnabled, the
// GDI+ session tokens, and the GDI+ encoders of the saves (with the image's
// GDI+ token; they run whenever gdiplus.dll is present, whatever
// isGDIplusEnabled says).
#include "imaging/alpha_dib.h"
#include "imaging/gdiplus.h"

bool GdiPlusProbe(cGDIPlus* cached, bool keepToken, std::uintptr_t& token) {
    cGDIPlus fresh;
    token = 0;
    return (cached != nullptr ? *cached : fresh).isGDIplusOk(&token, keepToken);
}

bool GdiPlusShutdownToken(cGDIPlus* cached, std::uintptr_t token) {
    cGDIPlus fresh;
    return (cached != nullptr ? *cached : fresh).GdiPlusSession(token, true);
}

bool GdiPlusSaveToPNG(cAlphaDIB& image, std::wstring_view FileName,
                      std::vector<std::uint8_t>& outStream) {
    cGDIPlus fresh;
    cGDIPlus& bridge = image.CachedGdiPlus() ? *image.CachedGdiPlus() : fresh;
    return bridge.SaveToPNG(FileName, outStream, image, image.gdiToken());
}

bool GdiPlusSaveToJPG(cAlphaDIB& image, std::wstring_view FileName,
                      std::vector<std::uint8_t>& outStream, std::int32_t Quality,
                      std::int32_t TransparentFillColor) {
    cGDIPlus fresh;
    cGDIPlus& bridge = image.CachedGdiPlus() ? *image.CachedGdiPlus() : fresh;
    return bridge.SaveToJPG(FileName, outStream, image, Quality, TransparentFillColor,
                            image.gdiToken());
}
