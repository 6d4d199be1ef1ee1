// cGDIPlus where there is no GDI+ (the portable build): every operation
// fails, so the engine's own readers, drawing and writers do the work.
#include "imaging/gdiplus.h"

cGDIPlus::~cGDIPlus() = default;

bool cGDIPlus::isGDIplusOk(std::uintptr_t* gdiToken, bool /*KeepToken*/) {
    if (gdiToken != nullptr) *gdiToken = 0;
    return false;
}

bool cGDIPlus::SaveToPNG(std::wstring_view, std::vector<std::uint8_t>&, cAlphaDIB&,
                         std::uintptr_t) {
    return false;
}

bool cGDIPlus::SaveToJPG(std::wstring_view, std::vector<std::uint8_t>&, cAlphaDIB&,
                         std::int32_t, std::int32_t, std::uintptr_t) {
    return false;
}

bool cGDIPlus::LoadWithGdiPlus(std::wstring_view, std::span<const std::uint8_t>, cAlphaDIB&,
                               std::uintptr_t) {
    return false;
}

bool cGDIPlus::RenderWithGdiPlus(cAlphaDIB&, void*, float, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t, std::int32_t, bool, std::int32_t,
                                 std::uintptr_t, float) {
    return false;
}

bool cGDIPlus::GdiPlusSession(std::uintptr_t& token, bool shutDown) {
    if (!shutDown) token = 0;
    return false;
}
