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

bool StepToolRunning(Form1& form, const std::wstring& exeName) {
    WorkflowState& s = Workflows(form);
    bool ownRunning = false;
    for (auto it = s.launched.begin(); it != s.launched.end();) {
        if (WaitForSingleObject(it->second, 0) != WAIT_TIMEOUT) {
            CloseHandle(it->second);
            it = s.launched.erase(it);
            continue;
        }
        if (_wcsicmp(it->first.c_str(), exeName.c_str()) == 0) ownRunning = true;
        ++it;
    }
    if (ownRunning) return true;
    // A snapshot costs milliseconds under Wine; while another process of the
    // name holds the step, look again only every kSnapshotGapMs.
    const ULONGLONG now = GetTickCount64();
    if (s.lastFound && now - s.lastSnapshot < kSnapshotGapMs) return true;
    s.lastSnapshot = now;
    s.lastFound = IsToolRunning(exeName);
    return s.lastFound;
}

void LaunchTool(Form1& form, const std::wstring& tool, const std::wstring& parameters,
                const std::wstring& workingFolder) {
    const std::wstring file = form.lp + L"TOLV\\" + tool;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = form.hwnd;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = workingFolder.c_str();
    info.nShow = SW_HIDE;
    if (ShellExecuteExW(&info) && info.hProcess)
        Workflows(form).launched.emplace_back(tool, info.hProcess);
    // A fresh run is waited for from its start, not from an old snapshot.
    Workflows(form).lastFound = false;
}

void StartStep(Form1& form, Timer t) {
    Workflows(form).stepSince[t - T1] = GetTickCount64();
    // A 1-ms step timer fires as often as the window timer allows, which on
    // Windows is every USER_TIMER_MINIMUM (10 ms). Wine lets a 1-ms timer
    // really fire every millisecond, and each tick takes a full process
    // snapshot; asking for the minimum keeps the waiting cheap everywhere.
    SetTimer(form.hwnd, t, USER_TIMER_MINIMUM, nullptr);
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
