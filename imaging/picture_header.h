// What a picture file or byte range says of itself before any decoder runs:
// the header probe's format, size and limits verdict (codec::ProbePicture)
// and, for a JPEG or a TIFF, the EXIF orientation that turns the stored size
// upright. The loader refuses a picture over the limits on these facts
// before a reader, GDI+ or the picture object allocates anything of its
// size; the intake compares the upright size with the slot's before the
// picture is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/codecs/picture_probe.h"

class SourceFile;

namespace picture_header {

struct Facts {
    codec::PictureHeader header;
    // EXIF 1 to 8; 1 when the data carries none (or none that can be read).
    std::uint8_t orientation = 1;

    // The header names the size of the picture a reader would make.
    bool HasSize() const {
        return header.width != 0 && header.height != 0 &&
               (header.error == codec::ProbeError::None ||
                header.error == codec::ProbeError::Unsupported);
    }
    // The size once turned upright (sides swapped for orientations 5 to 8).
    std::uint32_t UprightWidth() const;
    std::uint32_t UprightHeight() const;
    // "PNG: the picture is larger than allowed": why a picture over the
    // limits is refused.
    std::string OverLimitText() const;
};

// The facts of `data`, the whole file's bytes.
Facts Read(std::span<const std::uint8_t> data, const codec::ProbeSettings& settings = {});

// The facts of an open file. A PNG's header is its first chunk, so of a PNG
// only the head is read; any other file is read whole into `whole` (the
// readers after the PNG reader take those bytes). False when the file
// cannot be read.
bool ReadFile(SourceFile& file, const codec::ProbeSettings& settings, Facts& facts,
              std::vector<std::uint8_t>& whole);

// The facts of the file at `path` for the loader's icon wish of LOAD,
// --make and imgcli (256 x 256 at 32 bits); nothing when it cannot be
// opened or read.
std::optional<Facts> ReadPath(std::wstring_view path, bool useWide = true);

}  // namespace picture_header
