// The window's own little controls, which the system has no match for:
//  - picture buttons (FBU): show one picture, report hovering and clicks;
//  - link labels (FLB): text in a colour of their own over the background picture;
//  - image boxes: a fixed picture at the top-left corner, the rest in the
//    system's window colour, optionally clickable with a hand cursor.
// Picture buttons and link labels are drawn by the window they lie on rather
// than being windows of their own (DrawnControls): a child window costs its
// creation, its showing and a paint of its own, which the start of the main
// window, with fourteen of them, would wait for. Image boxes are windows.
// Each control reports to its window with WM_COMMAND: kNotifyHover when the
// mouse moves over it, BN_CLICKED (buttons) or STN_CLICKED (links, image
// boxes) on a click.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace controls {

bool Register(HINSTANCE instance);

// Sets the text of a see-through label and repaints what lies under it.
void SetLabel(HWND label, const std::wstring& text);

// The text of a drop-down list's item; empty when there is none.
std::wstring ComboText(HWND combo, int32_t index);

// Swaps an image box's picture and repaints when it changed.
void SetPicture(HWND control, HBITMAP picture);
HBITMAP Picture(HWND control);

// An image box; `border` gives it a thin frame.
HWND MakeImageBox(HWND parent, int id, RECT place, HBITMAP picture, bool border);
void SetHandCursor(HWND imageBox, bool hand);
// Lets the parent's picture show through an image box where it has no picture.
void SetBackground(HWND imageBox, HBITMAP background);

// The picture buttons and link labels of one window, which draws them (Paint)
// and hands them its mouse messages. They report to that window as the image
// boxes do, with the control's id and no control window.
class DrawnControls {
   public:
    void AddButton(int id, RECT place, HBITMAP picture, bool hand);
    // `color` until told otherwise; `font` is not owned.
    void AddLink(int id, RECT place, std::wstring text, HFONT font, COLORREF color);

    // Changes repaint the control's place on `window`; unknown ids do nothing.
    void SetPicture(HWND window, int id, HBITMAP picture);
    void SetLinkColor(HWND window, int id, COLORREF color);
    HBITMAP Picture(int id) const;
    COLORREF LinkColor(int id) const;
    // The control's place in the window; null for no such control.
    const RECT* Place(int id) const;

    // Painting: the buttons cover their places, so the window leaves those
    // out of its background (ExcludeButtons) and then draws the controls
    // that meet `dirty` over it (Paint).
    void ExcludeButtons(HDC dc) const;
    void Paint(HDC dc, const RECT& dirty) const;

    // The window's mouse messages, at client coordinates: true when the
    // message was a control's. A click counts when the button goes up over
    // the control it went down on.
    bool OnMouseMove(HWND window, POINT p) const;
    bool OnButtonDown(HWND window, POINT p);
    bool OnButtonUp(HWND window, POINT p);
    void OnCaptureChanged();
    // The cursor over `p`: true when a control set it.
    bool OnSetCursor(POINT p) const;

   private:
    struct Control {
        int id;
        RECT place;
        bool link;
        HBITMAP picture;  // buttons; not owned
        bool hand;
        std::wstring text;  // links
        HFONT font;
        COLORREF color;
    };
    const Control* At(POINT p) const;
    Control* Find(int id);
    const Control* Find(int id) const;

    std::vector<Control> controls_;
    int pressed_ = 0;  // the control the left button went down on
};

}  // namespace controls
