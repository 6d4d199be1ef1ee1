/*
 * Implements image boxes, which are child windows, and picture buttons and links, which are only
 * records drawn by their window. An image box keeps its state in the window's extra bytes, and its
 * window procedure paints from there and turns the mouse into notifications. The drawn controls
 * live in a list that painting, hit testing and the mouse handlers share, with the pressed
 * control's id carried from button down to button up. Both kinds report through WM_COMMAND. The
 * window class has to be registered before the first image box is made.
 */
#include "app/controls_win.h"

#include "app/canvas_win.h"
#include "app/control_ids.h"
#include "util/scoped_win.h"

#include <cstdlib>

namespace controls {
namespace {

// Extra bytes of each image box.
constexpr int kPictureSlot = 0;                  // HBITMAP shown (not owned)
constexpr int kCursorSlot = sizeof(LONG_PTR);    // non-zero: hand cursor
constexpr int kBackSlot = 2 * sizeof(LONG_PTR);  // the parent's background (not owned)

LONG_PTR Slot(HWND h, int slot) {
    return GetWindowLongPtrW(h, slot);
}

// Sent, not posted: the parent has handled the notification by the time this returns.
void Notify(HWND h, UINT code) {
    SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code),
                 reinterpret_cast<LPARAM>(h));
}

using look::DrawBitmap;

// No picture counts as 0 by 0, which makes the painting below fill the whole box. The height is
// taken without its sign.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return {0, 0};
    return {bm.bmWidth, std::abs(bm.bmHeight)};
}

// Clicks count when the button goes up over the control it went down on.
bool ClickEnds(HWND h, LPARAM l) {
    // Holding the capture proves the press began here; if another window took it meanwhile, there
    // is no click.
    if (GetCapture() != h) return false;
    ReleaseCapture();
    RECT rc;
    GetClientRect(h, &rc);
    // The casts keep the sign: with the mouse captured, the pointer may be left of or above the
    // box, where an x of 65531 means -5.
    const POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
    return PtInRect(&rc, p);
}

// Hands back the previous picture, as STM_SETIMAGE does. It isn't deleted, since the box owns none
// of its pictures.
LRESULT SetImage(HWND h, LPARAM l) {
    const LONG_PTR old = SetWindowLongPtrW(h, kPictureSlot, l);
    if (old != l) InvalidateRect(h, nullptr, FALSE);
    return old;
}

LRESULT CALLBACK ImageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case STM_SETIMAGE:
            return SetImage(h, l);
        case STM_GETIMAGE:
            return Slot(h, kPictureSlot);
        case WM_ERASEBKGND:
            // Claims the erasing as done, because WM_PAINT lays down the background itself and
            // erasing first would flicker.
            return 1;
        case WM_PAINT: {
            scoped::Painting paint(h);
            const HDC dc = paint.get();
            RECT rc;
            GetClientRect(h, &rc);
            const auto picture = reinterpret_cast<HBITMAP>(Slot(h, kPictureSlot));
            const auto background = reinterpret_cast<HBITMAP>(Slot(h, kBackSlot));
            const SIZE size = BitmapSize(picture);
            if (background) {
                // A see-through box: the parent's picture under it.
                RECT place = rc;
                // Box to parent coordinates: a box whose client area starts at (40, 60) in the
                // parent shows the background from (40, 60) on.
                MapWindowPoints(h, GetParent(h), reinterpret_cast<POINT*>(&place), 2);
                DrawBitmap(dc, background, 0, 0, rc.right, rc.bottom, place.left, place.top);
            } else {
                // Unscaled at the top-left corner; the rest in the window colour.
                HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
                // The two strips don't overlap and leave the picture's area out. A 60 by 50
                // picture in a 100 by 80 box gives (60, 0)-(100, 80) and (0, 50)-(60, 80).
                RECT right{size.cx, 0, rc.right, rc.bottom}, below{0, size.cy, size.cx, rc.bottom};
                if (right.left < right.right) FillRect(dc, &right, brush);
                if (below.top < below.bottom) FillRect(dc, &below, brush);
            }
            DrawBitmap(dc, picture, 0, 0, size.cx, size.cy, 0, 0);
            return 0;
        }
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, Slot(h, kCursorSlot) ? IDC_HAND : IDC_ARROW));
            return TRUE;
        case WM_MOUSEMOVE:
            Notify(h, ids::kNotifyHover);
            return 0;
        case WM_LBUTTONDOWN:
            // Without the capture, a button released outside the box would never be reported here.
            SetCapture(h);
            return 0;
        case WM_LBUTTONUP:
            if (ClickEnds(h, l)) Notify(h, STN_CLICKED);
            return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

