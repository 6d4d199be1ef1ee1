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

void StepMachine::OverlayFailed(const std::wstring& message) {
    End(overlay_, Outcome::Failed);
    host_.Tell(message, Icon::Stop);
}

Outcome SwitchOverlay(bool disable, const Place& place, Host& host) {
    MakeBackFolder(place);
    const std::wstring back = BackFolder(place);
    if (disable) {
        const std::wstring source = place.InProgram(L"ani.big");
        for (const wchar_t* name : {L"ani1.big", L"ani2.big", L"ani3.big", L"ani4.big"}) {
            std::wstring why;
            if (!safe_replace::Copy(source, back + name, &why)) {
                host.Tell(std::wstring(name) + L" could not be copied: " + why +
                              L".\nMotelle could not be switched off.",
                          Icon::Stop);
                return Outcome::Failed;
            }
        }
        return Outcome::Succeeded;
    }
    for (const std::wstring& name : MString::FindFiles(back + L"ani*.big", 0))
        DeleteFileW((back + name).c_str());
    return Outcome::Succeeded;
}

}  // namespace workflow
