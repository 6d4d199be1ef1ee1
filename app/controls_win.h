// The window's own little controls, which the system has no match for:
//  - picture buttons (FBU): show one picture, report hovering and clicks;
//  - link labels (FLB): text in a colour of their own over the background picture;
//  - image boxes: a fixed picture at the top-left corner, the rest in the
//    system's window colour, optionally clickable with a hand cursor.
// Each reports to its parent with WM_COMMAND: kNotifyHover when the mouse moves
// over it, BN_CLICKED (buttons) or STN_CLICKED (links, image boxes) on a click.
#pragma once

#include <windows.h>

#include <string>

namespace controls {

bool Register(HINSTANCE instance);

// Sets the text of a see-through label and repaints what lies under it.
void SetLabel(HWND label, const std::wstring& text);

// A picture button; `hand` gives it the hand cursor.
HWND MakePictureButton(HWND parent, int id, RECT place, HBITMAP picture, bool hand);
// Swaps a picture button's or image box's picture and repaints when it changed.
void SetPicture(HWND control, HBITMAP picture);
HBITMAP Picture(HWND control);

// A link label drawn over `background` (the parent's background picture), in
// `color` until told otherwise.
HWND MakeLink(HWND parent, int id, RECT place, const wchar_t* text, HFONT font, HBITMAP background,
              COLORREF color);
void SetLinkColor(HWND link, COLORREF color);
COLORREF LinkColor(HWND link);

// An image box; `border` gives it a thin frame.
HWND MakeImageBox(HWND parent, int id, RECT place, HBITMAP picture, bool border);
void SetHandCursor(HWND imageBox, bool hand);
// Lets the parent's picture show through an image box where it has no picture.
void SetBackground(HWND imageBox, HBITMAP background);

}  // namespace controls
