/*
 * Asks the workflow for one missing file; finding one costs two messages, then the process.
 */
#include "app/install_check_win.h"

#include "workflow/install_check.h"

void EndAtOnce() {
    // Exits without unwinding the stack, so callers' local destructors do not run.
    ExitProcess(0);
}

void chk(const Form1& form) {
    const auto missing = workflow::FirstMissingFile(form.lp, form.programFolder);
    if (!missing) return;
    ShowMessage(form.hwnd, L"Missing " + *missing, MB_OK | MB_ICONSTOP);
    ShowMessage(form.hwnd, workflow::kReinstall, MB_OK | MB_ICONSTOP);
    EndAtOnce();
}
