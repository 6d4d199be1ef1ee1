// The system's imaging codecs (on Windows the Windows Imaging Component), the
// loader's last resort: whatever the player's system has a codec for (HEIF,
// AVIF, JPEG XL, camera RAW, ...) and nothing of the engine reads. The first
// frame, its size checked against the limits before the caller allocates,
// as premultiplied BGRA rows bottom-up. Natively there are none.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "imaging/codecs/codec_limits.h"

namespace system_codecs {

enum class Error : std::uint8_t {
    None,
    Unavailable,    // no imaging codecs on this system
    NotRecognised,  // no codec of the system takes the data
    Damaged,        // a codec took the data but could not decode it
    // Over the limits, not malformed:
    TooLarge,     // the frame's size is beyond the limits or the image object
    OutOfMemory,  // the caller could not allocate the picture
};

const char* ErrorName(Error e);
bool IsOverLimit(Error e);

struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The EXIF orientation the codec reports, 1 to 8; 0 when it reports none.
    std::uint8_t orientation = 0;
};

// The caller's pixels for a frame of this size (already within the limits);
// a span that does not hold it refuses the decode.
using Allocate = std::function<codec::PixelSpan(std::uint32_t width, std::uint32_t height)>;

// Decodes the first frame of `data` into what `allocate` gives. `frame`
// holds its size and orientation once the codec has read them.
Error Decode(std::span<const std::uint8_t> data, const codec::Limits& limits, Frame& frame,
             const Allocate& allocate);

}  // namespace system_codecs
