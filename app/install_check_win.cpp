// Whether the game and the suite's tools are in place, and how the window
// says it when they are not.
#include "app/form1_win.h"
#include "workflow/install_check.h"

int ShowMessage(HWND owner, const std::wstring& text, UINT iconAndButtons) {
    if (owner && !IsWindowVisible(owner)) owner = nullptr;
    return MessageBoxW(owner, text.c_str(), L"Pennaway", iconAndButtons | MB_SETFOREGROUND);
}

void EndAtOnce() {
    ExitProcess(0);
}

void chk(Form1& form) {
    const auto missing = workflow::FirstMissingFile(form.lp, form.programFolder);
    if (!missing) return;
    ShowMessage(form.hwnd, L"Missing " + *missing, MB_OK | MB_ICONSTOP);
    ShowMessage(form.hwnd, workflow::kReinstall, MB_OK | MB_ICONSTOP);
    EndAtOnce();
}
