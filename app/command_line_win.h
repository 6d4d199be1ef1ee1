// Pennaway without its window:
//   Pennaway.exe --make "<background name>" <picture file>
//                [--fit [fill|fit|stretch]] [--at X,Y] [--zoom Z]
//   Pennaway.exe --restore "<background name>"
//   Pennaway.exe --list
//   Pennaway.exe --help
// It runs the same workflows as the window's buttons, prints the texts the
// window would show on the console it was started from, and never shows a
// message box. Exit codes: 0 done, 1 failed or refused, 2 wrong arguments.
#pragma once

namespace command_line {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// Runs the command the arguments give (argv[0] being the program).
int Run(int argc, wchar_t** argv);

}  // namespace command_line
