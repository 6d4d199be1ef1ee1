#include "tools/suite/picture_file_win.h"

#ifdef PW_ENGINE_LOADS_FILES
#include "imaging/alpha_dib.h"
#include "tools/suite/pixels.h"
#endif

namespace suite {

#ifdef PW_ENGINE_LOADS_FILES

std::optional<fsh::Picture> ReadPictureFile(const std::wstring& path, std::string& why) {
    cAlphaDIB image;
    if (!image.LoadPicture_File(path) || image.Width() <= 0 || image.Height() <= 0 ||
        !image.BitsPointer()) {
        why = "not a picture the engine reads (PNG or BMP)";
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

#else

// The engine's file reader is not part of this build yet.
std::optional<fsh::Picture> ReadPictureFile(const std::wstring&, std::string& why) {
    why = "this build reads no picture files";
    return std::nullopt;
}

#endif

}  // namespace suite
