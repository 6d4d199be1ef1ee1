// The two showcase panels at the bottom of the main window: every three
// seconds each picks one of its folder's JPG pictures not yet shown in this
// cycle and cross-fades to it; the advert panel's pictures can lead to a web
// page or another program of the suite when clicked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/form1_win.h"
#include "util/scoped_win.h"

// One panel: the names still to show, the next picture and the base picture
// (the two hidden picture boxes), and what the visible panel shows.
struct ShowcasePanel {
    bool advert = false;
    std::wstring folder;              // lp + "TOLV\_com\" or "TOLV\_adv\"
    std::vector<std::wstring> names;  // SG_LCOM / SG_LAD
    HWND visible = nullptr;           // P_SHOW / P_SHOW2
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

struct ShowcasePanels {
    ShowcasePanel community, advert;
};

namespace showcase {

// Timers of the main window the panels use.
enum Timer : UINT_PTR { TCOM = 201, TADV = 202, TA = 203, TA2 = 204 };

// Creates the visible panels P_SHOW and P_SHOW2 and starts their pick timers,
// which run from the moment the window exists; the fade timers start with the
// first pictures (Start).
void CreatePanels(Form1& form);
// Start-up: fills the name lists from the folders and selects the first name.
void StartCommunity(Form1& form);
void StartAdvert(Form1& form);
// Both starts, with the first pictures fading in; the window calls it once it
// has been painted: reading the pictures (and entering COM for them) is work
// the first paint does not need.
void Start(Form1& form);
// A tick of one of the four timers; false when the timer is none of theirs.
bool OnTimer(Form1& form, UINT_PTR id);
// A click on the advert panel.
void AdvertClick(Form1& form);
// Stops the timers and lets the pictures go.
void Release(Form1& form);

}  // namespace showcase
