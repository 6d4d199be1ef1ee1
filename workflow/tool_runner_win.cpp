/*
 * Tools are started through the shell, but whether one is running is judged by name from a fresh
 * process snapshot, not from the handle LaunchTool returns.
 */
#include "workflow/tool_runner_win.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>

#include "util/MString.h"

namespace runner {

std::vector<std::wstring> snap() {
    std::vector<std::wstring> names;
    scoped::File snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return names;  // counts as nothing running
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok;
         ok = Process32NextW(snapshot.get(), &entry))
        names.emplace_back(entry.szExeFile);
    return names;
}

int16_t FindRunning(const std::vector<std::wstring>& names, const std::wstring& exeName) {
    // The bound keeps the index within int16_t; a match further on counts as none. With "System"
    // and "Glazier.exe" listed, "glazier.exe" gives 1.
    for (size_t i = 0; i < names.size() && i < 32767; ++i)
        if (names[i].size() >= exeName.size() &&
            _wcsnicmp(names[i].c_str(), exeName.c_str(), exeName.size()) == 0)
            return static_cast<int16_t>(i);
    return -1;
}

bool IsToolRunning(const std::wstring& exeName) {
    return FindRunning(snap(), exeName) >= 0;
}

std::wstring ToolPath(const std::wstring& path) {
    std::wstring shortForm = MString::ShortPath(path);
    // An empty short form alone does not show that the path is missing, so the attributes decide.
    if (shortForm.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return path;
    return shortForm;
}

scoped::Handle LaunchTool(const workflow::Place& place, const std::wstring& tool,
                          const std::wstring& parameters, const std::wstring& workingFolder) {
    // No separator is added, so gameRoot must already end in a backslash.
    const std::wstring file = place.gameRoot + L"TOLV\\" + tool;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The first flag makes the shell hand back the process handle, which the caller then owns;
    // SEE_MASK_NOASYNC finishes the launch before the call returns.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = place.owner;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = workingFolder.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) return {};
    return scoped::Handle(info.hProcess);
}

}  // namespace runner
