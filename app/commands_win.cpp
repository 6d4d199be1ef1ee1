// Each command reads the selected entry and the folders once and passes them
// on to its workflow as plain values.
#include "app/commands_win.h"

#include "app/install_check_win.h"
#include "workflow/simple_workflows_win.h"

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
