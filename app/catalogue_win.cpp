/*
 * Carries the catalogue from disk to the form and its drop-down list; Load must run before
 * FillNames, and a choice is looked up again by its text.
 */
#include "app/catalogue_win.h"

#include "util/MString.h"

namespace catalogue {

void Load(Form1& form) {
    // A missing or unreadable file reads as empty: nothing is offered.
    form.catalogue =
        Catalogue::FromText(MString::ReadTextFile(form.programFolder + L"\\" + kNamesFile),
                            MString::ReadTextFile(form.programFolder + L"\\" + kDataFile));
}

void FillNames(Form1& form) {
    for (const std::wstring& name : form.catalogue.Names())
        SendMessageW(form.combo1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void SelectBackground(Form1& form) {
    const LRESULT selected = SendMessageW(form.combo1, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers -1 when nothing is chosen; the earlier entry then stays.
    if (selected < 0) return;
    if (form.catalogue.Select(controls::ComboText(form.combo1, static_cast<int32_t>(selected)),
                              form.entry))
        form.entrySelected = true;
}

}  // namespace catalogue
