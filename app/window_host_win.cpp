#include "app/window_host_win.h"

#include "app/controls_win.h"

void WindowHost::Status(const std::wstring& text) {
    controls::SetLabel(form_.ss, text);
}

bool WindowHost::Ask(const std::wstring& question) {
    return ShowMessage(form_.hwnd, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void WindowHost::Tell(const std::wstring& text, workflow::Icon icon) {
    UINT style = MB_OK;
    switch (icon) {
        case workflow::Icon::Information:
            style |= MB_ICONINFORMATION;
            break;
        case workflow::Icon::Warning:
            style |= MB_ICONWARNING;
            break;
        case workflow::Icon::Stop:
            style |= MB_ICONSTOP;
            break;
        case workflow::Icon::None:
            break;
    }
    ShowMessage(form_.hwnd, text, style);
}

void WindowHost::Busy(bool busy) {
    EnableWindow(form_.hwnd, busy ? FALSE : TRUE);
}
