// The program's own pictures, drawn at start-up: the main window's background,
// the picture buttons and their hover variants, the region picture, the about
// box and the two menu pictures of the overlay explanation window.
#pragma once

#include <windows.h>

#include "app/dpi_win.h"

// Sizes and places are at 96 dpi; each picture is drawn for a density, in
// that density's pixels.
namespace look {

// The window background: title, frame and the coloured bar near the bottom.
HBITMAP DrawBackground(int width, int height, dpi::Density density);
// What the preview box shows before any picture is drawn into it: width x
// height at 96 dpi over a box of `pixels`.
HBITMAP BlankPreview(int width, int height, SIZE pixels, dpi::Density density);
// The red dotted rectangle over the preview that marks the region in use.
void DrawRegionMarker(HDC dc, RECT place, dpi::Density density);

// Picture button FBU(index) at its place on the background, normal or hover.
// The background shows through its rounded corners.
HBITMAP DrawPictureButton(HBITMAP background, int index, RECT place, bool hover,
                          dpi::Density density);

// The fixed picture under the preview: the part of a 2048 x 768 picture that
// the game shows (1280 x 480, top left).
HBITMAP DrawRegionPicture(int width, int height, SIZE pixels, dpi::Density density);

// The about box: three logos, the notice, and "Version:" and "Build:".
HBITMAP DrawAboutPicture(int width, int height, dpi::Density density);

// The game's main menu without and with the animated overlay, for an image
// box at `place`.
HBITMAP DrawMenuPicture(RECT place, bool animated, dpi::Density density);

}  // namespace look
