// The menu's animated overlay: Make Motelle builds "ani1.big" from the four
// frames beside the program; the check box "Disable Motelle" puts copies of
// "ani.big" in place of the game's four overlay archives, or removes them.
#include <windows.h>
#include <shlobj.h>

#include "util/MString.h"
#include "util/safe_replace.h"
#include "workflow/command_lines.h"
#include "workflow/simple_workflows_win.h"
#include "workflow/step_machine_win.h"
#include "workflow/write_rights_win.h"

namespace workflow {
namespace {

std::wstring BackFolder(const Place& place) {
    return place.gameRoot + L"data\\gui\\assets\\back\\";
}

void MakeBackFolder(const Place& place) {
    std::wstring folder = BackFolder(place);
    folder.pop_back();
    SHCreateDirectoryExW(place.owner, folder.c_str(), nullptr);
}

std::wstring Packed(const Place& place) {
    return place.InProgram(L"ani1.big");
}

}  // namespace

void StepMachine::MakeMotelle(const Place& place) {
    MakeBackFolder(place);
    // Only an "ani1.big" that this run packs may be installed.
    DeleteFileW(Packed(place).c_str());
    // Started again while it runs: the new run replaces the old one.
    Stop(T7);
    Stop(T8);
    overlay_.emplace(Run{{}, place, {}, {}, 0});
    Launch(*overlay_, L"glazier.exe", commands::ReplaceFrames(), place.programFolder);
    Start(*overlay_, T7);
}

void StepMachine::OverlayPack() {
    Run& r = *overlay_;
    Launch(r, L"glazier.exe", commands::PackOverlay(), r.place.programFolder);
    Stop(T7);
    Start(r, T8);
}

void StepMachine::OverlayDone() {
    Stop(T8);
    const Place place = overlay_->place;
    if (!MString::IsPlainFile(Packed(place))) return OverlayFailed(kMotelleFailed);
    std::wstring why;
    if (!safe_replace::Copy(Packed(place), BackFolder(place) + L"ani1.big", &why))
        return OverlayFailed(L"ani1.big could not be copied: " + why + L".\n" + kMotelleFailed);
    End(overlay_, Outcome::Succeeded);
    host_.Tell(L"Motelle made !", Icon::Information);
}

// The tools write into the program folder, the last step into the game's.
void StepMachine::OverlayFailed(const std::wstring& message) {
    const Place place = overlay_->place;
    End(overlay_, Outcome::Failed);
    TellWriteFailure(host_, message, {place.programFolder, BackFolder(place)});
}

Outcome SwitchOverlay(bool disable, const Place& place, Host& host, Moment when) {
    MakeBackFolder(place);
    const std::wstring back = BackFolder(place);
    // At start-up a failure goes into the status line: the window opens
    // without waiting on a message.
    const auto failed = [&](const std::wstring& message) {
        const auto folder = FolderRefusingWrites({back});
        if (when == Moment::StartUp)
            host.Status(folder ? kMotelleNeedsAdministrator : kMotelleNotSwitched);
        else if (folder)
            host.NeedsAdministrator(AdministratorNeeded(message, *folder));
        else
            host.Tell(message, Icon::Stop);
        return Outcome::Failed;
    };
    if (disable) {
        const std::wstring source = place.InProgram(L"ani.big");
        for (const wchar_t* name : {L"ani1.big", L"ani2.big", L"ani3.big", L"ani4.big"}) {
            std::wstring why;
            if (!safe_replace::Copy(source, back + name, &why))
                return failed(std::wstring(name) + L" could not be copied: " + why +
                              L".\nMotelle could not be switched off.");
        }
        return Outcome::Succeeded;
    }
    for (const std::wstring& name : MString::FindFiles(back + L"ani*.big", 0))
        DeleteFileW((back + name).c_str());
    // A copy that stays is no matter for a message, unless the folder
    // refuses changes.
    const auto left = MString::FindFiles(back + L"ani*.big", 0);
    if (!left.empty() && FolderRefusingWrites({back}))
        return failed(left.front() +
                      L" could not be removed.\nMotelle could not be switched back on.");
    return Outcome::Succeeded;
}

}  // namespace workflow
