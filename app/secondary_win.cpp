#include "app/secondary_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/canvas_win.h"
#include "app/control_ids.h"
#include "app/controls_win.h"
#include "app/form1_look_win.h"
#include "app/links_win.h"

namespace {

constexpr COLORREF kLabelYellow = RGB(255, 255, 128);
constexpr COLORREF kTitleGreen = RGB(0, 128, 0);

HFONT Arial(int heightPx, int weight) {
    return CreateFontW(-heightPx, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Arial");
}

// A fixed tool window whose client area has the given size, centred on the screen.
HWND MakeToolWindow(HINSTANCE instance, void* state, const wchar_t* cls, const wchar_t* caption,
                    int clientWidth, int clientHeight) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_TOOLWINDOW;
    RECT rc{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    return CreateWindowExW(exStyle, cls, caption, style, x, y, w, h, nullptr, nullptr, instance,
                           state);
}

HWND MakeLabel(HWND parent, int id, const std::wstring& text, int x, int y, int w, int h,
               HFONT font) {
    HWND c = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, x, y,
                             w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             nullptr, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
}

void AddTip(HWND tips, HWND owner, HWND control, const wchar_t* text) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void PaintPicture(HWND h, HBITMAP picture) {
    scoped::Painting paint(h);
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(paint.get(), &rc, GetSysColorBrush(COLOR_BTNFACE));
    look::DrawBitmap(paint.get(), picture, 0, 0, rc.right, rc.bottom, 0, 0);
}

// Each window keeps its state (lpCreateParams) in GWLP_USERDATA from
// WM_NCCREATE. The state outlives the window, which forgets its own handle
// there when it goes.
template <class State>
State* Attach(HWND h, UINT m, LPARAM l) {
    if (m == WM_NCCREATE)
        SetWindowLongPtrW(
            h, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    return reinterpret_cast<State*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

// A logo's web address, owned by the about box that was clicked; a site
// without an address in links.ini opens nothing.
void Open(HWND owner, const AboutBox& ab, const std::optional<std::wstring>& address) {
    if (address)
        ShellExecuteW(owner, nullptr, address->c_str(), nullptr, ab.programFolder.c_str(),
                      SW_SHOWNORMAL);
}

LRESULT CALLBACK AboutProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    AboutBox* ab = Attach<AboutBox>(h, m, l);
    if (!ab) return DefWindowProcW(h, m, w, l);
    switch (m) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            PaintPicture(h, ab->picture.get());
            return 0;
        case WM_CTLCOLORSTATIC: {
            // The labels show the picture through: its brush, aligned to the label.
            HDC dc = reinterpret_cast<HDC>(w);
            RECT rc;
            GetWindowRect(reinterpret_cast<HWND>(l), &rc);
            MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&rc), 2);
            SetBrushOrgEx(dc, -rc.left, -rc.top, nullptr);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, kLabelYellow);
            return reinterpret_cast<LRESULT>(ab->brush.get());
        }
        case WM_COMMAND:
            if (HIWORD(w) == STN_CLICKED) {
                const links::Sites sites = links::Read(ab->programFolder);
                if (LOWORD(w) == ids::AbImage3) Open(h, *ab, sites.first);
                if (LOWORD(w) == ids::AbImage1 || LOWORD(w) == ids::AbImage2)
                    Open(h, *ab, sites.second);
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(h);
            return 0;
        case WM_DESTROY:
            ab->hwnd = nullptr;
            return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

LRESULT CALLBACK OptionProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Form2* form2 = Attach<Form2>(h, m, l);
    if (!form2) return DefWindowProcW(h, m, w, l);
    switch (m) {
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(w);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, kTitleGreen);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_CLOSE:
            DestroyWindow(h);
            return 0;
        case WM_DESTROY:
            form2->hwnd = nullptr;
            return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

void BringForward(HWND h) {
    if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    BringWindowToTop(h);
}

std::wstring AboutCaption(HWND form) {
    wchar_t text[256] = {};
    GetWindowTextW(form, text, 256);
    std::wstring caption = text;
    const size_t cut = caption.find(L" .::");
    if (cut != std::wstring::npos) caption.resize(cut);
    return caption + ids::kAboutCaptionEnd;
}

}  // namespace

bool RegisterSecondaryWindows(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpfnWndProc = AboutProc;
    wc.lpszClassName = ids::kAboutClass;
    if (!RegisterClassExW(&wc)) return false;
    wc.lpfnWndProc = OptionProc;
    wc.lpszClassName = ids::kOptionClass;
    return RegisterClassExW(&wc) != 0;
}

void OpenAbout(AboutBox& ab, HINSTANCE instance, HWND form, const std::wstring& version,
               const std::wstring& build, const std::wstring& programFolder) {
    if (ab.hwnd) {
        BringForward(ab.hwnd);
        return;
    }
    ab.programFolder = programFolder;
    if (!ab.picture.get()) {
        ab.picture = scoped::Bitmap(look::DrawAboutPicture(370, 300));
        ab.brush = scoped::Brush(CreatePatternBrush(ab.picture.get()));
    }
    if (!ab.font.get()) ab.font = scoped::Font(Arial(13, FW_BOLD));
    HWND box = MakeToolWindow(instance, &ab, ids::kAboutClass, L"", 369, 286);
    if (!box) return;
    ab.hwnd = box;
    SetWindowTextW(box, AboutCaption(form).c_str());

    struct Logo {
        int id;
        RECT place;
        const wchar_t* tip;
    };
    const Logo logos[] = {
        {ids::AbImage3, {7, 3, 7 + 163, 3 + 90}, L"Visit Fernholt website"},
        {ids::AbImage1, {174, 2, 174 + 79, 2 + 86}, L"Visit Corvane's Mod Stuff website."},
        {ids::AbImage2, {267, 6, 267 + 88, 6 + 83}, L"Visit Lanternfold website"},
    };
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, box,
                                nullptr, instance, nullptr);
    for (const Logo& logo : logos) {
        HWND image = controls::MakeImageBox(box, logo.id, logo.place, nullptr, false);
        controls::SetBackground(image, ab.picture.get());
        controls::SetHandCursor(image, true);
        if (tips) AddTip(tips, box, image, logo.tip);
    }
    MakeLabel(box, ids::AbLabel4, version, 64, 263, 89, 17, ab.font.get());
    MakeLabel(box, ids::AbLabel5, build, 192, 263, 170, 17, ab.font.get());
    ShowWindow(box, SW_SHOWNORMAL);
}

