// Taking in the player's picture for the selected slot (LOAD without its
// dialog): the picture's header is read first, and a picture over the
// engine's limits is refused at once; a picture of another size than the
// slot's is named by its size and, when the player agrees, fitted to the
// slot's used region, before it is decoded. It is then read into the image
// object (turned upright by its EXIF orientation), fitted where it was
// agreed, and stored beside the program under the slot's picture name. The
// window then draws its preview; the command line goes on to MAKE.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "imaging/pixels/fit.h"
#include "workflow/host.h"
#include "workflow/place_win.h"

class cAlphaDIB;

namespace workflow {

// program folder + "\" + PngName.
std::wstring StoredPicture(const catalogue::Selection& slot, const Place& place);

// Whether the image has the slot's size exactly; a size text that is no
// number never matches. Otherwise says "The dimension must be WxH".
bool CheckSize(const cAlphaDIB& image, const catalogue::Selection& slot, Host& host);

// What is done with a picture of another size than the slot's: the host is
// asked whether to fit it (the window), it is fitted (the command line's
// --fit), or it is refused (the command line without --fit).
enum class OtherSize { Ask, Fit, Refuse };

enum class Taken {
    Yes,
    WrongSize,  // of another size, refused or not to be fitted; nothing was decoded when
                // the header told the size
    No,         // no picture, over the limits, or not stored (the reason told)
};

// Takes `path` for the slot: a picture of exactly the slot's size as it
// is, a PNG of that size stored byte for byte and any other picture as a
// PNG of its pixels; a picture of another size fitted to the slot's used
// region as `otherSize` says, placed as `placement` says, and stored as
// PNG. On anything but Yes the stored picture stays as it was.
Taken TakePicture(cAlphaDIB& image, const std::wstring& path, const catalogue::Selection& slot,
                  const Place& place, Host& host, OtherSize otherSize,
                  const fit::Placement& placement = {});

// Places the picture at `originalPath` again, as `placement` says, and
// stores it under the slot's picture name (the window's re-placing after a
// drag, the wheel or a menu choice). A picture of the slot's size is
// stored as it is. On anything but Yes the stored picture stays as it was.
Taken PlacePicture(cAlphaDIB& image, const std::wstring& originalPath,
                   const catalogue::Selection& slot, const Place& place, Host& host,
                   const fit::Placement& placement);

// Fits the image's picture to the slot's used region as `placement` says,
// the slot pixels beyond it continuing the picture's edges; the image then
// holds the slot-sized picture (without kept source bytes). False, with the
// reason, when it cannot.
bool FitToSlot(cAlphaDIB& image, const catalogue::Selection& slot, std::string& why,
               const fit::Placement& placement = {});

}  // namespace workflow
