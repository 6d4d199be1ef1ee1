// VIEW, RESTORE and FOLDER: the selected slot's background in the game.
#include "workflow/command_lines.h"
#include "workflow/steps_win.h"
#include "workflow/tool_runner_win.h"

#include "util/MString.h"

#include <shellapi.h>

namespace {

using E = catalogue::BackgroundEntry;

std::wstring ExportFile(const Form1& f) { return f.programFolder + L"\\ex.big"; }

std::wstring DisplayName(const Form1& f) {
    const LRESULT selected = SendMessageW(f.combo1, CB_GETCURSEL, 0, 0);
    if (selected < 0) return {};
    const LRESULT len = SendMessageW(f.combo1, CB_GETLBTEXTLEN, selected, 0);
    std::wstring name(static_cast<size_t>(len < 0 ? 0 : len) + 1, L'\0');
    const LRESULT got =
        SendMessageW(f.combo1, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(name.data()));
    name.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return name;
}

}  // namespace

// VIEW: the installed background if there is one, else the game's own,
// exported afresh from the game's archive.
void Command3Click(Form1& f) {
    if (!f.entrySelected) return;
    const std::wstring installed = commands::InstalledArchive(f.entry, f.lp);
    if (MString::IsPlainFile(installed)) {
        runner::LaunchTool(f, L"peeker.exe",
                           commands::ShowInstalled(f.entry, f.lp, MString::ShortPath),
                           f.lp + f.entry[E::Path]);
        return;
    }
    DeleteFileW(ExportFile(f).c_str());
    SetLabel(f.ss, L"Exporting file...");
    runner::LaunchTool(f, L"stower.exe", commands::Export(f.entry, f.lp, MString::ShortPath),
                       f.programFolder);
    runner::StartStep(f, runner::T6);
}

// RESTORE: removes the installed background, so the game's own is in force.
void Command4Click(Form1& f) {
    if (!f.entrySelected) return;
    if (ShowMessage(f.hwnd, L"Do you want to restore EA ''" + DisplayName(f) + L"'' ?",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteFileW(commands::InstalledArchive(f.entry, f.lp).c_str());
    SetLabel(f.ss, L"EA Background Restored !");
    ShowMessage(f.hwnd, L"EA Background Restored !", MB_OK);
}

// FOLDER: the slot's folder in the file browser.
void Command5Click(Form1& f) {
    if (!f.entrySelected) return;
    const std::wstring parameters = L" " + f.entry[E::Path];
    ShellExecuteW(f.hwnd, nullptr, L"explorer.exe", parameters.c_str(), f.lp.c_str(),
                  SW_SHOWNORMAL);
}

namespace steps {

void ViewExported(Form1& f) {
    if (MString::IsPlainFile(ExportFile(f))) {
        SetLabel(f.ss, L"Ready");
        runner::LaunchTool(f, L"peeker.exe", commands::ShowExported(), f.programFolder);
        runner::StopStep(f, runner::T6);
        return;
    }
    runner::StopStep(f, runner::T6);
    ShowMessage(f.hwnd, L"This file doesn't exist !", MB_OK | MB_ICONWARNING);
    SetLabel(f.ss, L"Status");
}

void ViewTimedOut(Form1& f) {
    ShowMessage(f.hwnd, kToolTimedOut, MB_OK | MB_ICONSTOP);
    SetLabel(f.ss, L"Status");
}

}  // namespace steps
