// VIEW, RESTORE and FOLDER: the selected slot's background in the game.
#include <windows.h>
#include <shellapi.h>

#include "util/MString.h"
#include "util/safe_replace.h"
#include "util/system_error.h"
#include "workflow/command_lines.h"
#include "workflow/simple_workflows_win.h"
#include "workflow/step_machine_win.h"
#include "workflow/tool_runner_win.h"
#include "workflow/write_rights_win.h"

namespace workflow {
namespace {

using E = catalogue::BackgroundEntry;

std::wstring ExportFile(const Place& place) {
    return place.InProgram(L"ex.big");
}

}  // namespace

// VIEW: the installed background if there is one, else the game's own,
// exported afresh from the game's archive (an old export is never shown).
void StepMachine::View(const catalogue::Selection& slot, const Place& place) {
    const E& e = slot.entry;
    const std::wstring installed = commands::InstalledArchive(e, place.gameRoot);
    if (MString::IsPlainFile(installed)) {
        // Nothing waits for the viewer.
        runner::LaunchTool(place, L"peeker.exe",
                           commands::ShowInstalled(e, place.gameRoot, place.shortPath),
                           place.gameRoot + e[E::Path]);
        last_ = Outcome::Succeeded;
        return;
    }
    DeleteFileW(ExportFile(place).c_str());
    host_.Status(L"Exporting file...");
    view_.emplace(Run{slot, place, {}, {}, 0});
    Launch(*view_, L"stower.exe", commands::Export(e, place.gameRoot, place.shortPath),
           place.programFolder);
    Start(*view_, T6);
}

void StepMachine::ViewExported() {
    const Place place = view_->place;
    if (MString::IsPlainFile(ExportFile(place))) {
        host_.Status(L"Ready");
        runner::LaunchTool(place, L"peeker.exe", commands::ShowExported(), place.programFolder);
        Stop(T6);
        End(view_, Outcome::Succeeded);
        return;
    }
    Stop(T6);
    End(view_, Outcome::Failed);
    host_.Tell(L"This file doesn't exist !", Icon::Warning);
    host_.Status(L"Status");
}

void StepMachine::ViewFailed(const std::wstring& message) {
    End(view_, Outcome::Failed);
    host_.Tell(message, Icon::Stop);
    host_.Status(L"Status");
}

Outcome Restore(const catalogue::Selection& slot, const Place& place, Host& host) {
    if (!host.Ask(L"Do you want to restore EA ''" + slot.name + L"'' ?")) return Outcome::Cancelled;
    const std::wstring installed = commands::InstalledArchive(slot.entry, place.gameRoot);
    // "Restored" also when there was nothing to remove; but an archive that
    // is still there afterwards is said so, not reported as restored (under
    // Wine a delete the folder refuses may even report success).
    const bool removed = safe_replace::Remove(installed);
    const std::wstring why = removed ? L"" : L": " + system_error::LastText();
    if (MString::IsPlainFile(installed)) {
        TellWriteFailure(host, L"The background could not be restored" + why + L".",
                         {FolderOf(installed)});
        return Outcome::Failed;
    }
    host.Status(L"EA Background Restored !");
    host.Tell(L"EA Background Restored !", Icon::None);
    return Outcome::Succeeded;
}

void Folder(const catalogue::Selection& slot, const Place& place) {
    const std::wstring parameters = L" " + slot.entry[E::Path];
    ShellExecuteW(place.owner, nullptr, L"explorer.exe", parameters.c_str(), place.gameRoot.c_str(),
                  SW_SHOWNORMAL);
}

}  // namespace workflow
