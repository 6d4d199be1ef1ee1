// The TGA writer as pure functions: the image object's pixels (premultiplied
// blue-green-red-alpha, rows bottom-up) to a TGA 2.0 file.
//
// Its choices, kept on purpose:
// - opaque pictures of at most 256 colours may be reduced: all grey to 8-bit
//   grey (type 3), else 8-bit colour-mapped (type 1) with the colours in
//   ascending order as 24-bit entries;
// - otherwise true colour (type 2): 24 bits without alpha, 32 bits with it,
//   the pixels premultiplied as stored when allowed, else straight
//   (un-premultiplied rounding up, so that a load gives the stored value
//   back);
// - rows bottom row first, pixels left to right; run-length packets (at most
//   128 pixels, never across a row) only when they make the data smaller;
// - a TGA 2.0 footer always; an extension area (attributes type 4,
//   premultiplied) only for premultiplied pixels with alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tga_write {

enum class Error : std::uint8_t {
    None,
    NoPicture,  // no pixels, or a zero size
    TooLarge,   // a side beyond 65535 pixels
    OutOfMemory,
};
const char* ErrorName(Error e);

// The image object's pixels: `height` rows of width x 4 bytes, bottom row first.
struct Picture {
    const std::uint8_t* bits = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t alphaKind = 0;  // from the alpha-channel check: 0 none
};

struct Options {
    bool allowPreMultipliedPixels = false;
    bool compress = false;
    bool reduceBitDepth = false;
};

// The time the extension area records.
struct Stamp {
    std::uint16_t month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
};

// What was written, for the tests.
struct Layout {
    std::uint8_t imageType = 0;
    std::uint8_t depth = 0;
    std::size_t colours = 0;  // entries of a colour map
    bool extensionArea = false;
};

// The whole file into `tga` (replaced).
Error EncodeTga(const Picture& picture, const Options& options, const Stamp& stamp,
                std::vector<std::uint8_t>& tga, Layout* layout = nullptr);

// Run-length packets of one row of `count` pixels of `pixelBytes` each,
// appended to `out`.
void EncodeRow(const std::uint8_t* row, std::size_t count, std::size_t pixelBytes,
               std::vector<std::uint8_t>& out);

}  // namespace tga_write
