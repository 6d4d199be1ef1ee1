// The step timers T1 to T8: each tick waits while its tool runs, then does
// its step's work and hands over to the next step, or ends its workflow. A
// step that has waited past the limit ends its workflow as a failure.
#include "workflow/steps_win.h"

#include "workflow/state_win.h"
#include "workflow/tool_runner_win.h"

WorkflowState::~WorkflowState() {
    for (auto& tool : launched) CloseHandle(tool.second);
}

WorkflowState& Workflows(Form1& form) {
    if (!form.workflow) form.workflow = std::make_shared<WorkflowState>();
    return *form.workflow;
}

namespace {

struct Step {
    runner::Timer timer;
    const wchar_t* watched;
    void (*work)(Form1&);
    void (*timedOut)(Form1&);
};

constexpr Step kSteps[] = {
    {runner::T1, L"glazier.exe", steps::MakePack, steps::MakeTimedOut},
    {runner::T2, L"glazier.exe", steps::MakeRemove, steps::MakeTimedOut},
    {runner::T3, L"glazier.exe", steps::MakeImport, steps::MakeTimedOut},
    {runner::T4, L"stower.exe", steps::MakeFinish, steps::MakeTimedOut},
    {runner::T5, L"stower.exe", steps::MakeDone, steps::MakeTimedOut},
    {runner::T6, L"stower.exe", steps::ViewExported, steps::ViewTimedOut},
    {runner::T7, L"glazier.exe", steps::OverlayPack, steps::OverlayTimedOut},
    {runner::T8, L"glazier.exe", steps::OverlayDone, steps::OverlayTimedOut},
};

}  // namespace

void OnStepTimer(Form1& form, UINT_PTR id) {
    for (const Step& step : kSteps) {
        if (step.timer != id) continue;
        if (runner::StepToolRunning(form, step.watched)) {
            const ULONGLONG since = Workflows(form).stepSince[id - runner::T1];
            if (GetTickCount64() - since <= runner::WaitLimitMs()) return;
            runner::StopStep(form, step.timer);
            step.timedOut(form);
            return;
        }
        step.work(form);
        return;
    }
}
