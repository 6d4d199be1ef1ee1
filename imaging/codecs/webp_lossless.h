// The WebP lossless (VP8L) decoder as pure functions over bytes: the image
// stream of a `VP8L` chunk, and the headerless stream an `ALPH` chunk holds.
//   ReadInfo  the signature byte, the size and the version; nothing large
//             allocated.
//   Decode    the transforms, the colour cache, the meta prefix codes and the
//             backward references, into the caller's pixels (premultiplied
//             BGRA, rows bottom-up).
//
// The decoder's own rules, kept on purpose:
// - bits after the last pixel are ignored; a stream that runs out before it
//   is Truncated (no partial picture);
// - a colour-indexing index beyond the palette gives transparent black, as
//   the format's reference output does;
// - a backward reference reaching before the first pixel, or a copy past
//   the last one, fails the decode;
// - a prefix code of one used symbol takes no bits, one of none (or one
//   that is not complete) fails the decode;
// - colour-cache entries not yet filled read as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "util/result.h"

namespace vp8l {

enum class Error : std::uint8_t {
    None,
    NotLossless,    // no 0x2F signature byte
    BadVersion,     // a version other than 0
    Truncated,      // the stream ends before the last pixel
    BadTransform,   // a transform repeated or of an impossible size
    BadColorCache,  // a colour cache size outside 1 to 11 bits
    BadPrefixCode,  // a code-length code or prefix code that is not a code
    BadDistance,    // a backward reference before the first pixel
    BadLength,      // a copy beyond the last pixel
    BadOutput,      // the caller's pixels do not hold the picture
    // Over the limits, not malformed:
    TooLarge,
    MemoryLimit,
    OutOfMemory,
};

const char* ErrorName(Error e);
bool IsOverLimit(Error e);

struct Info {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alphaUsed = false;       // the header's hint that alpha is not all 255
    std::uint64_t workBytes = 0;  // what Decode allocates, at most (before prefix codes)
};

util::Result<Info, Error> ReadInfo(std::span<const std::uint8_t> payload,
                                   const codec::Limits& limits = {});

Error Decode(std::span<const std::uint8_t> payload, const Info& info, codec::PixelSpan out,
             const codec::Limits& limits = {});

// A headerless image stream of width x height (no signature, size or
// version: what a lossless-compressed `ALPH` chunk holds after its header
// byte); the green channel of each pixel into `plane`, rows top-down
// (width x height bytes).
Error DecodeGreenPlane(std::span<const std::uint8_t> stream, std::uint32_t width,
                       std::uint32_t height, std::span<std::uint8_t> plane,
                       const codec::Limits& limits = {});

}  // namespace vp8l
