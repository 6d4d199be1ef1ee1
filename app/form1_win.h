// The main window Form1: its state, its life from load to unload, and the
// steps other parts of the program hook into (image set-up, start-up preview,
// image release, the overlay check box).
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls_win.h"
#include "catalogue/catalogue.h"
#include "util/scoped_win.h"
#include "workflow/place_win.h"

class cAlphaDIB;
class WindowHost;
struct ShowcasePanels;
namespace workflow {
class StepMachine;
}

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

    // Drawing resources of the window.
    scoped::Font font, fontBold, linkFont;
    scoped::Bitmap background;      // the window's 410 x 600 background picture
    scoped::Brush comboBrush, checkBrush;
    scoped::Bitmap preview;        // what Picture1 shows; kept between paints
    scoped::Bitmap regionPicture;  // what Picture2 shows

    // The player's picture: the one image object, and the file picked last.
    std::unique_ptr<cAlphaDIB> image;
    std::wstring fname;

    // What the workflows tell or ask goes through the window; the tool
    // workflows' steps run on the window's timers.
    std::unique_ptr<WindowHost> host;
    std::unique_ptr<workflow::StepMachine> machine;

    // Picture buttons FBU(i): normal pictures NBU(i) remembered at start-up,
    // hover pictures HBU(i). Indices without a button hold null.
    static constexpr int kHoverIndices = 201;
    std::array<HBITMAP, kHoverIndices> NBU{}, HBU{};
    std::vector<scoped::Bitmap> buttonPictures;  // owns every NBU and HBU picture
    // The picture buttons and link labels, which the window draws itself.
    controls::DrawnControls drawn;
    HWND tooltips = nullptr;

    // The showcase panels (P_SHOW, P_SHOW2) with their lists and pictures.
    std::unique_ptr<ShowcasePanels> showcase;

    // The about box and the explanation window, while open, and their pictures.
    HWND ab = nullptr, form2 = nullptr;
    scoped::Bitmap aboutPicture;
    scoped::Brush aboutBrush;
    scoped::Font aboutFont, titleFont;
    std::array<scoped::Bitmap, 2> menuPictures;

    // The plain values a workflow works on, read now.
    workflow::Place Place() const;
    catalogue::Selection Selection() const;
};

// Registers the window classes of the main window.
bool RegisterForm1(HINSTANCE instance);

// Runs the load sequence and, when it did not end the program, shows the
// window. Returns the window, or null when it could not be made.
HWND CreateForm1(HINSTANCE instance, int showCommand);

// The install check: returns when every required file is present, otherwise
// names the first missing one, says so and ends the program at once.
void chk(Form1& form);

// Ends the program at once: no further step, nothing stored.
[[noreturn]] void EndAtOnce();

// Modal message with the program's caption.
int ShowMessage(HWND owner, const std::wstring& text, UINT iconAndButtons);

// Enters the thread's COM apartment unless it is in already. The image engine
// reads some formats (the showcase's JPG pictures, BMP variants) through the
// platform's COM picture objects; the start does not wait for COM.
void EnterCom(Form1& form);

// Steps of the load and unload sequences that belong to the picture intake
// and to the overlay; they run at fixed places of those sequences. The image
// is set up when first needed: at start-up only when a stored picture is to
// be previewed (setting it up starts GDI+, which an empty preview does not
// need), otherwise by the first LOAD.
cAlphaDIB& ImageSetUp(Form1& form);
void StartupPreview(Form1& form);
void ImageRelease(Form1& form);
void Check1Click(Form1& form);

// The commands of the picture buttons (LOAD, MAKE, VIEW, RESTORE, FOLDER and
// Make Motelle), as the hidden buttons Command1 to Command5 ran them.
void Command1Click(Form1& form);
void Command2Click(Form1& form);
void Command3Click(Form1& form);
void Command4Click(Form1& form);
void Command5Click(Form1& form);
void MakeMotelleClick(Form1& form);

// LOAD of a given file, as a dropped file runs it: the checks, the storing
// and the preview, without the dialog.
void LoadPicture(Form1& form, const std::wstring& path);

// One click behaviour serves every picture button FBU(index).
void PictureButtonClick(Form1& form, int index);

// A click on link label FLB(index).
void LinkClick(Form1& form, int index);
