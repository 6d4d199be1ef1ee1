// Pennaway: replaces FIFA 10's menu background pictures with the player's own.
// With arguments it works without its window (see command_line_win.h).
#include <windows.h>

#include <commctrl.h>
#include <stdlib.h>

#include "app/command_line_win.h"
#include "app/form1_win.h"
#include "util/scoped_win.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    if (__argc > 1) return command_line::Run(__argc, __wargv);
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&icc);
    // The image engine reads some formats (the showcase's JPG pictures among
    // them) through the platform's COM picture objects.
    scoped::ComApartment com(COINIT_APARTMENTTHREADED);
    if (!RegisterForm1(instance)) return 1;
    if (!CreateForm1(instance, showCommand)) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
