// The main window's two secondary windows: the about box AB and the overlay
// explanation window Form2. Both are small fixed tool windows, made when first
// opened, brought forward when opened again, and never block the main window.
// Each keeps its state in a struct of its own, which its procedure finds in
// GWLP_USERDATA. The main window holds both structs for the whole run, open
// or not, so that their pictures are drawn once for each density they are
// shown at. Like the main window, each lays itself out at its monitor's
// density (dpi_win.h).
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "app/dpi_win.h"
#include "util/scoped_win.h"

// The about box AB.
struct AboutBox {
    HWND hwnd = nullptr;         // while open
    HWND tips = nullptr;         // the logos' tool tips, while open
    std::wstring programFolder;  // links.ini lies here; the logos' working folder
    dpi::Density density;        // the window's, while open
    // Made for `drawnAt`:
    dpi::Density drawnAt;
    scoped::Bitmap picture;  // logos, notice, "Version:" and "Build:"
    scoped::Brush brush;     // the picture, for the labels to show it through
    scoped::Font font, tipFont;
};

// The overlay explanation window Form2.
struct Form2 {
    HWND hwnd = nullptr;   // while open
    dpi::Density density;  // the window's, while open
    // Made for `drawnAt`:
    dpi::Density drawnAt;
    std::array<scoped::Bitmap, 2> menuPictures;  // without and with the overlay
    scoped::Font titleFont;
};

bool RegisterSecondaryWindows(HINSTANCE instance);
// The about box of the main window `form`: its caption from the main window's,
// Label4 the version and Label5 the build.
void OpenAbout(AboutBox& ab, HINSTANCE instance, HWND form, const std::wstring& version,
               const std::wstring& build, const std::wstring& programFolder);
void OpenForm2(Form2& form2, HINSTANCE instance);
// Shutdown: closes whichever of the two is open.
void CloseSecondaryWindows(AboutBox& ab, Form2& form2);
