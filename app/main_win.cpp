// Pennaway: replaces FIFA 10's menu background pictures with the player's own.
// With arguments it works without its window (see command_line_win.h).
#include <windows.h>

#include <commctrl.h>
#include <stdlib.h>

#include "app/command_line_win.h"
#include "app/form1_win.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    if (__argc > 1) return command_line::Run(__argc, __wargv);
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&icc);
    // COM is entered when first needed (EnterCom), after the first paint.
    if (!RegisterForm1(instance)) return 1;
    if (!CreateForm1(instance, showCommand)) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
