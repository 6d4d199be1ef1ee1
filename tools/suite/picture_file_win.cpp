#include "tools/suite/picture_file_win.h"

#include "imaging/alpha_dib.h"
#include "tools/suite/pixels.h"
#include "util/text.h"

namespace suite {

std::optional<fsh::Picture> ReadPictureFile(const std::wstring& path, std::string& why) {
    cAlphaDIB image;
    const bool loaded = image.LoadPicture_File(path);
    // The error a window would show in a message box ends the tool instead.
    if (!image.LoadErrorMessage().empty()) {
        why = image.LoadErrorMessage();
        return std::nullopt;
    }
    if (!loaded || image.Width() <= 0 || image.Height() <= 0 || !image.BitsPointer()) {
        why = "not a picture the engine reads (PNG or BMP): " + image.LastLoadError();
        return std::nullopt;
    }
    const uint32_t width = static_cast<uint32_t>(image.Width());
    const uint32_t height = static_cast<uint32_t>(image.Height());
    fsh::Picture picture =
        FromPremultipliedBottomUp(width, height, {image.BitsPointer(), size_t{width} * 4 * height});
    if (picture.bgra.empty()) {
        why = "picture too large";
        return std::nullopt;
    }
    return picture;
}

std::optional<fsh::Picture> ReadPictureFileUtf8(const std::string& path, std::string& why) {
    return ReadPictureFile(text::WideFromUtf8(path), why);
}

}  // namespace suite
