// The main window's own pictures, drawn with GDI at start-up.
#pragma once

#include <windows.h>

namespace look {

// The window background: title, frame and the coloured bar near the bottom.
HBITMAP DrawBackground(int width, int height);
// What the preview box shows before any picture is drawn into it.
HBITMAP BlankPreview(int width, int height);
// The red dotted rectangle over the preview that marks the region in use.
void DrawRegionMarker(HDC dc, int x, int y, int width, int height);

}  // namespace look
