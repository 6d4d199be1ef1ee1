// Whether the game and the suite's tools are in place, and how the window
// says it when they are not.
#pragma once

#include "app/form1_state_win.h"

// The install check: returns when every required file is present, otherwise
// names the first missing one, says so and ends the program at once.
void chk(const Form1& form);

// Ends the program at once: no further step, nothing stored.
[[noreturn]] void EndAtOnce();
