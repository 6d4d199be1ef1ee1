// What a workflow tells or asks whoever runs it. The window answers with its
// status line, message boxes and by disabling itself while a build runs; the
// command line prints the texts on its console and answers every question
// with yes, since its arguments already said what to do.
#pragma once

#include <string>

namespace workflow {

enum class Icon { None, Information, Warning, Stop };

class Host {
   public:
    virtual ~Host() = default;
    // The status line (SS) shows this text until the next one.
    virtual void Status(const std::wstring& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool Ask(const std::wstring& question) = 0;
    // A message with an OK button.
    virtual void Tell(const std::wstring& text, Icon icon) = 0;
    // While busy the host takes no commands (the window is disabled).
    virtual void Busy(bool busy) = 0;
    // A write was refused for lack of rights: the text says what failed,
    // which folder may not be written and that Pennaway must be started as
    // administrator. The window offers to start it so; the command line
    // prints the text.
    virtual void NeedsAdministrator(const std::wstring& text) = 0;
};

}  // namespace workflow
