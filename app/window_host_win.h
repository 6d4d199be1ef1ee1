// The main window as the workflows' host: the status line SS, modal message
// boxes with the program's caption, and the window disabled while busy.
#pragma once

#include <windows.h>

#include <string>

#include "workflow/host.h"

// Posted to the main window when the player wants Pennaway started again as
// administrator: it does so once the workflow that asked has ended.
inline constexpr UINT kRestartAsAdministrator = WM_APP + 1;

class WindowHost : public workflow::Host {
   public:
    WindowHost(HWND window, HWND status) : window_(window), status_(status) {}
    void Status(const std::wstring& text) override;
    bool Ask(const std::wstring& question) override;
    void Tell(const std::wstring& text, workflow::Icon icon) override;
    void Busy(bool busy) override;
    // Asks whether to start again as administrator; Yes posts
    // kRestartAsAdministrator to the window.
    void NeedsAdministrator(const std::wstring& text) override;

    // A text longer than the status line's one line: shown in `font` over
    // `place` (in the window's pixels), where it takes two lines, until the
    // next status puts the line back as it was.
    void Hint(const std::wstring& text, const RECT& place, HFONT font);
    // The window laid the line out anew (another density): nothing to put back.
    void ForgetHint() { hinted_ = false; }

   private:
    HWND window_;
    HWND status_;  // the label SS
    bool hinted_ = false;
    RECT place_{};  // the line's own place and font while a hint shows
    HFONT font_ = nullptr;
};

// Modal message with the program's caption.
int ShowMessage(HWND owner, const std::wstring& text, UINT iconAndButtons);
