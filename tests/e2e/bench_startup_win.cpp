// Measures start-up under Wine: from CreateProcess to the main window shown
// (first visible top-level window of the process) and to the first time the
// process waits for input with nothing left to do (WaitForInputIdle: its
// queue, the first paint included, is empty). Pennaway on a fresh demo
// install against bench_minimal_window, alternating, in the same run; and
// bench_controls_window, the minimal window with Pennaway's manifest and
// system controls: the part of the start that is not Pennaway's own doing.
//   bench_startup [RUNS]   prints every run and the medians
#include "tools/driver/driver_win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace driver;

namespace {

struct Times {
    double shown = -1, idle = -1;  // ms from CreateProcess
};

HWND VisibleWindowOf(DWORD pid) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid && IsWindowVisible(w)) return w;
    }
    return nullptr;
}

double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

Times TimeStart(const std::wstring& exe) {
    Times t;
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &si, &pi))
        return t;
    // Shown: polled every millisecond from here.
    while (Ms(start) < 20000) {
        if (VisibleWindowOf(pi.dwProcessId)) {
            t.shown = Ms(start);
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    if (WaitForInputIdle(pi.hProcess, 20000) == 0) t.idle = Ms(start);
    // Closed as a player would, then made sure of.
    if (HWND w = VisibleWindowOf(pi.dwProcessId)) PostMessageW(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return t;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // A window of our own, never shown, keeps Wine's desktop up between
    // starts: otherwise each start would pay for the desktop's start too.
    CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                    nullptr);
    const std::wstring root = FreshInstall(L"bench_startup");
    SetSetting(L"2", L"0");
    // Beside the build's other programs.
    std::wstring bin = StandInTool();
    bin = bin.substr(0, bin.find_last_of(L'\\') + 1);
    const std::wstring minimal = bin + L"bench_minimal_window.exe";
    const std::wstring controls = bin + L"bench_controls_window.exe";
    // One start of each first: DLLs and fonts into the cache.
    TimeStart(minimal);
    TimeStart(controls);
    TimeStart(AppExe(root));
    std::vector<double> ms, mi, cs, ci, ps, pi;
    for (int i = 0; i < runs; ++i) {
        const Times m = TimeStart(minimal);
        const Times c = TimeStart(controls);
        const Times p = TimeStart(AppExe(root));
        std::printf(
            "run %d: minimal shown %.0f idle %.0f ms, controls shown %.0f idle %.0f ms, "
            "Pennaway shown %.0f idle %.0f ms\n",
            i + 1, m.shown, m.idle, c.shown, c.idle, p.shown, p.idle);
        std::fflush(stdout);
        ms.push_back(m.shown), mi.push_back(m.idle), cs.push_back(c.shown), ci.push_back(c.idle);
        ps.push_back(p.shown), pi.push_back(p.idle);
    }
    const double mIdle = Median(mi), cIdle = Median(ci), pIdle = Median(pi);
    std::printf(
        "median of %d: minimal shown %.0f idle %.0f ms; controls shown %.0f idle %.0f ms; "
        "Pennaway shown %.0f idle %.0f ms; ratio (idle) %.2f, controls alone %.2f\n",
        runs, Median(ms), mIdle, Median(cs), cIdle, Median(ps), pIdle,
        mIdle > 0 ? pIdle / mIdle : 0.0, mIdle > 0 ? cIdle / mIdle : 0.0);
    return 0;
}
