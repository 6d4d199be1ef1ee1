// The main window's two secondary windows: the about box AB and the overlay
// explanation window Form2. Both are small fixed tool windows, made when first
// opened, brought forward when opened again, and never block the main window.
#pragma once

#include "app/form1_win.h"

bool RegisterSecondaryWindows(HINSTANCE instance);
void OpenAbout(Form1& form);
void OpenForm2(Form1& form);
// Shutdown: closes whichever of the two is open.
void CloseSecondaryWindows(Form1& form);
