// A message-only window that takes a step machine's timers and routes their
// ticks to it, so that no other window's procedure sees them (the main window
// would see a tick every 10 ms while a step waits); and, for hosts without a
// message loop of their own (the command line, tests), a loop that runs until
// the machine is idle.
#pragma once

#include <windows.h>

#include "workflow/step_machine_win.h"

namespace workflow {

class TimerWindow {
   public:
    TimerWindow();
    ~TimerWindow();
    TimerWindow(const TimerWindow&) = delete;
    TimerWindow& operator=(const TimerWindow&) = delete;

    HWND get() const { return hwnd_; }
    // Ticks go to this machine from now on (null: nowhere).
    void Route(StepMachine* machine) { machine_ = machine; }

    // Dispatches this thread's messages until the machine has no workflow
    // waiting; false when the message loop was asked to quit first.
    bool RunUntilIdle(const StepMachine& machine);

   private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l);
    HWND hwnd_ = nullptr;
    StepMachine* machine_ = nullptr;
};

}  // namespace workflow
