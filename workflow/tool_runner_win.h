// Starting the suite's tools and knowing when they have ended. The shell
// hands back nothing to wait on, so a run counts as going on while any
// process of the tool's name exists; workflows are chains of steps driven by
// 1-ms timers of the main window, each step polling until its tool is gone.
#pragma once

#include "app/form1_win.h"

#include <string>
#include <vector>

namespace runner {

// Executable names of all running processes, in snapshot order.
std::vector<std::wstring> snap();

// Index of the first name that begins with `exeName`, ignoring case; -1 when none.
int16_t FindRunning(const std::vector<std::wstring>& names, const std::wstring& exeName);

// True while a process whose name begins with `exeName` (ignoring case) runs.
bool IsToolRunning(const std::wstring& exeName);

// Whether a step must go on waiting for `exeName`: while a tool this window
// started under that name runs, no snapshot is needed; after it, snapshots
// (at most every kSnapshotGapMs while one keeps finding the tool) decide, so
// any process of that name, ours or not, holds the step.
bool StepToolRunning(Form1& form, const std::wstring& exeName);
inline constexpr ULONGLONG kSnapshotGapMs = 100;

// Starts game root + "TOLV\" + tool, hidden, with the parameter text and
// working folder given. Its result is not examined: a tool that does not
// start simply leaves no process to wait for.
void LaunchTool(Form1& form, const std::wstring& tool, const std::wstring& parameters,
                const std::wstring& workingFolder);

// The step timers of the workflows.
enum Timer : UINT_PTR { T1 = 101, T2, T3, T4, T5, T6, T7, T8 };

// Enables a step timer and notes when its wait began.
void StartStep(Form1& form, Timer t);
void StopStep(Form1& form, Timer t);

// How long a step may wait for its tool before the workflow gives up.
ULONGLONG WaitLimitMs();

}  // namespace runner
