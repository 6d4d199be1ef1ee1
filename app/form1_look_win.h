// The program's own pictures, drawn at start-up: the main window's background,
// the picture buttons and their hover variants, the region picture, the about
// box and the two menu pictures of the overlay explanation window.
#pragma once

#include <windows.h>

namespace look {

// The window background: title, frame and the coloured bar near the bottom.
HBITMAP DrawBackground(int width, int height);
// What the preview box shows before any picture is drawn into it.
HBITMAP BlankPreview(int width, int height);
// The red dotted rectangle over the preview that marks the region in use.
void DrawRegionMarker(HDC dc, int x, int y, int width, int height);

// Picture button FBU(index) at its place on the background, normal or hover.
// The background shows through its rounded corners.
HBITMAP DrawPictureButton(HBITMAP background, int index, RECT place, bool hover);

// The fixed picture under the preview: the part of a 2048 x 768 picture that
// the game shows (1280 x 480, top left).
HBITMAP DrawRegionPicture(int width, int height);

// The about box: three logos, the notice, and "Version:" and "Build:".
HBITMAP DrawAboutPicture(int width, int height);

// The game's main menu without and with the animated overlay.
HBITMAP DrawMenuPicture(int width, int height, bool animated);

}  // namespace look
