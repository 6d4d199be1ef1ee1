// The catalogue on the main window: data.ini into List2, name.ini into List1,
// the names into Combo1, and the two selection behaviours.
#pragma once

#include "app/form1_win.h"

namespace catalogue {

// Reads data.ini into List2, then name.ini into List1.
void Load(Form1& form);
// Offers the text before the first comma of every names line but the first.
void FillNames(Form1& form);
// Selection of Combo1 changed (by the user or by start-up).
void SelectBackground(Form1& form);
// Selection of List2 changed: copies the selected data line into the entry.
void SelectDataLine(Form1& form);

}  // namespace catalogue
