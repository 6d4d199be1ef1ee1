// Turning a picture upright by its EXIF orientation: mirror and/or rotate
// 32-bit pixels (premultiplied blue, green, red, alpha; any four bytes are
// moved as they are) held as the image object holds them, rows bottom-up,
// width x 4 bytes each, no padding (codec::PixelSpan).
//
// EXIF 2.3 (section 4.6.4 A, tag 274) defines each value by where the stored
// picture's 0th row and 0th column belong when it is seen upright, and so
// what must be done to it:
//   1  row 0 at the top,    column 0 at the left     as stored
//   2  row 0 at the top,    column 0 at the right    mirror left-right
//   3  row 0 at the bottom, column 0 at the right    rotate 180
//   4  row 0 at the bottom, column 0 at the left     mirror top-bottom
//   5  row 0 at the left,   column 0 at the top      transpose (mirror on the main diagonal)
//   6  row 0 at the right,  column 0 at the top      rotate 90 clockwise
//   7  row 0 at the right,  column 0 at the bottom   transverse (mirror on the other diagonal)
//   8  row 0 at the left,   column 0 at the bottom   rotate 90 counter-clockwise (270 clockwise)
// "Row 0" and "column 0" are the stored picture's top row and left column.
// 5 to 8 swap the width and the height.
#pragma once

#include <cstdint>

#include "imaging/codecs/codec_limits.h"

namespace pixels {

enum class OrientError : std::uint8_t {
    None,
    BadOrientation,  // a value outside 1 to 8
    BadPixels,       // a span that does not hold its size, a target of the wrong size, or
                     // memory that overlaps where it may not
};

const char* ErrorName(OrientError e);

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The upright size of a stored width x height (sides swapped for 5 to 8;
// as stored for any other value).
Size UprightSize(std::uint32_t width, std::uint32_t height, std::uint8_t orientation);

// Writes the upright picture of `stored` into `upright`, whose size must be
// UprightSize's. For 1 to 4 both may be the same memory (the picture is
// turned in place); otherwise the two must not overlap.
OrientError TurnUpright(const codec::PixelSpan& stored, std::uint8_t orientation,
                        const codec::PixelSpan& upright);

}  // namespace pixels
