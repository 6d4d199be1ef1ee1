// Where the program is and, from that alone, where the game is.
#pragma once

#include <string>

namespace paths {

// The program's executable, whole path; empty when the system cannot say.
std::wstring ProgramFile();

// The folder of the program's executable, without a trailing backslash.
std::wstring ProgramFolder();

// The game root lies two folders up: "XXXX\TOLV\" dropped from the program
// folder plus a backslash. Nothing checks the dropped names; a wrong place
// gives a wrong root, which the install check reports. Empty when the path
// is too short to drop them.
std::wstring GameRoot(const std::wstring& programFolder);

}  // namespace paths
