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

// When the overlay switch runs: on the player's click, or at start-up for
// the box's stored value.
enum class Moment { Click, StartUp };

// What the status line says when the switch fails at start-up.
inline constexpr wchar_t kMotelleNotSwitched[] = L"Motelle not switched off !";
inline constexpr wchar_t kMotelleNeedsAdministrator[] = L"Motelle: run as administrator";

// The overlay switch ("Disable Motelle"): checked puts copies of "ani.big"
// in place of the game's four overlay archives, unchecked removes every
// "ani*.big" of the back folder. A copy that fails stops it, with a message
// on a click and in the status line at start-up.
Outcome SwitchOverlay(bool disable, const Place& place, Host& host, Moment when = Moment::Click);

}  // namespace workflow
