// WebP's lossy pictures: a VP8 key frame (the data of a "VP8 " chunk)
// decoded bit for bit as VP8 defines it, then turned into the engine's
// premultiplied BGRA with smooth chroma upsampling.
//
//   ReadFrameInfo  the frame tag and the key frame's start code and size;
//                  checks the limits, allocates nothing
//   DecodeFrame    into the caller's pixels, optionally premultiplied by a
//                  straight alpha plane (the container's ALPH chunk)
//   DecodePlanes   the decoded Y, U and V planes themselves, for tools and
//                  the conformance tests
//
// The decoder's own rules, kept on purpose:
// - the frame size's scale bits are ignored (a decoder shows the frame at
//   its coded size);
// - a partition's boolean decoder reads zero bits once its bytes run out,
//   as VP8's own decoder does, so that its last decisions may look ahead
//   past the end; but a partition whose decisions consume more bits than
//   it holds is refused as Truncated (checked after each macroblock row),
//   as the reference decoder refuses it;
// - partition sizes are checked against the data before anything is
//   decoded, and an inter frame, a frame the encoder marked hidden, an
//   unknown profile and a bad start code are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codecs/codec_limits.h"
#include "util/result.h"

namespace vp8 {

enum class Error : std::uint8_t {
    None,
    TooShort,       // fewer bytes than the frame tag and key frame header
    NotKeyFrame,    // an inter frame: a still picture is always a key frame
    BadProfile,     // a version above 3
    Hidden,         // the frame is marked not to be shown
    BadStartCode,   // the key frame's three-byte start code is wrong
    BadSize,        // a width or height of 0
    BadPartitions,  // the first partition or the token partitions run past the data
    Truncated,      // the coded data ends long before the last macroblock
    BadOutput,      // the caller's pixels (or the alpha plane) do not fit the picture
    // Over the limits, not malformed:
    TooLarge,     // width, height or pixel count beyond the limits
    MemoryLimit,  // decoding needs more memory than the limits allow
    OutOfMemory,
};

// Readable English text, for logs, tools and the image object's load error.
const char* ErrorName(Error e);
bool IsOverLimit(Error e);

struct FrameInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // What DecodeFrame allocates for itself, beyond the caller's pixels.
    std::uint64_t workBytes = 0;
};

// The frame header's fixed fields, checked against the limits.
util::Result<FrameInfo, Error> ReadFrameInfo(std::span<const std::uint8_t> payload,
                                             const codec::Limits& limits = {});

// Decodes the frame into `out` (info's size). `alpha`, when not empty, holds
// width x height straight alpha bytes, rows from the top; the colours are
// premultiplied by it. Without it every pixel is opaque.
Error DecodeFrame(std::span<const std::uint8_t> payload, const FrameInfo& info,
                  codec::PixelSpan out, std::span<const std::uint8_t> alpha = {},
                  const codec::Limits& limits = {});

// The decoded planes, rows from the top: Y width x height, U and V
// ((width + 1) / 2) x ((height + 1) / 2).
struct Planes {
    std::vector<std::uint8_t> y, u, v;
};

Error DecodePlanes(std::span<const std::uint8_t> payload, const FrameInfo& info, Planes& planes,
                   const codec::Limits& limits = {});

}  // namespace vp8
