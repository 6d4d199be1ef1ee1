// The two showcase panels at the bottom of the main window: every three
// seconds each picks one of its folder's JPG pictures not yet shown in this
// cycle and cross-fades to it; the advert panel's pictures can lead to a web
// page or another program of the suite when clicked. A panel stays hidden
// until it has a picture to show (a folder without pictures shows nothing).
// Sizes are at 96 dpi, the pictures' own pixels; the panels are laid out and
// the pictures drawn at the window's density.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "app/dpi_win.h"
#include "util/scoped_win.h"

// One panel: the names still to show, the next picture and the base picture
// (the two hidden picture boxes), and what the visible panel shows.
struct ShowcasePanel {
    bool advert = false;
    std::wstring folder;              // lp + "TOLV\_com\" or "TOLV\_adv\"
    std::vector<std::wstring> names;  // SG_LCOM / SG_LAD
    HWND visible = nullptr;           // P_SHOW / P_SHOW2
    POINT corner{};                   // its top-left corner, which never moves
    int width = 0, height = 0;        // its size
    // Pictures of P_LOAD / P_LOAD2 and P_TEMP / P_TEMP2; after a fade both
    // are the same picture.
    std::shared_ptr<scoped::Bitmap> next, base;
    int boxWidth = 0, boxHeight = 0;  // size of both hidden boxes
    scoped::Bitmap drawing;           // the visible panel's kept drawing
    int drawingWidth = 0, drawingHeight = 0;
    UINT_PTR pickTimer = 0, fadeTimer = 0;
    int16_t fade = 0;
    std::wstring link;  // SG_LKAD (advert panel only)
};

// Both panels, on the main window, whose timers they run on.
struct ShowcasePanels {
    HWND window = nullptr;
    dpi::Density density;  // the window's
    ShowcasePanel community, advert;
};

namespace showcase {

// Timers of the main window the panels use.
enum Timer : UINT_PTR { TCOM = 201, TADV = 202, TA = 203, TA2 = 204 };

// Creates the visible panels P_SHOW and P_SHOW2 on `window`, hidden until
// their first pictures, and starts their pick timers, which run from the
// moment the window exists; the fade timers start with the first pictures
// (Start).
void CreatePanels(ShowcasePanels& panels, HWND window, dpi::Density density);
// The window's density changed: the panels' places and pictures follow.
void SetDensity(ShowcasePanels& panels, dpi::Density density);
// Start-up: fills both name lists from the folders below the game root and
// selects the first name in each, with the first pictures fading in. The
// window calls it once it has been painted: reading the pictures (through the
// platform's COM picture objects, for which the caller enters COM) is work
// the first paint does not need.
void Start(ShowcasePanels& panels, const std::wstring& gameRoot);
// A tick of one of the four timers; false when the timer is none of theirs.
bool OnTimer(ShowcasePanels& panels, UINT_PTR id);
// A click on the advert panel.
void AdvertClick(const ShowcasePanels& panels, const std::wstring& gameRoot,
                 const std::wstring& programFolder);
// Stops the timers and lets the pictures go.
void Release(ShowcasePanels& panels);

}  // namespace showcase
