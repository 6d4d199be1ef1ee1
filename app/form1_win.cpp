// The main window: a borderless 406 x 600 window drawn by its own pictures,
// moved by dragging its background. This file holds its creation, layout,
// painting, hover feedback, the window-level commands and the load and
// unload sequences. Places and sizes are at 96 dpi; the window lays itself
// out at its monitor's density (dpi_win.h), again when that changes.
#include "app/form1_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "app/administrator_win.h"
#include "app/canvas_win.h"
#include "app/catalogue_win.h"
#include "app/commands_win.h"
#include "app/control_ids.h"
#include "app/controls_win.h"
#include "app/dpi_win.h"
#include "app/form1_look_win.h"
#include "app/form1_state_win.h"
#include "app/install_check_win.h"
#include "app/intake_win.h"
#include "app/links_win.h"
#include "app/paths_win.h"
#include "app/placing_win.h"
#include "app/secondary_win.h"
#include "app/settings_win.h"
#include "app/showcase_win.h"
#include "app/single_instance_win.h"
#include "app/window_host_win.h"
#include "pennaway_version.h"
#include "util/MString.h"
#include "workflow/simple_workflows_win.h"
#include "workflow/step_machine_win.h"
#include "workflow/timer_window_win.h"

namespace {

constexpr int kWidth = 406;
constexpr int kHeight = 600;
constexpr COLORREF kRed = RGB(255, 64, 64);
constexpr COLORREF kLinkNormal = RGB(200, 255, 0);
constexpr COLORREF kLinkHover = RGB(255, 190, 0);
constexpr COLORREF kLightYellow = RGB(255, 255, 192);
constexpr COLORREF kLightGrey = RGB(224, 224, 224);

Form1* FromHwnd(HWND h) {
    return reinterpret_cast<Form1*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

// The system's controls and the picture boxes, with the font each shows.
enum class FontKind { None, Normal, Bold };
struct ControlPlace {
    int id;
    RECT place;
    FontKind font;
};
constexpr ControlPlace kControls[] = {
    {ids::Label2_1, {31, 39, 31 + 129, 39 + 17}, FontKind::Bold},
    // The height of a drop-down list's window is that of its list dropped.
    {ids::Combo1, {18, 58, 18 + 160, 58 + 24 + 200}, FontKind::Normal},
    {ids::SS, {181, 62, 181 + 204, 62 + 17}, FontKind::Bold},
    {ids::Check1, {17, 91, 17 + 111, 91 + 17}, FontKind::Normal},
    {ids::Command6, {137, 90, 137 + 17, 90 + 17}, FontKind::Bold},
    {ids::LSize, {257, 92, 257 + 128, 92 + 17}, FontKind::Bold},
    {ids::Picture1, {17, 112, 17 + 369, 112 + 185}, FontKind::None},
    {ids::Label2_0, {17, 336, 17 + 369, 336 + 17}, FontKind::Bold},
    {ids::Picture2, {18, 356, 18 + 369, 356 + 185}, FontKind::None},
};
// The red dotted marker inside the preview.
constexpr RECT kShape1{0, 12, 217, 12 + 117};

const ControlPlace& ControlAt(int id) {
    for (const ControlPlace& c : kControls)
        if (c.id == id) return c;
    return kControls[0];
}

HFONT FontOf(const Form1& f, FontKind kind) {
    return kind == FontKind::Bold ? f.fontBold.get() : f.font.get();
}

HWND MakeControl(Form1& f, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
    const ControlPlace& c = ControlAt(id);
    const RECT r = f.density.Scale(c.place);
    HWND h = CreateWindowExW(
        0, cls, text, WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top, f.hwnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), f.instance, nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(f, c.font)), FALSE);
    return h;
}

// A picture box's inner size in pixels (inside its one-pixel frame).
SIZE InnerSize(HWND box) {
    RECT rc{};
    GetClientRect(box, &rc);
    return {rc.right, rc.bottom};
}

