// The two showcase panels at the bottom of the main window: every three
// seconds each picks one of its folder's JPG pictures not yet shown in this
// cycle and cross-fades to it; the advert panel's pictures can lead to a web
// page or another program of the suite when clicked.
#pragma once

#include "app/form1_win.h"

namespace showcase {

// Timers of the main window the panels use.
enum Timer : UINT_PTR { TCOM = 201, TADV = 202, TA = 203, TA2 = 204 };

// Creates the visible panels P_SHOW and P_SHOW2 and starts their timers; the
// pick timers and the fade timers run from the moment the window exists.
void CreatePanels(Form1& form);
// Start-up: fills the name lists from the folders and selects the first name.
void StartCommunity(Form1& form);
void StartAdvert(Form1& form);
// A tick of one of the four timers; false when the timer is none of theirs.
bool OnTimer(Form1& form, UINT_PTR id);
// A click on the advert panel.
void AdvertClick(Form1& form);
// Stops the timers and lets the pictures go.
void Release(Form1& form);

}  // namespace showcase
