// Where a workflow works, as plain values read once at the start: the game
// root, the program folder, how a path is shortened for the tools' command
// lines, and the window that owns what the shell shows (none for the
// command line).
#pragma once

#include <windows.h>

#include <string>

#include "workflow/command_lines.h"

namespace workflow {

struct Place {
    std::wstring gameRoot;       // ends in a backslash
    std::wstring programFolder;  // no trailing backslash
    commands::ShortPathFn shortPath;
    HWND owner = nullptr;

    std::wstring InProgram(const std::wstring& name) const { return programFolder + L"\\" + name; }
};

}  // namespace workflow
