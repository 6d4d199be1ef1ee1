// The TGA reader as pure functions over bytes (Truevision TGA 2.0): types 1,
// 2, 3 (colour-mapped, true colour, grey) and their run-length forms 9, 10,
// 11; 8-, 15-, 16-, 24- and 32-bit pixels; every origin.
//   ReadTgaInfo  recognition (the format has no signature: the header's
//                values, the data's length and the footer decide), limits.
//   DecodeTga    the pixels into the caller's span as they are stored
//                (straight or premultiplied alike): the caller settles them
//                with the image object's alpha-channel check.
//
// The reader's own rules, kept on purpose:
// - colour-mapped images have 8-bit pixels; a pixel value v takes map entry
//   v - first entry index, and values outside the map are four zero bytes;
// - 15- and 16-bit colours expand 5 bits v to v x 8 + v mod 8; the top bit
//   of a 16-bit pixel or map entry whose alpha is used makes it fully
//   transparent, a clear top bit opaque (run-length pixels alike);
// - the alpha of 16-bit pixels (with alpha bits in the descriptor) and of
//   16- and 32-bit map entries is used unless a TGA 2.0 extension area says
//   its attributes type is 0, 1 or 2;
// - 16-bit grey pixels are grey and alpha, 8 bits each;
// - a run-length packet may not cross the end of its row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "util/result.h"

namespace tga {

enum class Error : std::uint8_t {
    None,
    // Not taken as a TGA:
    TooShort,     // 18 bytes or fewer
    BadType,      // an image type other than 1, 2, 3, 9, 10, 11
    BadSize,      // a width or height below 1
    BadDepth,     // a pixel depth the type does not allow
    BadColorMap,  // a colour map missing, empty, or of an unknown entry size
    Truncated,    // shorter than the header says (or ends before the picture)
    // Damaged picture data:
    RunPastRow,  // a run-length packet runs past the end of its row
    BadOutput,   // the caller's pixels do not hold the picture
    // Over the limits, not malformed:
    TooLarge,
};

const char* ErrorName(Error e);
bool IsOverLimit(Error e);

struct Info {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t imageType = 0;
    std::uint8_t pixelBytes = 0;
    std::uint8_t depth = 0;
    std::uint8_t descriptor = 0;
    bool topDown = false;      // descriptor bit 5
    bool rightToLeft = false;  // descriptor bit 4
    bool footer = false;
    // The colour map, when the image uses one.
    std::size_t mapOffset = 0;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapEntryBits = 0;
    std::uint8_t mapEntryBytes = 0;
    std::size_t pixelOffset = 0;
    // Whether the alpha bit of 16-bit pixels and the alpha of 16- and
    // 32-bit map entries count.
    bool pixelAlpha = false;
    bool mapAlpha = false;
};

bool HasFooter(std::span<const std::uint8_t> data);
// The alpha-bits check: false only when a TGA 2.0 extension area gives an
// attributes type of 0, 1 or 2.
bool AlphaBitsUsed(std::span<const std::uint8_t> data);

util::Result<Info, Error> ReadTgaInfo(std::span<const std::uint8_t> data,
                                      const codec::Limits& limits = {});

Error DecodeTga(std::span<const std::uint8_t> data, const Info& info, codec::PixelSpan out);

}  // namespace tga
