// The player's picture on the main window: the one image object, the start-up
// preview of the picture stored for the selected slot, and LOAD, through the
// open-file dialog or a file dropped on the window.
#pragma once

#include <string>

#include "app/form1_state_win.h"

class cAlphaDIB;

// Steps of the load and unload sequences that belong to the picture intake;
// they run at fixed places of those sequences. The image is set up when first
// needed: at start-up only when a stored picture is to be previewed (setting
// it up starts GDI+, which an empty preview does not need), otherwise by the
// first LOAD.
void StartupPreview(Form1& form);
void ImageRelease(Form1& form);

// The one image object, set up at its first use.
cAlphaDIB& ImageSetUp(Form1& form);
// Draws the image's picture, a slot picture, into the preview, and names its size.
void DrawPreview(Form1& form);
// Reads the slot's stored picture into the image again and previews it:
// after a placement that could not be stored.
void ShowStoredPicture(Form1& form, const catalogue::Selection& slot);

// LOAD (the hidden button Command1): the open-file dialog, then LoadPicture.
void Command1Click(Form1& form);
// LOAD of a given file, as a dropped file runs it: the checks, the storing
// and the preview, without the dialog.
void LoadPicture(Form1& form, const std::wstring& path);
