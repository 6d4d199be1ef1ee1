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

// An absolute path as the tools' command lines name it: its short form; the
// path itself when it exists but the system gives no short form that fits
// (it then travels in quotes when it holds a blank); empty when it does not
// exist, so that the tool gets a bare name as it always has.
std::wstring ToolPath(const std::wstring& path);

// Starts game root + "TOLV\" + tool, hidden, with the parameter text and
// working folder given. The process, so that its end and exit code can be
// read; null when the shell started nothing (a missing tool, say).
scoped::Handle LaunchTool(const workflow::Place& place, const std::wstring& tool,
                          const std::wstring& parameters, const std::wstring& workingFolder);

}  // namespace runner
