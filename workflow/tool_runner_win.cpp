#include "workflow/tool_runner_win.h"

#include "workflow/state_win.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>

namespace runner {

std::vector<std::wstring> snap() {
    std::vector<std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return names;  // counts as nothing running
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry))
        names.emplace_back(entry.szExeFile);
    CloseHandle(snapshot);
    return names;
}

int16_t FindRunning(const std::vector<std::wstring>& names, const std::wstring& exeName) {
    for (size_t i = 0; i < names.size() && i < 32767; ++i)
        if (names[i].size() >= exeName.size() &&
            _wcsnicmp(names[i].c_str(), exeName.c_str(), exeName.size()) == 0)
            return static_cast<int16_t>(i);
    return -1;
}

bool IsToolRunning(const std::wstring& exeName) { return FindRunning(snap(), exeName) >= 0; }

void LaunchTool(const Form1& form, const std::wstring& tool, const std::wstring& parameters,
                const std::wstring& workingFolder) {
    const std::wstring file = form.lp + L"TOLV\\" + tool;
    ShellExecuteW(form.hwnd, nullptr, file.c_str(), parameters.c_str(), workingFolder.c_str(),
                  SW_HIDE);
}

void StartStep(Form1& form, Timer t) {
    Workflows(form).stepSince[t - T1] = GetTickCount64();
    SetTimer(form.hwnd, t, 1, nullptr);
}

void StopStep(Form1& form, Timer t) { KillTimer(form.hwnd, t); }

ULONGLONG WaitLimitMs() {
    // PENNAWAY_TOOL_WAIT_SECONDS shortens the limit for tests.
    wchar_t text[16] = {};
    if (GetEnvironmentVariableW(L"PENNAWAY_TOOL_WAIT_SECONDS", text, 16) > 0) {
        const long s = wcstol(text, nullptr, 10);
        if (s > 0) return static_cast<ULONGLONG>(s) * 1000;
    }
    return 120 * 1000;
}

}  // namespace runner
