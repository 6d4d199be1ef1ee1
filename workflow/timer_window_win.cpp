/*
 * Timer ticks reach the step machine by way of the window's user data, where Proc stores the
 * object at creation; they arrive on the thread that built the window, so RunUntilIdle must run
 * there.
 */
#include "workflow/timer_window_win.h"

namespace workflow {
namespace {

constexpr wchar_t kClass[] = L"PennawayStepTimers";

}  // namespace

TimerWindow::TimerWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);  // fails harmlessly when a second one registers it again
    hwnd_ =
        CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

TimerWindow::~TimerWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT CALLBACK TimerWindow::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE)
        SetWindowLongPtrW(
            h, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    // Still null for a message that comes before WM_NCCREATE, hence the test below.
    auto* self = reinterpret_cast<TimerWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (m == WM_TIMER && self && self->machine_) {
        self->machine_->OnTimer(w);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

bool TimerWindow::RunUntilIdle(const StepMachine& machine) {
    MSG msg;
    while (!machine.Idle()) {
        // GetMessageW gives 0 for WM_QUIT and -1 for an error, so a plain truth test would
        // dispatch after a failure.
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

}  // namespace workflow