// Picture buttons: index, place, hand cursor, tool tip.
struct ButtonPlace {
    int index;
    RECT place;
    bool hand;
    const wchar_t* tip;
};
constexpr ButtonPlace kButtons[] = {
    {0, {381, 6, 381 + 19, 6 + 18}, false, nullptr},
    {200, {359, 6, 359 + 19, 6 + 18}, false, nullptr},
    {6, {337, 6, 337 + 19, 6 + 18}, false, nullptr},
    {7, {180, 87, 180 + 75, 87 + 22}, true, L"Make Motelle"},
    {1, {9, 305, 9 + 75, 305 + 22}, true, nullptr},
    {2, {87, 305, 87 + 75, 305 + 22}, true, L"Make Background"},
    {3, {165, 305, 165 + 75, 305 + 22}, true, nullptr},
    {4, {243, 305, 243 + 75, 305 + 22}, true, nullptr},
    {5, {321, 305, 321 + 75, 305 + 22}, true, nullptr},
};

void CreatePictureButtons(Form1& f) {
    for (const ButtonPlace& b : kButtons) {
        HBITMAP normal =
            look::DrawPictureButton(f.background.get(), b.index, b.place, false, f.density);
        f.buttonPictures.emplace_back(normal);
        f.drawn.AddButton(ids::FbuBase + b.index, f.density.Scale(b.place), normal, b.hand);
        // Remembered as the normal picture for hovering.
        f.NBU[b.index] = normal;
    }
}

void DrawHoverPictures(Form1& f) {
    for (const ButtonPlace& b : kButtons) {
        HBITMAP hover =
            look::DrawPictureButton(f.background.get(), b.index, b.place, true, f.density);
        f.buttonPictures.emplace_back(hover);
        f.HBU[b.index] = hover;
    }
}

