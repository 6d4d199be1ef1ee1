/*
 * Works out the program's folder and the game root purely by cutting the running executable's
 * path.
 */
#include "app/paths_win.h"

#include <windows.h>

namespace paths {

std::wstring ProgramFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A full buffer means the path was cut off, so the size doubles and the call repeats;
        // failure returns 0 and leaves an empty path.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ProgramFolder() {
    const std::wstring path = ProgramFile();
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring GameRoot(const std::wstring& programFolder) {
    const std::wstring withSlash = programFolder + L"\\";
    // The root keeps its trailing backslash: "C:\G\ABCD\TOLV" gives "C:\G\".
    if (withSlash.size() < 10) return {};
    return withSlash.substr(0, withSlash.size() - 10);
}

}  // namespace paths
