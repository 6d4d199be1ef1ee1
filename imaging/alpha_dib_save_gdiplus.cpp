// The GDI+ encoders of the image object's saves. The GDI+ bridge is not part
// of the engine yet: these count as encoders that did not write, so every
// save falls through to the engine's own writers. The bridge replaces them.
#include "imaging/alpha_dib.h"

bool GdiPlusSaveToPNG(cAlphaDIB& /*image*/, std::wstring_view /*FileName*/,
                      std::vector<std::uint8_t>& /*outStream*/) {
    return false;
}

bool GdiPlusSaveToJPG(cAlphaDIB& /*image*/, std::wstring_view /*FileName*/,
                      std::vector<std::uint8_t>& /*outStream*/, std::int32_t /*Quality*/,
                      std::int32_t /*TransparentFillColor*/) {
    return false;
}
