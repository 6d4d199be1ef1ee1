// The image object's tie to the GDI+ bridge. The bridge is not part of the
// engine yet, so GDI+ is never found: isGDIplusEnabled reads False,
// CreateGDIplusToken gives 0 and no GDI+ branch of loading, drawing or saving
// is taken. The bridge replaces these two functions.
#include "imaging/alpha_dib.h"

bool GdiPlusProbe(cGDIPlus* /*cached*/, bool /*keepToken*/, std::uintptr_t& token) {
    token = 0;
    return false;
}

bool GdiPlusShutdownToken(cGDIPlus* /*cached*/, std::uintptr_t /*token*/) {
    return false;
}
