// Starting Pennaway again as administrator, for a game that lies in a folder
// only an administrator may change (under "Program Files", say).
#pragma once

#include <windows.h>

#include <string>

// Starts this program again, without arguments, with the "runas" verb
// (Windows asks the player to confirm) and hands the single-instance name
// over to it. True when the new copy started: this one is then to end.
// Otherwise (the player said no to Windows, say) this copy keeps the name
// and goes on as it was.
bool RestartAsAdministrator(HWND owner, const std::wstring& programFolder);
