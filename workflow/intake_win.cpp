#include "workflow/intake_win.h"

#include <cstdint>
#include <vector>

#include "imaging/alpha_dib.h"
#include "util/safe_replace.h"
#include "util/text.h"
#include "workflow/write_rights_win.h"

namespace workflow {
namespace {

using E = catalogue::BackgroundEntry;

}  // namespace

std::wstring StoredPicture(const catalogue::Selection& slot, const Place& place) {
    return place.InProgram(slot.entry[E::PngName]);
}

bool CheckSize(const cAlphaDIB& image, const catalogue::Selection& slot, Host& host) {
    if (slot.width && slot.height && image.Width() == *slot.width && image.Height() == *slot.height)
        return true;
    host.Tell(L"The dimension must be " + slot.entry[E::Width] + L"x" + slot.entry[E::Height],
              Icon::Stop);
    return false;
}

bool TakePicture(cAlphaDIB& image, const std::wstring& path, const catalogue::Selection& slot,
                 const Place& place, Host& host) {
    // A file no reader takes is said to be one, not measured against the
    // slot's size, which would send the player looking for a size problem.
    if (!image.LoadPicture_File(path, 256, 256, true, 32) || image.Width() <= 0) {
        std::wstring message = L"This file could not be read as a picture.";
        if (!image.LastLoadError().empty())
            message += L"\n" + text::WideFromUtf8(image.LastLoadError());
        host.Tell(message, Icon::Stop);
        return false;
    }
    if (!CheckSize(image, slot, host)) return false;

    // A PNG is stored exactly as the player made it, from the bytes the load
    // kept (the file is not read again); every other picture as PNG, so the
    // build always gets a real PNG under the slot's name.
    const std::wstring stored = StoredPicture(slot, place);
    std::wstring why;
    bool ok = false;
    if (image.OriginalBytesArePngFile()) {
        ok = safe_replace::Write(stored, image.OriginalBytes(), &why);
    } else {
        std::vector<uint8_t> png;
        ok = image.SaveToStream_PNG(png) && safe_replace::Write(stored, png, &why);
        if (png.empty() && why.empty()) why = L"the picture could not be written as PNG";
    }
    if (!ok) {
        TellWriteFailure(host, L"The picture could not be stored: " + why + L".",
                         {place.programFolder});
        return false;
    }
    return true;
}

}  // namespace workflow
