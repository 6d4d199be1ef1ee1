/*
 * Reads a workflow's values from the form and its list when asked, and enters COM only once.
 */
#include "app/form1_state_win.h"

#include "imaging/alpha_dib.h"
#include "workflow/tool_runner_win.h"

// Defined here because deleting the image through its unique_ptr needs the complete cAlphaDIB,
// which the header only declares.
Form1::Form1() = default;
Form1::~Form1() = default;

workflow::Place Form1::Place() const {
    return {lp, programFolder, runner::ToolPath, hwnd};
}

catalogue::Selection Form1::Selection() const {
    std::wstring name;
    const LRESULT selected = SendMessageW(combo1, CB_GETCURSEL, 0, 0);
    if (selected >= 0) name = controls::ComboText(combo1, static_cast<int32_t>(selected));
    return catalogue::MakeSelection(std::move(name), entry);
}

void EnterCom(Form1& f) {
    if (!f.com) f.com.emplace(COINIT_APARTMENTTHREADED);
}
