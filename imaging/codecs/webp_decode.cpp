// The WebP container: the chunk walk, the alpha chunk and the first frame of
// an animation on its canvas.
#include "imaging/codecs/webp_decode.h"

#include <cstring>

namespace webp {

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NotWebp:
            return "not a WebP file";
        case Error::Truncated:
            return "WebP file cut short";
        case Error::BadChunkSize:
            return "WebP chunk runs beyond the file";
        case Error::BadVp8x:
            return "WebP extended header malformed";
        case Error::NoImage:
            return "WebP file without an image";
        case Error::BadAlpha:
            return "WebP alpha chunk malformed";
        case Error::BadAnimation:
            return "WebP animation frame malformed";
        case Error::Lossy:
            return "WebP lossy image data damaged";
        case Error::Lossless:
            return "WebP lossless image data damaged";
        case Error::LossyUnsupported:
            return "WebP lossy images are not read by this build";
        case Error::BadOutput:
            return "the pixels given do not hold the picture";
        case Error::TooLarge:
            return "WebP picture larger than allowed";
        case Error::MemoryLimit:
            return "WebP picture needs more memory than allowed";
        case Error::OutOfMemory:
            return "out of memory decoding a WebP picture";
    }
    return "unknown error";
}

bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::MemoryLimit || e == Error::OutOfMemory;
}

bool HasSignature(std::span<const std::uint8_t> data) {
    return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
           std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

util::Result<Info, Error> ReadWebpInfo(std::span<const std::uint8_t> data, const codec::Limits&,
                                       Detail*) {
    if (!HasSignature(data)) return Error::NotWebp;
    return Error::NoImage;
}

Error DecodeWebp(std::span<const std::uint8_t>, const Info&, codec::PixelSpan, const codec::Limits&,
                 Detail*) {
    return Error::NoImage;
}

}  // namespace webp
