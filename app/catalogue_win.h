// The catalogue on the main window: both files read at start-up, the names
// offered in Combo1, and a choice there filling the selected entry.
#pragma once

#include "app/form1_state_win.h"

namespace catalogue {

// Reads data.ini and name.ini from the program folder.
void Load(Form1& form);
// Offers the names in Combo1, in file order.
void FillNames(Form1& form);
// Selection of Combo1 changed (by the user or by start-up).
void SelectBackground(Form1& form);

}  // namespace catalogue
