// The main window as the workflows' host: the status line SS, modal message
// boxes with the program's caption, and the window disabled while busy.
#pragma once

#include "app/form1_win.h"
#include "workflow/host.h"

class WindowHost : public workflow::Host {
   public:
    explicit WindowHost(Form1& form) : form_(form) {}
    void Status(const std::wstring& text) override;
    bool Ask(const std::wstring& question) override;
    void Tell(const std::wstring& text, workflow::Icon icon) override;
    void Busy(bool busy) override;

   private:
    Form1& form_;
};
