// The window's commands that hand their work to the workflows: MAKE, VIEW,
// RESTORE, FOLDER, Make Motelle and the overlay check box. Each reads the
// selected entry and the folders once and passes them on as plain values.
#include "app/catalogue_win.h"
#include "app/form1_win.h"
#include "app/window_host_win.h"
#include "util/MString.h"
#include "workflow/simple_workflows_win.h"
#include "workflow/step_machine_win.h"

workflow::Place Form1::Place() const { return {lp, programFolder, MString::ShortPath, hwnd}; }

catalogue::Selection Form1::Selection() const {
    std::wstring name;
    const LRESULT selected = SendMessageW(combo1, CB_GETCURSEL, 0, 0);
    if (selected >= 0) name = catalogue::ComboText(combo1, static_cast<int32_t>(selected));
    return catalogue::MakeSelection(std::move(name), entry);
}

// MAKE. Nothing is built while no background is chosen.
void Command2Click(Form1& f) {
    chk(f);
    if (!f.entrySelected) return;
    f.machine->Make(f.Selection(), f.Place());
}

// VIEW.
void Command3Click(Form1& f) {
    if (f.entrySelected) f.machine->View(f.Selection(), f.Place());
}

// RESTORE.
void Command4Click(Form1& f) {
    if (f.entrySelected) workflow::Restore(f.Selection(), f.Place(), *f.host);
}

// FOLDER.
void Command5Click(Form1& f) {
    if (f.entrySelected) workflow::Folder(f.Selection(), f.Place());
}

void MakeMotelleClick(Form1& f) {
    f.machine->MakeMotelle(f.Place());
}

void Check1Click(Form1& f) {
    const bool checked = SendMessageW(f.check1, BM_GETCHECK, 0, 0) == BST_CHECKED;
    workflow::SwitchOverlay(checked, f.Place(), *f.host);
}
