/*
 * Creates and runs two small popup windows whose handle, density, drawings and fonts live in a
 * struct the caller owns. Opening one makes the window, learns its density, draws the pictures and
 * only then adds the child controls that use them. A density change goes the same way: draw anew,
 * hand the results to the children, refit the frame. Destroying a window clears its handle in the
 * struct but leaves the drawings for the next opening. The window classes must be registered
 * before the first opening.
 */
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

// Without WS_VISIBLE the window stays hidden until its controls are in place and the opener shows
// it. The frame calculations use these same styles, so they must match the ones the window is
// created with.
constexpr DWORD kToolStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kToolExStyle = WS_EX_TOOLWINDOW;

// Sizes a tool window for a client area (at 96 dpi) at a density, with its
// top-left corner at `at`, or centred on the screen without one.
void FitToolWindow(HWND h, SIZE client, dpi::Density density, const POINT* at) {
    // The client area is scaled first and the frame for that density goes around it: at 144 dpi
    // the about box's client height of 286 becomes 429 before the frame is added.
    const RECT rc = dpi::FrameFor({density.Scale(client.cx), density.Scale(client.cy)}, kToolStyle,
                                  kToolExStyle, density);
    const int w = rc.right - rc.left, hh = rc.bottom - rc.top;
    const int x = at ? at->x : (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    const int y = at ? at->y : (GetSystemMetrics(SM_CYSCREEN) - hh) / 2;
    SetWindowPos(h, nullptr, x, y, w, hh, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A fixed tool window whose client area has the given size at 96 dpi,
// centred on the screen, and then sized for the density of the monitor it
// was made on, which `density` receives.
HWND MakeToolWindow(HINSTANCE instance, void* state, const wchar_t* cls, const wchar_t* caption,
                    SIZE client, dpi::Density& density) {
    // The density is known only once the window exists, so this first size and position assume 96
    // dpi. FitToolWindow corrects both below if the monitor differs.
    RECT rc{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&rc, kToolStyle, FALSE, kToolExStyle);
    // The frame grows the rectangle outwards, which makes left and top negative; the full size is
    // therefore the difference, not right and bottom.
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    // The window gets no owner, so it does not close along with the main window;
    // CloseSecondaryWindows has to do that. The state pointer travels as the creation parameter
    // that Attach picks up.
    HWND window = CreateWindowExW(kToolExStyle, cls, caption, kToolStyle, x, y, w, h, nullptr,
                                  nullptr, instance, state);
    if (!window) return nullptr;
    density = dpi::OfWindow(window);
    if (density.dpi != dpi::kDesign) FitToolWindow(window, client, density, nullptr);
    return window;
}

void Move(HWND child, const RECT& place, dpi::Density density) {
    const RECT r = density.Scale(place);
    SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND MakeLabel(HWND parent, int id, const std::wstring& text, const RECT& place,
               dpi::Density density, HFONT font) {
    const RECT r = density.Scale(place);
    HWND c = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX,
                             r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // The label only borrows the font. The struct must keep it alive, and a replaced font has to
    // be sent to the label again.
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
}

void AddTip(HWND tips, HWND owner, HWND control, const wchar_t* text) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    // The tool is identified by the control's handle instead of a rectangle, and the tip window
    // subclasses the control to see its mouse messages, so no message loop has to relay them.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// The fill gives a defined colour to whatever the picture does not cover. The about box suppresses
// background erasing, so nothing else would paint there.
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
    // Windows can send a message or two before WM_NCCREATE, such as WM_GETMINMAXINFO. Attach then
    // returns null, and the procedures must leave those messages to the default handling.
    if (m == WM_NCCREATE) {
        SetWindowLongPtrW(
            h, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
        dpi::ScaleFrame(h);
    }
    return reinterpret_cast<State*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

// The top-left corner of the rectangle a WM_DPICHANGED suggests.
POINT SuggestedCorner(HWND h, LPARAM l) {
    RECT r{};
    // Without a suggested rectangle the window's present corner serves, so it is resized where it
    // stands.
    if (l)
        r = *reinterpret_cast<const RECT*>(l);
    else
        GetWindowRect(h, &r);
    return {r.left, r.top};
}

// --- About box ----------------------------------------------------------------------------

constexpr SIZE kAboutClient{369, 286};
// Places are client coordinates at 96 dpi, written as left, top, left + width, top + height. They
// are scaled only at the moment of use, so rounding does not build up over several density
// changes.
struct Logo {
    int id;
    RECT place;
    const wchar_t* tip;
};
constexpr Logo kLogos[] = {
    {ids::AbImage3, {7, 3, 7 + 163, 3 + 90}, L"Visit Fernholt website"},
    {ids::AbImage1, {174, 2, 174 + 79, 2 + 86}, L"Visit Corvane's Mod Stuff website."},
    {ids::AbImage2, {267, 6, 267 + 88, 6 + 83}, L"Visit Lanternfold website"},
};
constexpr RECT kVersionPlace{64, 263, 64 + 89, 263 + 17};
constexpr RECT kBuildPlace{192, 263, 192 + 170, 263 + 17};

// The about box's picture, its brush and its font for its density.
void Draw(AboutBox& ab) {
    // The density alone does not tell whether anything was drawn yet, because both fields start
    // out with the same default; hence the test for a picture as well.
    if (ab.picture.get() && ab.drawnAt == ab.density) return;
    ab.picture = scoped::Bitmap(look::DrawAboutPicture(370, 300, ab.density));
    // The brush is made from the picture just drawn, so it has to follow it. Both are replaced
    // together, or the labels would show a different scale from the window behind them.
    ab.brush = scoped::Brush(CreatePatternBrush(ab.picture.get()));
    ab.font = dpi::Arial(13, FW_BOLD, ab.density);
    ab.drawnAt = ab.density;
}

void OnDpiChanged(AboutBox& ab, dpi::Density density, POINT corner) {
    ab.density = density;
    // This replaces the picture and font that the children were given earlier, so each logo and
    // label must receive the new ones below before anything is repainted.
    Draw(ab);
    for (const Logo& logo : kLogos) {
        HWND image = GetDlgItem(ab.hwnd, logo.id);
        Move(image, logo.place, density);
        controls::SetBackground(image, ab.picture.get());
    }
    for (auto [id, place] :
         {std::pair{ids::AbLabel4, kVersionPlace}, std::pair{ids::AbLabel5, kBuildPlace}}) {
        HWND label = GetDlgItem(ab.hwnd, id);
        Move(label, place, density);
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(ab.font.get()), FALSE);
    }
    dpi::SetTipFont(ab.tips, ab.tipFont, density);
    // Only the corner comes from the system's suggestion. The size is computed from the design
    // size again, so repeated moves between monitors cannot make it drift.
    FitToolWindow(ab.hwnd, kAboutClient, density, &corner);
    // The children are included because the logos and labels show parts of the about picture and
    // must change with it.
    RedrawWindow(ab.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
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
            // WM_PAINT covers the whole client area, so erasing first would only add flicker.
            return 1;
        case WM_PAINT:
            PaintPicture(h, ab->picture.get());
            return 0;
        case WM_DPICHANGED:
            OnDpiChanged(*ab, dpi::ChangedTo(w), SuggestedCorner(h, l));
            return 0;
        case WM_CTLCOLORSTATIC: {
            // The labels show the picture through: its brush, aligned to the label.
            HDC dc = reinterpret_cast<HDC>(w);
            RECT rc;
            GetWindowRect(reinterpret_cast<HWND>(l), &rc);
            MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&rc), 2);
            // Moves the pattern's origin to the window's corner as seen from the label. At 96 dpi
            // the version label lies at 64, 263, so the origin becomes -64, -263 and the label's
            // first pixel shows the picture's pixel at 64, 263.
            SetBrushOrgEx(dc, -rc.left, -rc.top, nullptr);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, kLabelYellow);
            // The label uses the brush after this returns and does not take it over; it stays the
            // struct's.
            return reinterpret_cast<LRESULT>(ab->brush.get());
        }
        case WM_COMMAND:
            if (HIWORD(w) == STN_CLICKED) {
                // Reading at each click lets an edited links.ini take effect while the box is
                // open.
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
            // The tip window is owned by the box and is destroyed with it, so only the handle
            // needs clearing.
            ab->tips = nullptr;
            return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// --- Explanation window -------------------------------------------------------------------

constexpr SIZE kForm2Client{317, 487};
// These four tables and the titles in OpenForm2 share one index: 0 is the menu without the
// animation, 1 the menu with it. At 96 dpi the second group is the first moved down by 240.
constexpr RECT kTitlePlaces[] = {{8, 8, 8 + 300, 8 + 22}, {8, 248, 8 + 300, 248 + 22}};
constexpr RECT kMenuPlaces[] = {{8, 32, 8 + 305, 32 + 209}, {8, 272, 8 + 305, 272 + 209}};
constexpr int kTitleIds[] = {ids::Form2Title1, ids::Form2Title2};
constexpr int kMenuIds[] = {ids::Form2Picture1, ids::Form2Picture2};

// The two menu pictures and the titles' font for the window's density.
void Draw(Form2& form2) {
    // Both pictures are made in one go, so testing the first is enough.
    if (form2.menuPictures[0].get() && form2.drawnAt == form2.density) return;
    for (int i = 0; i < 2; ++i)
        form2.menuPictures[i] =
            scoped::Bitmap(look::DrawMenuPicture(kMenuPlaces[i], i == 1, form2.density));
    form2.titleFont = dpi::Arial(19, FW_NORMAL, form2.density);
    form2.drawnAt = form2.density;
}

void OnDpiChanged(Form2& form2, dpi::Density density, POINT corner) {
    form2.density = density;
    // As in the about box, drawing comes first: the loop then gives the titles the new font and
    // the image boxes the new bitmaps in place of the replaced ones.
    Draw(form2);
    for (int i = 0; i < 2; ++i) {
        HWND title = GetDlgItem(form2.hwnd, kTitleIds[i]);
        Move(title, kTitlePlaces[i], density);
        SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(form2.titleFont.get()), FALSE);
        HWND picture = GetDlgItem(form2.hwnd, kMenuIds[i]);
        Move(picture, kMenuPlaces[i], density);
        controls::SetPicture(picture, form2.menuPictures[i].get());
    }
    FitToolWindow(form2.hwnd, kForm2Client, density, &corner);
    RedrawWindow(form2.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT CALLBACK OptionProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Form2* form2 = Attach<Form2>(h, m, l);
    if (!form2) return DefWindowProcW(h, m, w, l);
    switch (m) {
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(w);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, kTitleGreen);
            // This matches the class background, so the titles blend into the window. It is a
            // shared system brush and must not be deleted.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_DPICHANGED:
            OnDpiChanged(*form2, dpi::ChangedTo(w), SuggestedCorner(h, l));
            return 0;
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
    // SW_SHOW alone would leave a minimised window minimised.
    if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    BringWindowToTop(h);
}

std::wstring AboutCaption(HWND form) {
    wchar_t text[256] = {};
    GetWindowTextW(form, text, 256);
    std::wstring caption = text;
    // A main caption of "Name .:: more" is cut to "Name" before the ending is added. Without the
    // marker the whole caption is kept, up to the 255 characters the buffer holds.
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
    // The second class differs only in procedure and name, so the rest of the structure is reused.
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
    HWND box = MakeToolWindow(instance, &ab, ids::kAboutClass, L"", kAboutClient, ab.density);
    if (!box) return;
    ab.hwnd = box;
    // Needs the density that MakeToolWindow has just set, and must precede the controls, which
    // take the picture and the font from it.
    Draw(ab);
    SetWindowTextW(box, AboutCaption(form).c_str());

    // TTS_ALWAYSTIP shows tips even while the box is inactive. If this window cannot be made, the
    // loop below adds no tips and the box still opens.
    ab.tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, box,
                              nullptr, instance, nullptr);
    // The logos are painted in the about picture itself. These boxes have no picture of their own;
    // they show that part of the background and supply the click area, hand cursor and tip.
    for (const Logo& logo : kLogos) {
        HWND image =
            controls::MakeImageBox(box, logo.id, ab.density.Scale(logo.place), nullptr, false);
        controls::SetBackground(image, ab.picture.get());
        controls::SetHandCursor(image, true);
        if (ab.tips) AddTip(ab.tips, box, image, logo.tip);
    }
    dpi::SetTipFont(ab.tips, ab.tipFont, ab.density);
    MakeLabel(box, ids::AbLabel4, version, kVersionPlace, ab.density, ab.font.get());
    MakeLabel(box, ids::AbLabel5, build, kBuildPlace, ab.density, ab.font.get());
    ShowWindow(box, SW_SHOWNORMAL);
}

void OpenForm2(Form2& form2, HINSTANCE instance) {
    if (form2.hwnd) {
        BringForward(form2.hwnd);
        return;
    }
    HWND window =
        MakeToolWindow(instance, &form2, ids::kOptionClass, L"OPTION", kForm2Client, form2.density);
    if (!window) return;
    form2.hwnd = window;
    Draw(form2);
    const wchar_t* titles[] = {L"WITHOUT ANIMATION ", L"WITH ANIMATION "};
    for (int i = 0; i < 2; ++i) {
        MakeLabel(window, kTitleIds[i], titles[i], kTitlePlaces[i], form2.density,
                  form2.titleFont.get());
        controls::MakeImageBox(window, kMenuIds[i], form2.density.Scale(kMenuPlaces[i]),
                               form2.menuPictures[i].get(), false);
    }
    ShowWindow(window, SW_SHOWNORMAL);
}

void CloseSecondaryWindows(AboutBox& ab, Form2& form2) {
    // DestroyWindow runs WM_DESTROY before it returns, which nulls the handle, so a second call
    // finds nothing to close. It must run on the thread that created the windows.
    if (form2.hwnd) DestroyWindow(form2.hwnd);
    if (ab.hwnd) DestroyWindow(ab.hwnd);
}
