// Starting the suite's tools and knowing when they have ended. The shell
// starts a tool hidden; a run counts as going on while any process of the
// tool's name exists, whoever started it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/scoped_win.h"
#include "workflow/place_win.h"

namespace runner {

// Executable names of all running processes, in snapshot order.
std::vector<std::wstring> snap();

// Index of the first name that begins with `exeName`, ignoring case; -1 when none.
int16_t FindRunning(const std::vector<std::wstring>& names, const std::wstring& exeName);

// True while a process whose name begins with `exeName` (ignoring case) runs.
bool IsToolRunning(const std::wstring& exeName);

// Starts game root + "TOLV\" + tool, hidden, with the parameter text and
// working folder given. The process, so that its end and exit code can be
// read; null when the shell started nothing (a missing tool, say).
scoped::Handle LaunchTool(const workflow::Place& place, const std::wstring& tool,
                          const std::wstring& parameters, const std::wstring& workingFolder);

}  // namespace runner