// The tips' font and their tools' places, at the window's density.
void PlaceTips(Form1& f) {
    dpi::SetTipFont(f.tooltips, f.tipFont, f.density);
    for (const ButtonPlace& b : kButtons) {
        if (!b.tip) continue;
        TOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = f.hwnd;
        ti.uId = static_cast<UINT_PTR>(ids::FbuBase + b.index);
        ti.rect = f.density.Scale(b.place);
        SendMessageW(f.tooltips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

// What only hovering needs, made once the window has been painted: the
// buttons' hover pictures and the tool tips.
void PrepareHovering(Form1& f) {
    f.tooltips =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, f.hwnd, nullptr, f.instance, nullptr);
    DrawHoverPictures(f);
    if (!f.tooltips) return;
    for (const ButtonPlace& b : kButtons) {
        if (!b.tip) continue;
        TOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        // The tips see the window's mouse messages themselves.
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = f.hwnd;
        ti.uId = static_cast<UINT_PTR>(ids::FbuBase + b.index);
        ti.rect = f.density.Scale(b.place);
        ti.lpszText = const_cast<wchar_t*>(b.tip);
        SendMessageW(f.tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    PlaceTips(f);
}

// The rest of the start, once the window has been painted.
void FinishStart(Form1& f) {
    KillTimer(f.hwnd, ids::kFinishStartTimer);
    PrepareHovering(f);
    EnterCom(f);
    showcase::Start(f.showcase, f.lp);
}

// The link row: caption, left edge and width; all at y 552, 17 high.
struct LinkPlace {
    const wchar_t* caption;
    int x, width;
};
constexpr LinkPlace kLinks[] = {
    {L"> Root", 10, 37},  {L"> Data", 52, 38},         {L"> Help", 96, 38},
    {L"> Home", 139, 46}, {L"> Lanternfold", 187, 54},
};
constexpr int kLinkCount = static_cast<int>(std::size(kLinks));

void CreateLinks(Form1& f) {
    scoped::WindowDc dc(f.hwnd);
    scoped::Selection font(dc.get(), f.linkFont.get());
    for (int i = 0; i < kLinkCount; ++i) {
        const LinkPlace& l = kLinks[i];
        RECT place = f.density.Scale(RECT{l.x, 552, l.x + l.width, 552 + 17});
        // A caption wider than its place would be cut off; the label grows
        // to the right instead (the last link's name is the long one).
        SIZE text{};
        GetTextExtentPoint32W(dc.get(), l.caption, lstrlenW(l.caption), &text);
        place.right = std::max<LONG>(place.right, place.left + text.cx + 1);
        // Made in the normal link colour, ready for hovering.
        f.drawn.AddLink(ids::FlbBase + i, place, l.caption, f.linkFont.get(), kLinkNormal);
    }
}

void CreateControls(Form1& f) {
    const DWORD label = WS_VISIBLE | SS_NOPREFIX;
    MakeControl(f, L"STATIC", L"Select Background", label, ids::Label2_1);
    f.combo1 = MakeControl(f, L"COMBOBOX", L"",
                           WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, ids::Combo1);
    f.ss = MakeControl(f, L"STATIC", L"Status", label | SS_CENTER, ids::SS);
    f.check1 = MakeControl(f, L"BUTTON", L"Disable Motelle",
                           WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, ids::Check1);
    f.command6 = MakeControl(f, L"BUTTON", L"?", WS_VISIBLE | BS_PUSHBUTTON, ids::Command6);
    f.lsize = MakeControl(f, L"STATIC", L"Size", label | SS_RIGHT, ids::LSize);
    const RECT preview = f.density.Scale(ControlAt(ids::Picture1).place);
    f.picture1 = CreateWindowExW(
        0, ids::kPictureClass, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, preview.left, preview.top,
        preview.right - preview.left, preview.bottom - preview.top, f.hwnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids::Picture1)), f.instance, &f);
    MakeControl(f, L"STATIC", L"Dimension: 2048x768 . Region Used: 1280x480", label | SS_CENTER,
                ids::Label2_0);
    CreatePictureButtons(f);
    CreateLinks(f);
    HWND picture2 = controls::MakeImageBox(
        f.hwnd, ids::Picture2, f.density.Scale(ControlAt(ids::Picture2).place), nullptr, true);
    f.regionPicture =
        scoped::Bitmap(look::DrawRegionPicture(367, 183, InnerSize(picture2), f.density));
    controls::SetPicture(picture2, f.regionPicture.get());
    f.preview = scoped::Bitmap(look::BlankPreview(367, 183, InnerSize(f.picture1), f.density));
    // The showcase panels lie over the region picture's corner: made after it.
    showcase::CreatePanels(f.showcase, f.hwnd, f.density);
}

// The fonts and the background picture, made for the window's density.
void CreateResources(Form1& f) {
    // Arial 9.75 pt is 13 pixels at 96 dots per inch.
    f.font = dpi::Arial(13, FW_NORMAL, f.density);
    f.fontBold = dpi::Arial(13, FW_BOLD, f.density);
    // Arial 9 pt: 12 pixels.
    f.linkFont = dpi::Arial(12, FW_BOLD, f.density);
    f.background = scoped::Bitmap(look::DrawBackground(kWidth + 4, kHeight, f.density));
    if (!f.comboBrush.get()) f.comboBrush = scoped::Brush(CreateSolidBrush(kLightYellow));
    if (!f.checkBrush.get()) f.checkBrush = scoped::Brush(CreateSolidBrush(kLightGrey));
}

// The window's size at its density, centred on the screen, its top left
// kept on the screen when it is larger than that.
void PlaceCentred(const Form1& f) {
    const int w = f.density.Scale(kWidth), h = f.density.Scale(kHeight);
    const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
    SetWindowPos(f.hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Whether a preview picture still shows what BlankPreview drew: compared
// pixel for pixel with a fresh one.
bool ShowsBlank(HBITMAP preview, SIZE pixels, dpi::Density density) {
    scoped::Bitmap blank(look::BlankPreview(367, 183, pixels, density));
    DIBSECTION a{}, b{};
    if (!preview || !blank.get() || !GetObjectW(preview, sizeof(a), &a) ||
        !GetObjectW(blank.get(), sizeof(b), &b) || !a.dsBm.bmBits || !b.dsBm.bmBits)
        return false;
    GdiFlush();
    const size_t bytes = static_cast<size_t>(a.dsBm.bmWidthBytes) * std::abs(a.dsBm.bmHeight);
    return a.dsBm.bmWidth == b.dsBm.bmWidth && a.dsBm.bmHeight == b.dsBm.bmHeight &&
           std::memcmp(a.dsBm.bmBits, b.dsBm.bmBits, bytes) == 0;
}

// The preview at a new size: drawn anew while it shows no picture; the
// player's picture is scaled from what it showed (the image object may
// hold a picture LOAD refused since).
scoped::Bitmap RedrawPreview(const Form1& f, SIZE was, dpi::Density wasDensity, SIZE now) {
    scoped::Bitmap fresh(look::BlankPreview(367, 183, now, f.density));
    if (!fresh.get() || !f.preview.get() || ShowsBlank(f.preview.get(), was, wasDensity))
        return fresh;
    scoped::MemoryDc from(CreateCompatibleDC(nullptr)), to(CreateCompatibleDC(nullptr));
    scoped::Selection source(from.get(), f.preview.get());
    scoped::Selection target(to.get(), fresh.get());
    SetStretchBltMode(to.get(), HALFTONE);
    SetBrushOrgEx(to.get(), 0, 0, nullptr);
    StretchBlt(to.get(), 0, 0, now.cx, now.cy, from.get(), 0, 0, was.cx, was.cy, SRCCOPY);
    return fresh;
}

// WM_DPICHANGED: the window moved to a monitor of another density (or the
// monitor's changed). Everything is laid out and drawn again for it, at the
// place the system suggests (lParam: a window rectangle).
void OnDpiChanged(Form1& f, WPARAM w, LPARAM l) {
    const dpi::Density density = dpi::ChangedTo(w);
    RECT suggested{};
    if (l)
        suggested = *reinterpret_cast<const RECT*>(l);
    else
        GetWindowRect(f.hwnd, &suggested);
    if (density == f.density) return;
    const dpi::Density was = f.density;
    const SIZE previewWas = InnerSize(f.picture1);
    f.density = density;
    scoped::Font oldFont = std::move(f.font), oldBold = std::move(f.fontBold),
                 oldLink = std::move(f.linkFont);
    CreateResources(f);
    f.host->ForgetHint();
    for (const ControlPlace& c : kControls) {
        HWND h = GetDlgItem(f.hwnd, c.id);
        const RECT r = density.Scale(c.place);
        SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.font != FontKind::None)
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(f, c.font)), FALSE);
    }
    f.preview = RedrawPreview(f, previewWas, was, InnerSize(f.picture1));
    HWND picture2 = GetDlgItem(f.hwnd, ids::Picture2);
    scoped::Bitmap region(look::DrawRegionPicture(367, 183, InnerSize(picture2), density));
    controls::SetPicture(picture2, region.get());
    f.regionPicture = std::move(region);

    // The drawn controls anew; their old pictures go once none shows them.
    std::vector<scoped::Bitmap> oldPictures = std::move(f.buttonPictures);
    f.buttonPictures.clear();
    f.NBU = {};
    f.HBU = {};
    f.drawn = controls::DrawnControls();
    CreatePictureButtons(f);
    CreateLinks(f);
    if (f.tooltips) {
        DrawHoverPictures(f);
        PlaceTips(f);
    }
    showcase::SetDensity(f.showcase, density);
    SetWindowPos(f.hwnd, nullptr, suggested.left, suggested.top, density.Scale(kWidth),
                 density.Scale(kHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(f.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The mouse crossed the background: every button and link back to normal.
void ResetHover(Form1& f) {
    for (const ButtonPlace& b : kButtons)
        f.drawn.SetPicture(f.hwnd, ids::FbuBase + b.index, f.NBU[b.index]);
    for (int i = 0; i < kLinkCount; ++i)
        f.drawn.SetLinkColor(f.hwnd, ids::FlbBase + i, kLinkNormal);
}

void RestoreSettings(Form1& f) {
    // Key "1": the selected background; an index outside the list, or a text
    // that is no number, leaves nothing selected.
    SendMessageW(f.combo1, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    const auto stored1 = settings::Get(f.settingsSection, L"1");
    const auto index = stored1 ? catalogue::ParseShort(*stored1) : std::optional<int16_t>(0);
    if (index && *index >= 0 &&
        SendMessageW(f.combo1, CB_SETCURSEL, static_cast<WPARAM>(*index), 0) != CB_ERR)
        catalogue::SelectBackground(f);

    // Key "2": the overlay check box. Ticking it runs its click behaviour as
    // if the player had ticked it; anything but 0 or 1 is passed over.
    const auto stored2 = settings::Get(f.settingsSection, L"2");
    const auto value = stored2 ? catalogue::ParseShort(*stored2) : std::optional<int16_t>(1);
    if (value && *value == 1 && SendMessageW(f.check1, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        SendMessageW(f.check1, BM_SETCHECK, BST_CHECKED, 0);
        // Start-up never waits on a message: a failure shows in the status line.
        workflow::SwitchOverlay(true, f.Place(), *f.host, workflow::Moment::StartUp);
    }
}

void StoreSettings(Form1& f) {
    const LRESULT selected = SendMessageW(f.combo1, CB_GETCURSEL, 0, 0);
    settings::Save(f.settingsSection, L"1", std::to_wstring(selected < 0 ? -1 : selected));
    const bool checked = SendMessageW(f.check1, BM_GETCHECK, 0, 0) == BST_CHECKED;
    settings::Save(f.settingsSection, L"2", checked ? L"1" : L"0");
}

// The load sequence; the window exists but is not shown yet.
void Load(Form1& f) {
    f.programFolder = paths::ProgramFolder();
    f.lp = paths::GameRoot(f.programFolder);
    f.settingsSection = L"PWY";
    f.vr = PW_VERSION_TEXT;
    f.build = L"August 18th 2009";

    if (!single_instance::Claim()) {
        ShowMessage(nullptr, single_instance::kRefusal, MB_OK | MB_ICONSTOP);
        EndAtOnce();
    }
    chk(f);
    f.host = std::make_unique<WindowHost>(f.hwnd, f.ss);
    f.stepTimers = std::make_unique<workflow::TimerWindow>();
    f.machine = std::make_unique<workflow::StepMachine>(f.stepTimers->get(), *f.host);
    f.stepTimers->Route(f.machine.get());
    catalogue::Load(f);
    catalogue::FillNames(f);
    RestoreSettings(f);
    // The image is set up here only for a stored picture to preview.
    StartupPreview(f);
}

void Unload(Form1& f) {
    StoreSettings(f);
    ImageRelease(f);
    CloseSecondaryWindows(f.ab, f.form2);
}

LRESULT OnCtlColor(Form1& f, HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    SetBkMode(dc, TRANSPARENT);
    if (id == ids::Check1) {
        SetTextColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(f.checkBrush.get());
    }
    if (id == ids::Combo1 || GetParent(control) == f.combo1) {
        SetBkColor(dc, kLightYellow);
        return reinterpret_cast<LRESULT>(f.comboBrush.get());
    }
    // See-through labels: their background is the part of the window's own
    // picture they lie on, copied here; the label's own fill then paints nothing.
    RECT rc;
    GetWindowRect(control, &rc);
    MapWindowPoints(nullptr, f.hwnd, reinterpret_cast<POINT*>(&rc), 2);
    look::DrawBitmap(dc, f.background.get(), 0, 0, rc.right - rc.left, rc.bottom - rc.top, rc.left,
                     rc.top);
    SetTextColor(dc, kRed);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

void OnPaint(Form1& f) {
    scoped::Painting paint(f.hwnd);
    const HDC dc = paint.get();
    const int saved = SaveDC(dc);
    f.drawn.ExcludeButtons(dc);
    look::DrawBitmap(dc, f.background.get(), 0, 0, f.density.Scale(kWidth),
                     f.density.Scale(kHeight), 0, 0);
    RestoreDC(dc, saved);
    f.drawn.Paint(dc, paint.area());
}

// A file dropped on the window: LOAD of the first one. While a build runs
// the window takes nothing, dropped files included.
void OnDropFiles(Form1& f, HDROP drop) {
    std::wstring path;
    if (const UINT length = DragQueryFileW(drop, 0, nullptr, 0); length > 0) {
        path.resize(length + 1);
        path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
    }
    DragFinish(drop);
    if (!path.empty() && IsWindowEnabled(f.hwnd)) LoadPicture(f, path);
}

// One click behaviour serves every picture button FBU(index).
void PictureButtonClick(Form1& f, int index) {
    // Whatever a button does, it finds the placed picture stored.
    placing::Flush(f);
    switch (index) {
        case 0:
            PostMessageW(f.hwnd, WM_CLOSE, 0, 0);
            break;
        case 1:
            Command1Click(f);
            break;
        case 2:
            Command2Click(f);
            break;
        case 3:
            Command3Click(f);
            break;
        case 4:
            Command4Click(f);
            break;
        case 5:
            Command5Click(f);
            break;
        case 6:
            OpenAbout(f.ab, f.instance, f.hwnd, f.vr, f.build, f.programFolder);
            break;
        case 7:
            MakeMotelleClick(f);
            break;
        case 200:
            ShowWindow(f.hwnd, SW_MINIMIZE);
            break;
        default:
            break;
    }
}

void Open(const Form1& f, const std::wstring& target, const std::wstring& parameters,
          const std::wstring& folder) {
    ShellExecuteW(f.hwnd, nullptr, target.c_str(),
                  parameters.empty() ? nullptr : parameters.c_str(), folder.c_str(), SW_SHOWNORMAL);
}

// A click on link label FLB(index).
void LinkClick(Form1& f, int index) {
    switch (index) {
        case 0:
            Open(f, L"explorer.exe", L" " + f.lp, f.lp);
            break;
        case 1:
            Open(f, L"explorer.exe", L" " + f.lp + L"data\\", f.lp + L"data\\");
            break;
        case 2: {
            const std::wstring help = f.lp + L"TOLV\\Pennaway.pdf";
            if (MString::IsPlainFile(help))
                Open(f, help, L"", f.lp + L"TOLV\\");
            else
                // Beside the program, notepad finds readme.txt by its bare name.
                Open(f, L"notepad.exe", L" readme.txt", f.programFolder);
            break;
        }
        case 3:
        case 4:
            if (const auto site = links::Read(f.programFolder).second)
                Open(f, *site, L"", f.programFolder);
            break;
        default:
            break;
    }
}

void OnCommand(Form1& f, int id, int code) {
    const bool button = id >= ids::FbuBase && id < ids::FbuBase + Form1::kHoverIndices;
    const bool link = id >= ids::FlbBase && id < ids::FlbBase + Form1::kHoverIndices;
    if (button && code == BN_CLICKED) PictureButtonClick(f, id - ids::FbuBase);
    // Hovering does not undo itself: only crossing the background resets it.
    if (button && code == ids::kNotifyHover && f.HBU[id - ids::FbuBase])
        f.drawn.SetPicture(f.hwnd, id, f.HBU[id - ids::FbuBase]);
    if (link && code == ids::kNotifyHover) f.drawn.SetLinkColor(f.hwnd, id, kLinkHover);
    if (link && code == STN_CLICKED) LinkClick(f, id - ids::FlbBase);
    if (id == ids::PShow2 && code == STN_CLICKED)
        showcase::AdvertClick(f.showcase, f.lp, f.programFolder);
    if (id == ids::Command6 && code == BN_CLICKED) OpenForm2(f.form2, f.instance);
    if (id == ids::Combo1 && code == CBN_SELCHANGE) {
        placing::Flush(f);
        catalogue::SelectBackground(f);
    }
    if (id == ids::Check1 && code == BN_CLICKED) Check1Click(f);
}

POINT At(LPARAM l) {
    return {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
}

void OnMouseMove(Form1& f, POINT p) {
    if (f.drawn.OnMouseMove(f.hwnd, p)) return;
    // Crossing the background re-checks the install.
    chk(f);
    ResetHover(f);
}

void OnLeftButtonDown(Form1& f, POINT p) {
    if (f.drawn.OnButtonDown(f.hwnd, p)) return;
    // Hand the window to the system's move loop as if its caption were pressed.
    ReleaseCapture();
    SendMessageW(f.hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

bool OnWheelOverPreview(Form1& f, WPARAM w, LPARAM l) {
    const POINT p = At(l);
    RECT box{};
    GetWindowRect(f.picture1, &box);
    LRESULT result = 0;
    return PtInRect(&box, p) &&
           placing::OnPreviewMessage(f, f.picture1, WM_MOUSEWHEEL, w, l, result);
}

bool OnSetCursor(Form1& f, HWND over, WORD hit) {
    POINT p;
    if (over != f.hwnd || hit != HTCLIENT || !GetCursorPos(&p)) return false;
    ScreenToClient(f.hwnd, &p);
    return f.drawn.OnSetCursor(p);
}

// What the drawn controls show, for whoever drives the window from outside.
LRESULT AnswerForControl(const Form1& f, UINT m, int id) {
    switch (m) {
        case ids::kLinkGetColor:
            return f.drawn.LinkColor(id);
        case ids::kButtonGetImage:
            return reinterpret_cast<LRESULT>(f.drawn.Picture(id));
        default: {
            const RECT* r = f.drawn.Place(id);
            return r ? ids::PackPlace(r->left, r->top, r->right, r->bottom) : 0;
        }
    }
}

LRESULT CALLBACK Form1Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        auto* f = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        f->hwnd = h;
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(f));
    }
    Form1* f = FromHwnd(h);
    if (!f) return DefWindowProcW(h, m, w, l);
    switch (m) {
        case WM_PAINT:
            OnPaint(*f);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers the whole client area
        case WM_DPICHANGED:
            OnDpiChanged(*f, w, l);
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            return OnCtlColor(*f, reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l));
        case WM_COMMAND:
            OnCommand(*f, LOWORD(w), HIWORD(w));
            return 0;
        case ids::kLinkGetColor:
        case ids::kButtonGetImage:
        case ids::kControlGetPlace:
            return AnswerForControl(*f, m, static_cast<int>(w));
        case WM_TIMER:
            if (w == ids::kFinishStartTimer) {
                FinishStart(*f);
                return 0;
            }
            if (w == ids::kStorePlacementTimer) {
                placing::OnStoreTimer(*f);
                return 0;
            }
            if (w == ids::kReducePlacedTimer) {
                placing::OnReduceTimer(*f);
                return 0;
            }
            showcase::OnTimer(f->showcase, w);
            return 0;
        case WM_DROPFILES:
            OnDropFiles(*f, reinterpret_cast<HDROP>(w));
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(*f, At(l));
            return 0;
        case WM_LBUTTONDOWN:
            OnLeftButtonDown(*f, At(l));
            return 0;
        case WM_LBUTTONUP:
            if (f->drawn.OnButtonUp(h, At(l))) return 0;
            break;
        case WM_CAPTURECHANGED:
            f->drawn.OnCaptureChanged();
            break;
        case WM_SETCURSOR:
            if (OnSetCursor(*f, reinterpret_cast<HWND>(w), LOWORD(l))) return TRUE;
            break;
        case WM_MOUSEWHEEL:
            // Where the wheel comes to the window with the focus: over the
            // preview it is the preview's.
            if (OnWheelOverPreview(*f, w, l)) return 0;
            break;
        case kRestartAsAdministrator:
            // The new copy starts where this one is.
            placing::Flush(*f);
            StoreSettings(*f);
            if (RestartAsAdministrator(h, f->programFolder)) DestroyWindow(h);
            return 0;
        case WM_CLOSE:
            placing::Flush(*f);
            DestroyWindow(h);
            return 0;
        case WM_DESTROY:
            Unload(*f);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            showcase::Release(f->showcase);
            SetWindowLongPtrW(h, GWLP_USERDATA, 0);
            delete f;
            return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// Picture1: shows the window's preview picture, and over it the fixed red
// dotted marker of the region the game uses.
LRESULT CALLBACK PictureProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE)
        SetWindowLongPtrW(
            h, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    Form1* f = FromHwnd(h);
    LRESULT placed = 0;
    if (f && m != WM_PAINT && placing::OnPreviewMessage(*f, h, m, w, l, placed)) return placed;
    if (!f || m != WM_PAINT) {
        if (m == WM_ERASEBKGND) return 1;  // WM_PAINT covers the whole client area
        return DefWindowProcW(h, m, w, l);
    }
    scoped::Painting paint(h);
    const SIZE inner = InnerSize(h);
    look::DrawBitmap(paint.get(), f->preview.get(), 0, 0, inner.cx, inner.cy, 0, 0);
    look::DrawRegionMarker(paint.get(), kShape1, f->density);
    return 0;
}

}  // namespace

bool RegisterForm1(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Form1Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = ids::kForm1Class;
    if (!RegisterClassExW(&wc)) return false;
    WNDCLASSEXW pc{};
    pc.cbSize = sizeof(pc);
    pc.lpfnWndProc = PictureProc;
    pc.hInstance = instance;
    pc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    pc.lpszClassName = ids::kPictureClass;
    return RegisterClassExW(&pc) != 0 && controls::Register(instance) &&
           RegisterSecondaryWindows(instance);
}

HWND CreateForm1(HINSTANCE instance, int showCommand) {
    auto form = std::make_unique<Form1>();
    form->instance = instance;
    Form1* f = form.release();  // owned by the window from WM_NCCREATE to WM_NCDESTROY
    // Files may be dropped on it (the style DragAcceptFiles would set,
    // without loading the shell at start-up). Made on the main monitor,
    // whose density then gives its size.
    HWND h = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_ACCEPTFILES, ids::kForm1Class, ids::kCaption,
                             WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, kWidth,
                             kHeight, nullptr, nullptr, instance, f);
    if (!h) return nullptr;
    f->density = dpi::OfWindow(h);
    PlaceCentred(*f);
    CreateResources(*f);
    CreateControls(*f);
    Load(*f);
    ShowWindow(h, showCommand);
    UpdateWindow(h);
    // Hovering and the showcase wait until the window has been painted and
    // has waited for input once.
    SetTimer(h, ids::kFinishStartTimer, USER_TIMER_MINIMUM, nullptr);
    return h;
}
