/*
 * Gives up the single-instance name, asks Windows to start this same executable elevated, and
 * takes the name back if that start fails.
 */
#include "app/administrator_win.h"

#include <shellapi.h>

#include "app/paths_win.h"
#include "app/single_instance_win.h"

bool RestartAsAdministrator(HWND owner, const std::wstring& programFolder) {
    const std::wstring exe = paths::ProgramFile();
    if (exe.empty()) return false;
    // The new copy must not find this one still holding the name.
    single_instance::Release();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Synchronous, since this process may end right after the call, and without an error box from
    // Windows.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = exe.c_str();
    info.lpDirectory = programFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return true;
    single_instance::Claim();
    return false;
}
