// The GIF reader as pure functions over bytes (GIF 87a and 89a): the first
// picture of a file, at its own size, with its transparency.
//   ReadGifInfo  the signature, the colour tables, the blocks before the
//                first image and its descriptor; nothing large allocated.
//   DecodeGif    the LZW data into the caller's pixels.
//
// The reader's own rules, kept on purpose:
// - the signature is compared without regard to letter case;
// - of the blocks before the first image only the graphic control block is
//   read (the last one wins; its transparent index counts when bit 0 of its
//   packed byte is set); every other extension is skipped, zero bytes
//   between blocks are passed over, and any other byte ends the walk, which
//   must then stand on an image descriptor;
// - the picture is the first image alone, at the image's own size, as if
//   placed at 0, 0: the logical screen, later frames and disposal are not
//   read;
// - pixels of the transparent index are four zero bytes (the picture's alpha
//   kind is then binary whether or not a pixel uses it), all others opaque;
// - an index beyond the colour table is opaque black;
// - LZW (GIF89a appendix F): a code beyond the next free one fails the
//   decode; once the table holds 4096 codes it stops growing until a clear
//   code; codes after the end code and pixels beyond the image are ignored;
//   pixels the data does not reach take index 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "util/result.h"

namespace gif {

enum class Error : std::uint8_t {
    None,
    // Not a GIF this reader handles (the loader tries the next reader):
    NotGif,        // no "GIF87a" / "GIF89a" signature
    Truncated,     // the header, a colour table or a block runs past the data
    NoImage,       // the blocks end elsewhere than on an image descriptor
    NoColorTable,  // neither a global nor a local colour table
    // A GIF that cannot be decoded:
    EmptyImage,   // an image width or height of 0
    BadCodeSize,  // an LZW minimum code size outside 1 to 11
    BadCode,      // an LZW code that is not yet defined, or a literal above 255
    BadOutput,    // the caller's pixels do not hold the picture
    // Over the limits, not malformed:
    TooLarge,
    MemoryLimit,
    OutOfMemory,
};

const char* ErrorName(Error e);
bool IsOverLimit(Error e);
// True when the error still leaves the data a GIF (the reader takes it and
// answers with an empty picture).
bool IsRecognised(Error e);

bool HasSignature(std::span<const std::uint8_t> data);

struct Info {
    std::uint16_t width = 0;  // the first image's own size
    std::uint16_t height = 0;
    bool interlaced = false;
    std::int32_t transparentIndex = -1;  // -1: none
    std::size_t tableOffset = 0;         // the colour table the image uses
    std::uint16_t tableEntries = 0;
    bool localTable = false;
    std::size_t dataOffset = 0;  // the LZW minimum code size byte
};

util::Result<Info, Error> ReadGifInfo(std::span<const std::uint8_t> data,
                                      const codec::Limits& limits = {});

// The first image into `out` (info.width x info.height).
Error DecodeGif(std::span<const std::uint8_t> data, const Info& info, const codec::Limits& limits,
                codec::PixelSpan out);

// The LZW stage alone: the indices of `pixels` pixels in data order into
// `indices` (at least pixels + 4096 bytes, for a string that runs past the
// end); `produced` tells how many the data gave. Exposed for the tests.
Error DecodeLzw(std::span<const std::uint8_t> codes, std::uint8_t minCodeSize,
                std::span<std::uint8_t> indices, std::size_t pixels, std::size_t& produced);

}  // namespace gif