bool RegisterOne(HINSTANCE instance, const wchar_t* name, WNDPROC proc, int extra) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.cbWndExtra = extra;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

HWND Make(const wchar_t* cls, HWND parent, int id, RECT place, DWORD style, const wchar_t* text) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                           nullptr);
}

}  // namespace

void SetLabel(HWND label, const std::wstring& text) {
    SetWindowTextW(label, text.c_str());
    InvalidateRect(label, nullptr, TRUE);
}

std::wstring ComboText(HWND combo, int32_t index) {
    const LRESULT len = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (len < 0) return {};
    // One more character than the length, for the terminator the list box writes; a five-letter
    // item gets six and is cut back to five below.
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    const LRESULT got =
        SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return text;
}

bool Register(HINSTANCE instance) {
    // Room for the three slots: in a 64-bit build 24 bytes, used at 0, 8 and 16. Another slot
    // needs this raised. Windows zeroes them, so a new box starts with no picture, no background
    // and the arrow cursor.
    return RegisterOne(instance, ids::kImageClass, ImageProc, 3 * sizeof(LONG_PTR));
}

void SetPicture(HWND control, HBITMAP picture) {
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

HBITMAP Picture(HWND control) {
    return reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

HWND MakeImageBox(HWND parent, int id, RECT place, HBITMAP picture, bool border) {
    // Image boxes may overlap (the showcase panel lies over the region
    // picture): each leaves the siblings above it alone.
    HWND h =
        Make(ids::kImageClass, parent, id, place, WS_CLIPSIBLINGS | (border ? WS_BORDER : 0), L"");
    if (h) SetWindowLongPtrW(h, kPictureSlot, reinterpret_cast<LONG_PTR>(picture));
    return h;
}

void SetBackground(HWND imageBox, HBITMAP background) {
    SetWindowLongPtrW(imageBox, kBackSlot, reinterpret_cast<LONG_PTR>(background));
    InvalidateRect(imageBox, nullptr, FALSE);
}

void SetHandCursor(HWND imageBox, bool hand) {
    SetWindowLongPtrW(imageBox, kCursorSlot, hand ? 1 : 0);
}

// --- Drawn controls ---------------------------------------------------------------------

void DrawnControls::AddButton(int id, RECT place, HBITMAP picture, bool hand) {
    // The values follow the order of the fields in Control; the third one says whether it is a
    // link. Adding repaints nothing.
    controls_.push_back({id, place, false, picture, hand, {}, nullptr, 0});
}

void DrawnControls::AddLink(int id, RECT place, std::wstring text, HFONT font, COLORREF color) {
    controls_.push_back({id, place, true, nullptr, true, std::move(text), font, color});
}

DrawnControls::Control* DrawnControls::Find(int id) {
    // With duplicate ids the first one added is found.
    for (Control& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}

const DrawnControls::Control* DrawnControls::Find(int id) const {
    return const_cast<DrawnControls*>(this)->Find(id);
}

const DrawnControls::Control* DrawnControls::At(POINT p) const {
    // PtInRect leaves out the right and bottom edges, so neighbours sharing an edge never both
    // match a point.
    for (const Control& c : controls_)
        if (PtInRect(&c.place, p)) return &c;
    return nullptr;
}

void DrawnControls::SetPicture(HWND window, int id, HBITMAP picture) {
    Control* c = Find(id);
    // The same picture again causes no repaint, so this may be called on every hover notification.
    if (!c || c->link || c->picture == picture) return;
    c->picture = picture;
    InvalidateRect(window, &c->place, FALSE);
}

void DrawnControls::SetLinkColor(HWND window, int id, COLORREF color) {
    Control* c = Find(id);
    if (!c || !c->link || c->color == color) return;
    c->color = color;
    InvalidateRect(window, &c->place, FALSE);
}

HBITMAP DrawnControls::Picture(int id) const {
    const Control* c = Find(id);
    return c ? c->picture : nullptr;
}

// An unknown id gives 0, which is also black, so the result can't tell the two apart.
COLORREF DrawnControls::LinkColor(int id) const {
    const Control* c = Find(id);
    return c ? c->color : 0;
}

// Points into the list itself, so it holds only until another control is added.
const RECT* DrawnControls::Place(int id) const {
    const Control* c = Find(id);
    return c ? &c->place : nullptr;
}

// Buttons without a picture stay in the background's area, as nothing would cover them. The
// clipping remains on the dc: Paint can draw the buttons through it only after the caller has
// restored the former clip region.
void DrawnControls::ExcludeButtons(HDC dc) const {
    for (const Control& c : controls_)
        if (!c.link && c.picture)
            ExcludeClipRect(dc, c.place.left, c.place.top, c.place.right, c.place.bottom);
}

void DrawnControls::Paint(HDC dc, const RECT& dirty) const {
    for (const Control& c : controls_) {
        RECT meet;
        if (!IntersectRect(&meet, &c.place, &dirty)) continue;
        const int w = c.place.right - c.place.left, h = c.place.bottom - c.place.top;
        if (!c.link) {
            DrawBitmap(dc, c.picture, c.place.left, c.place.top, w, h, 0, 0);
            continue;
        }
        // A link is its text alone, over what the window drew beneath it.
        scoped::Selection font(dc, c.font);
        // Keeps the background visible between the letters.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, c.color);
        RECT place = c.place;
        DrawTextW(dc, c.text.c_str(), -1, &place,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

bool DrawnControls::OnMouseMove(HWND window, POINT p) const {
    // While the button is down the control it went down on has the mouse.
    const Control* c = pressed_ ? Find(pressed_) : At(p);
    if (!c) return false;
    // The last argument is 0 where an image box passes its window handle.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(c->id, ids::kNotifyHover), 0);
    return true;
}

bool DrawnControls::OnButtonDown(HWND window, POINT p) {
    const Control* c = At(p);
    if (!c) return false;
    // 0 stands for no press, so a control that is to be clicked needs an id other than 0.
    pressed_ = c->id;
    SetCapture(window);
    return true;
}

bool DrawnControls::OnButtonUp(HWND window, POINT p) {
    const int id = pressed_;
    if (!id) return false;
    // Cleared before the release, which sends WM_CAPTURECHANGED at once; the copy in id still
    // serves the comparison below.
    pressed_ = 0;
    if (GetCapture() == window) ReleaseCapture();
    const Control* c = At(p);
    if (c && c->id == id)
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, c->link ? STN_CLICKED : BN_CLICKED), 0);
    // True even when released elsewhere: the press was a control's, so its end isn't the window's
    // to handle.
    return true;
}

void DrawnControls::OnCaptureChanged() {
    // A press whose capture is lost ends without a click, as OnButtonUp then finds nothing
    // pressed.
    pressed_ = 0;
}

bool DrawnControls::OnSetCursor(POINT p) const {
    const Control* c = At(p);
    if (!c) return false;
    SetCursor(LoadCursorW(nullptr, c->hand ? IDC_HAND : IDC_ARROW));
    return true;
}

}  // namespace controls
