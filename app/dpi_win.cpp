#include "app/dpi_win.h"

#include <utility>

#include "util/scoped_win.h"

namespace dpi {
namespace {

// A function of a system library that may be missing; null then.
template <class F>
F Find(const wchar_t* module, const char* name) {
    const HMODULE m = GetModuleHandleW(module);
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// The one density of a system without per-monitor densities (and of the
// start of every system): what device contexts of the screen report.
UINT SystemDpi() {
    scoped::WindowDc screen(nullptr);
    const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesign;
}

// Windows 8.1's shcore: the density of one monitor (its "effective" one, which
// is what the system lays out windows by).
UINT MonitorDpi(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    const HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore) return 0;
    UINT x = 0, y = 0;
    if (auto get = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor"))))
        if (FAILED(get(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y))) y = 0;
    FreeLibrary(shcore);
    return y;
}

}  // namespace

Density OfWindow(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    if (auto get = Find<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow"))
        if (const UINT dpi = get(window)) return {dpi};
    if (const UINT dpi = MonitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)))
        return {dpi};
    return {SystemDpi()};
}

RECT FrameFor(SIZE client, DWORD style, DWORD exStyle, Density density) {
    RECT rc{0, 0, client.cx, client.cy};
    using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    if (auto adjust = Find<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi"))
        if (adjust(&rc, style, FALSE, exStyle, density.dpi)) return rc;
    rc = {0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    return rc;
}

void ScaleFrame(HWND window) {
    using EnableFn = BOOL(WINAPI*)(HWND);
    if (auto enable = Find<EnableFn>(L"user32.dll", "EnableNonClientDpiScaling")) enable(window);
}

HFONT TipFont(Density density) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    using InfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    auto forDpi = Find<InfoForDpiFn>(L"user32.dll", "SystemParametersInfoForDpi");
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, density.dpi))
        return CreateFontIndirectW(&metrics.lfStatusFont);
    // Elsewhere the metrics are the system density's: brought to the window's.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return nullptr;
    metrics.lfStatusFont.lfHeight =
        MulDiv(metrics.lfStatusFont.lfHeight, static_cast<int>(density.dpi),
               static_cast<int>(SystemDpi()));
    return CreateFontIndirectW(&metrics.lfStatusFont);
}

void SetTipFont(HWND tips, scoped::Font& keep, Density density) {
    if (!tips) return;
    scoped::Font font(TipFont(density));
    if (font.get()) SendMessageW(tips, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    keep = std::move(font);
}

scoped::Font Arial(int heightPx, int weight, Density density) {
    return scoped::Font(CreateFontW(-density.Scale(heightPx), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial"));
}

}  // namespace dpi
