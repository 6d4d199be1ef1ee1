// The main window Form1: its creation, its life from load to unload, and the
// routing of its messages. Its state is Form1 (form1_state_win.h).
#pragma once

#include <windows.h>

// Registers the window classes of the main window.
bool RegisterForm1(HINSTANCE instance);

// Runs the load sequence and, when it did not end the program, shows the
// window. Returns the window, or null when it could not be made.
HWND CreateForm1(HINSTANCE instance, int showCommand);
