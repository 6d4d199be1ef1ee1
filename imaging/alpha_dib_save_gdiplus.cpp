// The GDI+ encoders of the image object's saves, through the image's kept
// bridge object or a fresh one, with the image's GDI+ token. They run
// whenever gdiplus.dll is present, whatever isGDIplusEnabled says.
#include "imaging/alpha_dib.h"
#include "imaging/gdiplus.h"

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
