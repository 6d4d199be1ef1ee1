// Reading the user's picture files through the image engine.
#pragma once

#include <optional>
#include <string>

#include "formats/fsh.h"

namespace suite {

// The picture in `path` (PNG or BMP) as straight BGRA, rows top first.
std::optional<fsh::Picture> ReadPictureFile(const std::wstring& path, std::string& why);
// The same for a UTF-8 path: the picture reader of a DiskFileSystem.
std::optional<fsh::Picture> ReadPictureFileUtf8(const std::string& path, std::string& why);

}  // namespace suite
