// The yardstick for Pennaway's start: the least a Win32 program does to show
// a window, registering a class and showing one window that paints itself.
// bench_startup starts it and Pennaway side by side.
// Built a second time as bench_controls_window (PW_BENCH_CONTROLS): the same
// window with what Pennaway cannot start without, its manifest (Common
// Controls 6, themed) and the seven system controls of its window at their
// places. The two together tell what of Pennaway's start is its own.
#include <windows.h>

#ifdef PW_BENCH_CONTROLS
#include <commctrl.h>
#endif

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
            TextOutW(dc, 8, 8, L"Minimal", 7);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"PennawayBenchMinimal";
    if (!RegisterClassW(&wc)) return 1;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Minimal", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
#ifdef PW_BENCH_CONTROLS
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    HFONT font =
        CreateFontW(-13, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
    auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w,
                    int h) {
        HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                                 nullptr, instance, nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    make(L"STATIC", L"Select Background", SS_NOPREFIX, 31, 39, 129, 17);
    HWND combo =
        make(L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 18, 58, 160, 224);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Main Menu"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    make(L"STATIC", L"Status", SS_NOPREFIX | SS_CENTER, 181, 62, 204, 17);
    make(L"BUTTON", L"Disable Motelle", WS_TABSTOP | BS_AUTOCHECKBOX, 17, 91, 111, 17);
    make(L"BUTTON", L"?", BS_PUSHBUTTON, 137, 90, 17, 17);
    make(L"STATIC", L"Size", SS_NOPREFIX | SS_RIGHT, 257, 92, 128, 17);
    make(L"STATIC", L"Dimension: 2048x768 . Region Used: 1280x480", SS_NOPREFIX | SS_CENTER, 17,
         336, 369, 17);
#endif
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
