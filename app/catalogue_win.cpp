#include "app/catalogue_win.h"

#include "util/MString.h"
#include "util/lines.h"

namespace catalogue {
namespace {

std::wstring ItemText(HWND list, bool combo, int32_t index) {
    const LRESULT len = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
    if (len < 0) return {};
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    const LRESULT got = SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, index,
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return text;
}

}  // namespace

void Load(Form1& form) {
    MString::LoadListFromFile(form.list2, form.programFolder + L"\\" + kDataFile);
    MString::LoadListFromFile(form.list1, form.programFolder + L"\\" + kNamesFile);
}

void FillNames(Form1& form) {
    const LRESULT count = SendMessageW(form.list1, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 1; i < count; ++i) {
        const std::wstring line = ItemText(form.list1, false, static_cast<int32_t>(i));
        const std::wstring name(DisplayName(line));
        SendMessageW(form.combo1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}

void SelectBackground(Form1& form) {
    const LRESULT selected = SendMessageW(form.combo1, CB_GETCURSEL, 0, 0);
    if (selected < 0) return;
    const std::wstring name = ItemText(form.combo1, true, static_cast<int32_t>(selected));
    const int32_t found =
        MString::FindListItem(form.list1, name + L",", MString::Match::Prefix, -1);
    if (found < 0) return;
    const std::wstring line = ItemText(form.list1, false, found);
    const auto fields = MString::SplitFields(line);
    if (fields.size() > 2) {
        const auto position = ParseShort(fields[2]);
        const LRESULT dataLines = SendMessageW(form.list2, LB_GETCOUNT, 0, 0);
        if (position && *position >= 0 && *position < dataLines) {
            SendMessageW(form.list2, LB_SETCURSEL, *position, 0);
            SelectDataLine(form);
        }
    }
    if (fields.size() > 1) form.entry[BackgroundEntry::Suffix] = fields[1];
}

void SelectDataLine(Form1& form) {
    const LRESULT selected = SendMessageW(form.list2, LB_GETCURSEL, 0, 0);
    if (selected < 0) return;
    ApplyDataLine(form.entry, ItemText(form.list2, false, static_cast<int32_t>(selected)));
    form.entrySelected = true;
}

}  // namespace catalogue
