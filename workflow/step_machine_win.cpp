// The timers, the watch on the tools and the exit codes, shared by every
// workflow of the machine; the workflows' own steps are in make_win.cpp,
// view_win.cpp and overlay_win.cpp.
#include "workflow/step_machine_win.h"

#include <cwchar>

#include "workflow/tool_runner_win.h"

namespace workflow {

// A step: the timer it runs on, the tool whose end it waits for, its work,
// and how its workflow ends when the tool fails or never ends.
struct StepMachine::Step {
    Timer timer;
    const wchar_t* watched;
    void (StepMachine::*work)();
    void (StepMachine::*failed)(const std::wstring& message);
    const wchar_t* failure;  // what a failed tool means for the workflow
};

const StepMachine::Step StepMachine::kSteps[] = {
    {T1, L"glazier.exe", &StepMachine::MakePack, &StepMachine::MakeFailed, kMakeFailed},
    {T2, L"glazier.exe", &StepMachine::MakeRemove, &StepMachine::MakeFailed, kMakeFailed},
    {T3, L"glazier.exe", &StepMachine::MakeImport, &StepMachine::MakeFailed, kMakeFailed},
    {T4, L"stower.exe", &StepMachine::MakeFinish, &StepMachine::MakeFailed, kMakeFailed},
    {T5, L"stower.exe", &StepMachine::MakeDone, &StepMachine::MakeFailed, kMakeFailed},
    {T6, L"stower.exe", &StepMachine::ViewExported, &StepMachine::ViewFailed, kExportFailed},
    {T7, L"glazier.exe", &StepMachine::OverlayPack, &StepMachine::OverlayFailed, kMotelleFailed},
    {T8, L"glazier.exe", &StepMachine::OverlayDone, &StepMachine::OverlayFailed, kMotelleFailed},
};

namespace {

// A snapshot costs milliseconds under Wine; while another process of the
// name holds a step, look again only this often.
constexpr ULONGLONG kSnapshotGapMs = 100;

}  // namespace

std::wstring ToolFailed(const std::wstring& tool, DWORD exitCode) {
    return tool + L" failed (exit code " + std::to_wstring(exitCode) + L").";
}

StepMachine::~StepMachine() {
    for (const Step& step : kSteps)
        if (enabled_[step.timer - T1]) KillTimer(timers_, step.timer);
}

std::optional<StepMachine::Run>& StepMachine::RunOf(Timer t) {
    if (t <= T5) return make_;
    if (t == T6) return view_;
    return overlay_;
}

bool StepMachine::OnTimer(UINT_PTR id) {
    for (const Step& step : kSteps) {
        if (step.timer != id) continue;
        std::optional<Run>& run = RunOf(step.timer);
        // A tick already queued when its timer stopped finds nothing to do.
        if (!enabled_[id - T1] || !run) return true;
        if (ToolRunning(step.watched)) {
            if (GetTickCount64() - run->since <= WaitLimitMs()) return true;
            Stop(step.timer);
            (this->*step.failed)(kToolTimedOut);
            return true;
        }
        DWORD code = 0;
        if (run->tool.get() && GetExitCodeProcess(run->tool.get(), &code) && code != 0) {
            Stop(step.timer);
            (this->*step.failed)(ToolFailed(run->toolName, code) + L"\n" + step.failure);
            return true;
        }
        (this->*step.work)();
        return true;
    }
    return false;
}

void StepMachine::Launch(Run& run, const wchar_t* tool, const std::wstring& parameters,
                         const std::wstring& folder) {
    run.tool = runner::LaunchTool(run.place, tool, parameters, folder);
    run.toolName = tool;
    // A fresh run is waited for from its start, not from an old snapshot.
    lastFound_ = false;
}

void StepMachine::Start(Run& run, Timer t) {
    run.since = GetTickCount64();
    enabled_[t - T1] = true;
    // A 1-ms step timer fires as often as the window timer allows, which on
    // Windows is every USER_TIMER_MINIMUM (10 ms). Wine lets a 1-ms timer
    // really fire every millisecond, and each tick may take a full process
    // snapshot; asking for the minimum keeps the waiting cheap everywhere.
    SetTimer(timers_, t, USER_TIMER_MINIMUM, nullptr);
}

void StepMachine::Stop(Timer t) {
    enabled_[t - T1] = false;
    KillTimer(timers_, t);
}

void StepMachine::End(std::optional<Run>& run, Outcome outcome) {
    run.reset();
    last_ = outcome;
}

// While a run this machine started under that name goes on, no snapshot is
// needed; after it, snapshots decide, so any process of the name, ours or
// not, holds the step.
bool StepMachine::ToolRunning(const std::wstring& exeName) {
    for (std::optional<Run>* run : {&make_, &view_, &overlay_}) {
        if (!*run || !(*run)->tool.get()) continue;
        if (_wcsicmp((*run)->toolName.c_str(), exeName.c_str()) == 0 &&
            WaitForSingleObject((*run)->tool.get(), 0) == WAIT_TIMEOUT)
            return true;
    }
    const ULONGLONG now = GetTickCount64();
    if (lastFound_ && now - lastSnapshot_ < kSnapshotGapMs) return true;
    lastSnapshot_ = now;
    lastFound_ = runner::IsToolRunning(exeName);
    return lastFound_;
}

ULONGLONG StepMachine::WaitLimitMs() {
    wchar_t text[16] = {};
    if (GetEnvironmentVariableW(L"PENNAWAY_TOOL_WAIT_SECONDS", text, 16) > 0) {
        const long s = wcstol(text, nullptr, 10);
        if (s > 0) return static_cast<ULONGLONG>(s) * 1000;
    }
    return 120 * 1000;
}

}  // namespace workflow
