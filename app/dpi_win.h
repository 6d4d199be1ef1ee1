// Screen density. Every place and size of the program's windows is written at
// 96 dots per inch, the density the window was laid out at; each window keeps
// the density of the monitor it is on (Density) and scales them where it uses
// them, so that at 192 dpi everything is twice as far from the corner and
// twice as large. Fonts and the window's own pictures are made for the
// density rather than stretched.
//
// Three kinds of awareness exist: an unaware program is stretched by the
// system (blurred); a system-aware one gets the density of the main monitor
// at its start; a per-monitor-aware one gets each monitor's own density and a
// WM_DPICHANGED when a window moves to a monitor of another density. The
// manifest asks for per-monitor (version 2 where there is one), which leaves
// every child window's place and font to the program: each window lays
// itself out again on WM_DPICHANGED.
//
// The calls that tell a window's or a monitor's density came with Windows 8.1
// and 10; the build targets Windows 7, where the system has one density
// (LOGPIXELSX), so they are looked up at run time.
#pragma once

#include <windows.h>

#include "util/scoped_win.h"

namespace dpi {

inline constexpr UINT kDesign = 96;

// One window's density, kept by the window and refreshed when it changes.
struct Density {
    UINT dpi = kDesign;

    // A length or coordinate at 96 dpi, in the window's pixels.
    int Scale(int n) const { return MulDiv(n, static_cast<int>(dpi), kDesign); }
    // Each edge on its own, so that places that meet at 96 dpi still meet.
    RECT Scale(const RECT& r) const {
        return {Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)};
    }
    float Factor() const { return static_cast<float>(dpi) / kDesign; }
    bool operator==(const Density&) const = default;
};

// The density of the monitor the window is on: the window's own where the
// system tells it (Windows 10), else its monitor's (Windows 8.1), else the
// system's.
Density OfWindow(HWND window);
// The window rectangle that gives a window of this style a client area of
// the given size (in pixels) at a density; the frame's sizes depend on it.
RECT FrameFor(SIZE client, DWORD style, DWORD exStyle, Density density);
// Windows 10 1607 scales a per-monitor (version 1) window's caption and frame
// only when asked at WM_NCCREATE; elsewhere this does nothing.
void ScaleFrame(HWND window);
// The system's font for tool tips, at the density (owned by the caller).
HFONT TipFont(Density density);
// Gives a tool-tip control the system's tip font at the density; `keep`
// holds the font for as long as the control uses it.
void SetTipFont(HWND tips, scoped::Font& keep, Density density);
// Arial for the windows' controls and labels, its height given in pixels at
// 96 dpi.
scoped::Font Arial(int heightPx, int weight, Density density);

// The density a WM_DPICHANGED brings (its wParam); its lParam is the window
// rectangle the system suggests for it.
inline Density ChangedTo(WPARAM w) {
    return {HIWORD(w) ? HIWORD(w) : kDesign};
}

}  // namespace dpi
