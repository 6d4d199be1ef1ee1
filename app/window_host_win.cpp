/*
 * Puts workflow progress into a label and workflow questions into modal boxes. A hint borrows that
 * label: its own place and font are kept in the object until the next status restores them.
 * Questions, notices and the administrator prompt all go through ShowMessage, whose button result
 * decides what follows.
 */
#include "app/window_host_win.h"

#include "app/controls_win.h"

int ShowMessage(HWND owner, const std::wstring& text, UINT iconAndButtons) {
    // A hidden owner is dropped, so the box then stands as a window of its own.
    if (owner && !IsWindowVisible(owner)) owner = nullptr;
    return MessageBoxW(owner, text.c_str(), L"Pennaway", iconAndButtons | MB_SETFOREGROUND);
}

void WindowHost::Status(const std::wstring& text) {
    if (hinted_) {
        hinted_ = false;
        SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        SetWindowPos(status_, nullptr, place_.left, place_.top, place_.right - place_.left,
                     place_.bottom - place_.top, SWP_NOZORDER | SWP_NOACTIVATE);
        // What the taller label covered shows the window again.
        InvalidateRect(window_, nullptr, FALSE);
    }
    controls::SetLabel(status_, text);
}

void WindowHost::Hint(const std::wstring& text, const RECT& place, HFONT font) {
    // Only the first of several hints in a row saves the place and font; a second would otherwise
    // record the first hint's layout as the line's own.
    if (!hinted_) {
        GetWindowRect(status_, &place_);
        // GetWindowRect gives screen coordinates, but SetWindowPos places a child within its
        // parent; the 2 converts both corners of the rectangle.
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place_), 2);
        font_ = reinterpret_cast<HFONT>(SendMessageW(status_, WM_GETFONT, 0, 0));
        hinted_ = true;
    }
    SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowPos(status_, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    controls::SetLabel(status_, text);
}

bool WindowHost::Ask(const std::wstring& question) {
    return ShowMessage(window_, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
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
    ShowMessage(window_, text, style);
}

void WindowHost::Busy(bool busy) {
    EnableWindow(window_, busy ? FALSE : TRUE);
}

void WindowHost::NeedsAdministrator(const std::wstring& text) {
    // Posting returns at once, so the calling workflow can unwind before the window handles the
    // restart.
    if (ShowMessage(window_, text + L"\n\nStart Pennaway again as administrator now?",
                    MB_YESNO | MB_ICONSTOP) == IDYES)
        PostMessageW(window_, kRestartAsAdministrator, 0, 0);
}
