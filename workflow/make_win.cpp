// MAKE: turns the player's stored picture for the selected slot into the
// game's archive for it. Step 0 copies the templates and puts the archive
// template in place; five tool runs follow, each waiting for the one before.
// Before the template replaces the installed archive a copy of that archive
// is kept, and the product is checked at the end: a build that did not make
// a sound archive, a tool that failed or a copy that failed puts the previous
// archive back instead of leaving a bare template.
#include <windows.h>
#include <shlobj.h>

#include "util/MString.h"
#include "util/safe_replace.h"
#include "util/text.h"
#include "workflow/command_lines.h"
#include "workflow/product_check.h"
#include "workflow/step_machine_win.h"
#include "workflow/write_rights_win.h"

namespace workflow {
namespace {

using E = catalogue::BackgroundEntry;

std::wstring WithoutTrailingSlash(std::wstring path) {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring CopyFailed(const std::wstring& name, const std::wstring& why) {
    return name + L" could not be copied: " + why + L".\n" + kMakeFailed;
}

bool ProductIsSound(const std::wstring& installed, const std::string& stem, uint32_t width,
                    uint32_t height) {
    std::vector<uint8_t> archive;
    if (!MString::ReadFileBytes(installed, archive)) return false;
    return product::IsBuiltArchive(archive, stem, width, height);
}

}  // namespace

void StepMachine::Make(const catalogue::Selection& slot, const Place& place) {
    const E& e = slot.entry;
    if (!MString::IsPlainFile(place.InProgram(e[E::PngName]))) {
        host_.Tell(L"Please load file first !", Icon::Warning);
        last_ = Outcome::Failed;
        return;
    }
    if (!host_.Ask(L"Do you want to make this background ?")) {
        last_ = Outcome::Cancelled;
        return;
    }
    make_.emplace(Run{slot, place, {}, {}, 0});
    host_.Busy(true);
    host_.Status(L"Making File...");
    SHCreateDirectoryExW(place.owner, WithoutTrailingSlash(place.gameRoot + e[E::Path]).c_str(),
                         nullptr);

    build_ = Build{};
    build_.installed = commands::InstalledArchive(e, place.gameRoot);
    build_.previous = place.InProgram(e.Stem() + L".big.previous");
    build_.stem = text::AnsiFromWide(e.Stem());
    build_.width = slot.width && *slot.width > 0 ? static_cast<uint32_t>(*slot.width) : 0;
    build_.height = slot.height && *slot.height > 0 ? static_cast<uint32_t>(*slot.height) : 0;

    std::wstring why;
    for (const wchar_t* ext : {L".apt", L".const", L".o"}) {
        const std::wstring from = e[E::OtherTemplate] + ext;
        if (!safe_replace::Copy(place.InProgram(from), place.InProgram(e.Stem() + ext), &why))
            return MakeFailedWriting(CopyFailed(from, why), place.programFolder);
    }
    safe_replace::Remove(build_.previous);
    build_.hadArchive = MString::IsPlainFile(build_.installed);
    if (build_.hadArchive && !safe_replace::Copy(build_.installed, build_.previous, &why))
        return MakeFailedWriting(CopyFailed(e.Stem() + L".big", why), place.programFolder);
    if (!safe_replace::Copy(place.InProgram(L"big.big"), build_.installed, &why))
        return MakeFailedWriting(CopyFailed(L"big.big", why), FolderOf(build_.installed));
    build_.replaced = true;

    Launch(*make_, L"glazier.exe", commands::Create(e), place.programFolder);
    Start(*make_, T1);
}

// Steps 1 to 4: the next run once the one before has ended.
void StepMachine::MakeNext(Timer from, Timer to, const wchar_t* tool, MakeRun parameters) {
    Run& r = *make_;
    Launch(r, tool, parameters(r.slot.entry, r.place.gameRoot, r.place.shortPath),
           r.place.programFolder);
    Stop(from);
    Start(r, to);
}

void StepMachine::MakePack() {
    MakeNext(T1, T2, L"glazier.exe", commands::Pack);
}
void StepMachine::MakeRemove() {
    MakeNext(T2, T3, L"glazier.exe", commands::Remove);
}
void StepMachine::MakeImport() {
    MakeNext(T3, T4, L"stower.exe", commands::Import);
}
void StepMachine::MakeFinish() {
    MakeNext(T4, T5, L"stower.exe", commands::Finish);
}

void StepMachine::MakeDone() {
    // The timer stops before any message, so the message shows once.
    Stop(T5);
    if (!ProductIsSound(build_.installed, build_.stem, build_.width, build_.height))
        return MakeFailed(kMakeFailed);
    safe_replace::Remove(build_.previous);
    EndBuild(L"Background Made ! Enjoy !");
    End(make_, Outcome::Succeeded);
    host_.Tell(L"Background Made ! Enjoy !", Icon::Information);
}

void StepMachine::MakeFailed(const std::wstring& message) {
    MakeFailedWriting(message, FolderOf(build_.installed));
}

// A build that failed writing into `folder` (or whose tools failed, which
// write into the game's folder and the program's) says so as a lack of
// rights when that is what it was.
void StepMachine::MakeFailedWriting(const std::wstring& message, const std::wstring& folder) {
    const std::wstring programFolder = make_->place.programFolder;
    RollBack();
    EndBuild(L"Making failed !");
    End(make_, Outcome::Failed);
    TellWriteFailure(host_, message, {folder, FolderOf(build_.installed), programFolder});
}

// Closes the build: the leftover archive copy gone, the host usable again.
void StepMachine::EndBuild(const std::wstring& status) {
    host_.Status(status);
    DeleteFileW(make_->place.InProgram(make_->slot.entry.Stem() + L".big").c_str());
    host_.Busy(false);
}

// Puts back the archive the build replaced, or removes the template when
// there was none before.
void StepMachine::RollBack() {
    if (!build_.replaced) {
        safe_replace::Remove(build_.previous);
        return;
    }
    if (build_.hadArchive) {
        if (safe_replace::Copy(build_.previous, build_.installed))
            safe_replace::Remove(build_.previous);
    } else {
        safe_replace::Remove(build_.installed);
    }
}

}  // namespace workflow
