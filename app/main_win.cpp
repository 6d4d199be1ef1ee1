// Pennaway: replaces FIFA 10's menu background pictures with the player's own.
#include "app/form1_win.h"

#include <commctrl.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&icc);
    // The platform's picture loader (showcase pictures) works through COM.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (!RegisterForm1(instance)) return 1;
    if (!CreateForm1(instance, showCommand)) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
