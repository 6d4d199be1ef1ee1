// The WebP reader as pure functions over bytes: the RIFF container with its
// simple lossy (`VP8 `), simple lossless (`VP8L`) and extended (`VP8X`)
// forms, the alpha chunk, and an animation's first frame on its canvas.
//   ReadWebpInfo  the chunk walk, the canvas size checked against the
//                 limits; nothing large allocated.
//   DecodeWebp    the picture into the caller's pixels (premultiplied BGRA,
//                 rows bottom-up, the canvas size).
//
// The reader's own rules, kept on purpose:
// - every chunk size must lie within the RIFF size and the data; bytes
//   after the RIFF size are ignored;
// - `ICCP`, `EXIF`, `XMP ` and unknown chunks are skipped, colour profiles
//   are not applied;
// - of an animation only the first frame is read, composed on a canvas of
//   transparent black (the background colour is a hint a reader may
//   ignore), as a still picture shows it;
// - an `ALPH` chunk of a lossless frame is ignored, the lossless image
//   carries its own alpha; of a lossy frame the first one counts, its
//   filter is undone and its level-reduction hint not acted on (no
//   dithering), as the reference output shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "util/result.h"

namespace webp {

enum class Error : std::uint8_t {
    None,
    NotWebp,       // no "RIFF", size, "WEBP"
    Truncated,     // a chunk header or the data ends too early
    BadChunkSize,  // a chunk that runs beyond the RIFF size or the data
    BadVp8x,       // extended header too short, canvas of 2^32 pixels, or unlike the image
    NoImage,       // no `VP8 `/`VP8L` chunk (or no frame) where one must be
    BadAlpha,      // an `ALPH` chunk that cannot be read
    BadAnimation,  // a frame outside its canvas, a bad `ANMF` header
    Lossy,         // the `VP8 ` data is damaged (the detail names why)
    Lossless,      // the `VP8L` data is damaged (the detail names why)
    BadOutput,     // the caller's pixels do not hold the picture
    // Over the limits, not malformed:
    TooLarge,
    MemoryLimit,
    OutOfMemory,
};

const char* ErrorName(Error e);
bool IsOverLimit(Error e);

// "RIFF", a size, "WEBP".
bool HasSignature(std::span<const std::uint8_t> data);

struct Info {
    std::uint32_t width = 0;  // the canvas
    std::uint32_t height = 0;
    bool alpha = false;  // the picture may hold alpha below 255
    bool lossless = false;
    bool animated = false;
    std::uint64_t workBytes = 0;  // what DecodeWebp allocates beyond the caller's pixels
};

// Where an inner decoder refused the data: its own error's text (null
// otherwise), for a readable message beside the container's error.
struct Detail {
    const char* inner = nullptr;
};

util::Result<Info, Error> ReadWebpInfo(std::span<const std::uint8_t> data,
                                       const codec::Limits& limits = {}, Detail* detail = nullptr);

Error DecodeWebp(std::span<const std::uint8_t> data, const Info& info, codec::PixelSpan out,
                 const codec::Limits& limits = {}, Detail* detail = nullptr);

}  // namespace webp
