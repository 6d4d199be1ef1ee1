#include "app/controls_win.h"

#include "app/canvas_win.h"
#include "app/control_ids.h"
#include "util/scoped_win.h"

#include <cstdlib>

namespace controls {
namespace {

// Extra bytes of each control.
constexpr int kPictureSlot = 0;                       // HBITMAP shown (not owned)
constexpr int kCursorSlot = sizeof(LONG_PTR);         // non-zero: hand cursor
constexpr int kColorSlot = sizeof(LONG_PTR);          // link colour
constexpr int kFontSlot = 2 * sizeof(LONG_PTR);       // link font (not owned)
constexpr int kBackSlot = 3 * sizeof(LONG_PTR);       // link: the parent's background (not owned)
constexpr int kImageBackSlot = 2 * sizeof(LONG_PTR);  // image box: the same

LONG_PTR Slot(HWND h, int slot) {
    return GetWindowLongPtrW(h, slot);
}

void Notify(HWND h, UINT code) {
    SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code),
                 reinterpret_cast<LPARAM>(h));
}

using look::DrawBitmap;

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return {0, 0};
    return {bm.bmWidth, std::abs(bm.bmHeight)};
}

// Clicks count when the button goes up over the control it went down on.
bool ClickEnds(HWND h, LPARAM l) {
    if (GetCapture() != h) return false;
    ReleaseCapture();
    RECT rc;
    GetClientRect(h, &rc);
    const POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
    return PtInRect(&rc, p);
}

LRESULT SetImage(HWND h, LPARAM l) {
    const LONG_PTR old = SetWindowLongPtrW(h, kPictureSlot, l);
    if (old != l) InvalidateRect(h, nullptr, FALSE);
    return old;
}

LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case STM_SETIMAGE:
            return SetImage(h, l);
        case STM_GETIMAGE:
            return Slot(h, kPictureSlot);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            scoped::Painting paint(h);
            RECT rc;
            GetClientRect(h, &rc);
            DrawBitmap(paint.get(), reinterpret_cast<HBITMAP>(Slot(h, kPictureSlot)), 0, 0,
                       rc.right, rc.bottom, 0, 0);
            return 0;
        }
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, Slot(h, kCursorSlot) ? IDC_HAND : IDC_ARROW));
            return TRUE;
        case WM_MOUSEMOVE:
            Notify(h, ids::kNotifyHover);
            return 0;
        case WM_LBUTTONDOWN:
            SetCapture(h);
            return 0;
        case WM_LBUTTONUP:
            if (ClickEnds(h, l)) Notify(h, BN_CLICKED);
            return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

LRESULT CALLBACK LinkProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case ids::kLinkGetColor:
            return Slot(h, kColorSlot);
        case ids::kLinkSetColor:
            if (static_cast<WPARAM>(Slot(h, kColorSlot)) != w) {
                SetWindowLongPtrW(h, kColorSlot, static_cast<LONG_PTR>(w));
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProcW(h, m, w, l);
            InvalidateRect(h, nullptr, FALSE);
            return r;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            scoped::Painting paint(h);
            const HDC dc = paint.get();
            RECT rc;
            GetClientRect(h, &rc);
            // The background picture shows through: copy the part under the label.
            RECT place = rc;
            MapWindowPoints(h, GetParent(h), reinterpret_cast<POINT*>(&place), 2);
            DrawBitmap(dc, reinterpret_cast<HBITMAP>(Slot(h, kBackSlot)), 0, 0, rc.right, rc.bottom,
                       place.left, place.top);
            wchar_t text[128] = {};
            GetWindowTextW(h, text, 128);
            scoped::Selection font(dc, reinterpret_cast<HFONT>(Slot(h, kFontSlot)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, static_cast<COLORREF>(Slot(h, kColorSlot)));
            DrawTextW(dc, text, -1, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            return 0;
        }
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_MOUSEMOVE:
            Notify(h, ids::kNotifyHover);
            return 0;
        case WM_LBUTTONDOWN:
            SetCapture(h);
            return 0;
        case WM_LBUTTONUP:
            if (ClickEnds(h, l)) Notify(h, STN_CLICKED);
            return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

LRESULT CALLBACK ImageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case STM_SETIMAGE:
            return SetImage(h, l);
        case STM_GETIMAGE:
            return Slot(h, kPictureSlot);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            scoped::Painting paint(h);
            const HDC dc = paint.get();
            RECT rc;
            GetClientRect(h, &rc);
            const auto picture = reinterpret_cast<HBITMAP>(Slot(h, kPictureSlot));
            const auto background = reinterpret_cast<HBITMAP>(Slot(h, kImageBackSlot));
            const SIZE size = BitmapSize(picture);
            if (background) {
                // A see-through box: the parent's picture under it.
                RECT place = rc;
                MapWindowPoints(h, GetParent(h), reinterpret_cast<POINT*>(&place), 2);
                DrawBitmap(dc, background, 0, 0, rc.right, rc.bottom, place.left, place.top);
            } else {
                // Unscaled at the top-left corner; the rest in the window colour.
                HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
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

bool Register(HINSTANCE instance) {
    return RegisterOne(instance, ids::kButtonClass, ButtonProc, 2 * sizeof(LONG_PTR)) &&
           RegisterOne(instance, ids::kLinkClass, LinkProc, 4 * sizeof(LONG_PTR)) &&
           RegisterOne(instance, ids::kImageClass, ImageProc, 3 * sizeof(LONG_PTR));
}

HWND MakePictureButton(HWND parent, int id, RECT place, HBITMAP picture, bool hand) {
    HWND h = Make(ids::kButtonClass, parent, id, place, 0, L"");
    if (!h) return nullptr;
    SetWindowLongPtrW(h, kPictureSlot, reinterpret_cast<LONG_PTR>(picture));
    SetWindowLongPtrW(h, kCursorSlot, hand ? 1 : 0);
    return h;
}

void SetPicture(HWND control, HBITMAP picture) {
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

HBITMAP Picture(HWND control) {
    return reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

HWND MakeLink(HWND parent, int id, RECT place, const wchar_t* text, HFONT font, HBITMAP background,
              COLORREF color) {
    HWND h = Make(ids::kLinkClass, parent, id, place, 0, text);
    if (!h) return nullptr;
    SetWindowLongPtrW(h, kColorSlot, static_cast<LONG_PTR>(color));
    SetWindowLongPtrW(h, kFontSlot, reinterpret_cast<LONG_PTR>(font));
    SetWindowLongPtrW(h, kBackSlot, reinterpret_cast<LONG_PTR>(background));
    return h;
}

void SetLinkColor(HWND link, COLORREF color) {
    SendMessageW(link, ids::kLinkSetColor, color, 0);
}

COLORREF LinkColor(HWND link) {
    return static_cast<COLORREF>(SendMessageW(link, ids::kLinkGetColor, 0, 0));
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
    SetWindowLongPtrW(imageBox, kImageBackSlot, reinterpret_cast<LONG_PTR>(background));
    InvalidateRect(imageBox, nullptr, FALSE);
}

void SetHandCursor(HWND imageBox, bool hand) {
    SetWindowLongPtrW(imageBox, kCursorSlot, hand ? 1 : 0);
}

}  // namespace controls
