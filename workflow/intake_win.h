// Taking in the player's picture for the selected slot (LOAD without its
// dialog): the picture is read into the image object, refused unless it has
// exactly the slot's size, and stored beside the program under the slot's
// picture name. The window then draws its preview; the command line goes on
// to MAKE.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "workflow/host.h"
#include "workflow/place_win.h"

class cAlphaDIB;

namespace workflow {

// program folder + "\" + PngName.
std::wstring StoredPicture(const catalogue::Selection& slot, const Place& place);

// Whether the image has the slot's size exactly; a size text that is no
// number never matches. Otherwise says "The dimension must be WxH".
bool CheckSize(const cAlphaDIB& image, const catalogue::Selection& slot, Host& host);

// Loads `path` into `image` and stores it for the slot: a PNG byte for byte,
// any other picture the engine reads as a PNG of its pixels. False, with the
// reason told, when the file is no picture, has the wrong size, or cannot be
// stored; the stored picture then stays as it was.
bool TakePicture(cAlphaDIB& image, const std::wstring& path, const catalogue::Selection& slot,
                 const Place& place, Host& host);

}  // namespace workflow
