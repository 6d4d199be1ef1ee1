// Where the game is, and whether the game and the suite's tools are in place.
#include "app/form1_win.h"

#include "util/MString.h"

#include <array>

namespace {

// Paths of the install check, in the order they are tested.
std::array<std::wstring, 8> RequiredFiles(const Form1& form) {
    return {
        form.lp + L"TOLV\\glazier.exe",
        form.lp + L"TOLV\\stower.exe",
        form.lp + L"TOLV\\peeker.exe",
        form.lp + L"data\\fifa.fat",
        form.lp + L"fifa10.exe",
        form.lp + L"data\\cmn\\fifa.db",
        form.programFolder + L"\\name.ini",
        form.programFolder + L"\\data.ini",
    };
}

}  // namespace

int ShowMessage(HWND owner, const std::wstring& text, UINT iconAndButtons) {
    if (owner && !IsWindowVisible(owner)) owner = nullptr;
    return MessageBoxW(owner, text.c_str(), L"Pennaway", iconAndButtons | MB_SETFOREGROUND);
}

void EndAtOnce() {
    ExitProcess(0);
}

void chk(Form1& form) {
    for (const std::wstring& path : RequiredFiles(form)) {
        // Without a game root no path can be formed: the first one counts as missing.
        if (!form.lp.empty() && MString::IsPlainFile(path)) continue;
        ShowMessage(form.hwnd, L"Missing " + path, MB_OK | MB_ICONSTOP);
        ShowMessage(form.hwnd, L"Missing files ! Please re-install !", MB_OK | MB_ICONSTOP);
        EndAtOnce();
    }
}
