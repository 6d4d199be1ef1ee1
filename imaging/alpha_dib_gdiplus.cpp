// The image object's tie to the GDI+ bridge: the GDI+ test behind
// isGDIplusEnabled and the GDI+ session tokens, through the image's kept
// bridge object or a fresh one.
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
