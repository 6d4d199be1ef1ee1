// The main window Form1's own state: what it keeps from load to unload. The
// window itself (form1_win.h) and the parts of it that work on this state
// (the catalogue, the picture intake, the commands, the install check) take
// it by reference; the about box, the explanation window and the showcase
// panels keep their own state in structs of their own, held here.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls_win.h"
#include "app/dpi_win.h"
#include "app/placing_win.h"
#include "app/secondary_win.h"
#include "app/showcase_win.h"
#include "app/window_host_win.h"
#include "catalogue/catalogue.h"
#include "util/scoped_win.h"
#include "workflow/place_win.h"
#include "workflow/step_machine_win.h"
#include "workflow/timer_window_win.h"

class cAlphaDIB;

struct Form1 {
    // The thread's COM apartment, entered at the first need (EnterCom);
    // first, so that it is left after everything else has gone.
    std::optional<scoped::ComApartment> com;
    Form1();
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    HWND hwnd = nullptr;
    HINSTANCE instance = nullptr;
    // The density of the window's monitor, by which it lays out its places
    // (given at 96 dpi) and draws its pictures; refreshed when it changes.
    dpi::Density density;

    // Hidden values kept for the whole run.
    std::wstring lp;             // game root, ends in a backslash
    std::wstring programFolder;  // no trailing backslash
    std::wstring vr;             // the version text, from the build
    std::wstring build = L"August 18th 2009";
    std::wstring settingsSection = L"PWY";

    // The catalogue's two files and the selected entry.
    catalogue::Catalogue catalogue;
    catalogue::BackgroundEntry entry;
    bool entrySelected = false;

    // Controls.
    HWND combo1 = nullptr, check1 = nullptr, ss = nullptr, lsize = nullptr;
    HWND picture1 = nullptr, command6 = nullptr;

    // Drawing resources of the window, made for its density.
    scoped::Font font, fontBold, linkFont;
    scoped::Bitmap background;  // the window's background picture, 410 x 600 at 96 dpi
    scoped::Brush comboBrush, checkBrush;
    scoped::Bitmap preview;        // what Picture1 shows; kept between paints
    scoped::Bitmap regionPicture;  // what Picture2 shows

    // The player's picture: the one image object, and the file picked last.
    std::unique_ptr<cAlphaDIB> image;
    std::wstring fname;
    // How the preview's picture is placed, when it can be.
    PlacingState placing;

    // What the workflows tell or ask goes through the window. The tool
    // workflows' steps run on the timers of a message-only window of their
    // own, so that their ticks never reach the window's procedure; it goes
    // after the machine, which stops its timers there.
    std::unique_ptr<WindowHost> host;
    std::unique_ptr<workflow::TimerWindow> stepTimers;
    std::unique_ptr<workflow::StepMachine> machine;

    // Picture buttons FBU(i): normal pictures NBU(i) remembered at start-up,
    // hover pictures HBU(i). Indices without a button hold null.
    static constexpr int kHoverIndices = 201;
    std::array<HBITMAP, kHoverIndices> NBU{}, HBU{};
    std::vector<scoped::Bitmap> buttonPictures;  // owns every NBU and HBU picture
    // The picture buttons and link labels, which the window draws itself.
    controls::DrawnControls drawn;
    HWND tooltips = nullptr;
    scoped::Font tipFont;

    // The showcase panels (P_SHOW, P_SHOW2) with their lists and pictures.
    ShowcasePanels showcase;

    // The about box and the explanation window: open or not, their state is
    // kept for the whole run, so that their pictures are drawn once.
    AboutBox ab;
    Form2 form2;

    // The plain values a workflow works on, read now.
    workflow::Place Place() const;
    catalogue::Selection Selection() const;
};

// Enters the thread's COM apartment unless it is in already. The image engine
// reads some formats (the showcase's JPG pictures, BMP variants) through the
// platform's COM picture objects; the start does not wait for COM.
void EnterCom(Form1& form);
