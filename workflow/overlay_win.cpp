// The menu's animated overlay: Make Motelle builds "ani1.big" from the four
// frames beside the program; the check box "Disable Motelle" puts copies of
// "ani.big" in place of the game's four overlay archives, or removes them.
#include "workflow/command_lines.h"
#include "workflow/steps_win.h"
#include "workflow/tool_runner_win.h"

#include "util/MString.h"

#include <shlobj.h>

namespace {

std::wstring BackFolder(const Form1& f) { return f.lp + L"data\\gui\\assets\\back\\"; }

void MakeBackFolder(const Form1& f) {
    std::wstring folder = BackFolder(f);
    folder.pop_back();
    SHCreateDirectoryExW(f.hwnd, folder.c_str(), nullptr);
}

std::wstring Packed(const Form1& f) { return f.programFolder + L"\\ani1.big"; }

}  // namespace

void MakeMotelleClick(Form1& f) {
    MakeBackFolder(f);
    // Only an "ani1.big" that this run packs may be installed.
    DeleteFileW(Packed(f).c_str());
    runner::LaunchTool(f, L"glazier.exe", commands::ReplaceFrames(), f.programFolder);
    runner::StartStep(f, runner::T7);
}

void Check1Click(Form1& f) {
    MakeBackFolder(f);
    const std::wstring back = BackFolder(f);
    if (SendMessageW(f.check1, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        const std::wstring source = f.programFolder + L"\\ani.big";
        for (const wchar_t* name : {L"ani1.big", L"ani2.big", L"ani3.big", L"ani4.big"})
            CopyFileW(source.c_str(), (back + name).c_str(), FALSE);
        return;
    }
    for (const std::wstring& name : MString::FindFiles(back + L"ani*.big", 0))
        DeleteFileW((back + name).c_str());
}

namespace steps {

void OverlayPack(Form1& f) {
    runner::LaunchTool(f, L"glazier.exe", commands::PackOverlay(), f.programFolder);
    runner::StopStep(f, runner::T7);
    runner::StartStep(f, runner::T8);
}

void OverlayDone(Form1& f) {
    runner::StopStep(f, runner::T8);
    if (!MString::IsPlainFile(Packed(f)) ||
        !CopyFileW(Packed(f).c_str(), (BackFolder(f) + L"ani1.big").c_str(), FALSE)) {
        ShowMessage(f.hwnd, L"Motelle could not be made.", MB_OK | MB_ICONSTOP);
        return;
    }
    ShowMessage(f.hwnd, L"Motelle made !", MB_OK | MB_ICONINFORMATION);
}

void OverlayTimedOut(Form1& f) { ShowMessage(f.hwnd, kToolTimedOut, MB_OK | MB_ICONSTOP); }

}  // namespace steps
