// The workflows that run no tool and end within their command.
#pragma once

#include "catalogue/catalogue.h"
#include "workflow/host.h"
#include "workflow/place_win.h"
#include "workflow/step_machine_win.h"

namespace workflow {

// RESTORE: asks, then removes the installed archive so the game's own
// background is in force again.
Outcome Restore(const catalogue::Selection& slot, const Place& place, Host& host);

// FOLDER: the slot's folder in the file browser.
void Folder(const catalogue::Selection& slot, const Place& place);

// The overlay switch ("Disable Motelle"): checked puts copies of "ani.big"
// in place of the game's four overlay archives, unchecked removes every
// "ani*.big" of the back folder. A copy that fails stops it, with a message.
Outcome SwitchOverlay(bool disable, const Place& place, Host& host);

}  // namespace workflow