void OpenForm2(Form2& form2, HINSTANCE instance) {
    if (form2.hwnd) {
        BringForward(form2.hwnd);
        return;
    }
    if (!form2.menuPictures[0].get()) {
        form2.menuPictures[0] = scoped::Bitmap(look::DrawMenuPicture(305, 209, false));
        form2.menuPictures[1] = scoped::Bitmap(look::DrawMenuPicture(305, 209, true));
    }
    if (!form2.titleFont.get()) form2.titleFont = scoped::Font(Arial(19, FW_NORMAL));
    HWND window = MakeToolWindow(instance, &form2, ids::kOptionClass, L"OPTION", 317, 487);
    if (!window) return;
    form2.hwnd = window;
    MakeLabel(window, ids::Form2Title1, L"WITHOUT ANIMATION ", 8, 8, 300, 22,
              form2.titleFont.get());
    controls::MakeImageBox(window, ids::Form2Picture1, {8, 32, 8 + 305, 32 + 209},
                           form2.menuPictures[0].get(), false);
    MakeLabel(window, ids::Form2Title2, L"WITH ANIMATION ", 8, 248, 300, 22, form2.titleFont.get());
    controls::MakeImageBox(window, ids::Form2Picture2, {8, 272, 8 + 305, 272 + 209},
                           form2.menuPictures[1].get(), false);
    ShowWindow(window, SW_SHOWNORMAL);
}

void CloseSecondaryWindows(AboutBox& ab, Form2& form2) {
    if (form2.hwnd) DestroyWindow(form2.hwnd);
    if (ab.hwnd) DestroyWindow(ab.hwnd);
}
