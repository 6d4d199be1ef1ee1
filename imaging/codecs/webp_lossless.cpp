// The VP8L decoder: the header, the entropy-coded image and the transforms.
#include "imaging/codecs/webp_lossless.h"

namespace vp8l {

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NotLossless:
            return "not a lossless WebP stream (no 0x2F signature)";
        case Error::BadVersion:
            return "lossless WebP stream of an unknown version";
        case Error::Truncated:
            return "lossless WebP stream cut short";
        case Error::BadTransform:
            return "lossless WebP transform repeated or malformed";
        case Error::BadColorCache:
            return "lossless WebP colour cache of a bad size";
        case Error::BadPrefixCode:
            return "lossless WebP prefix code malformed";
        case Error::BadDistance:
            return "lossless WebP backward reference before the first pixel";
        case Error::BadLength:
            return "lossless WebP copy beyond the last pixel";
        case Error::BadOutput:
            return "the pixels given do not hold the picture";
        case Error::TooLarge:
            return "lossless WebP picture larger than allowed";
        case Error::MemoryLimit:
            return "lossless WebP picture needs more memory than allowed";
        case Error::OutOfMemory:
            return "out of memory decoding a lossless WebP picture";
    }
    return "unknown error";
}

bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::MemoryLimit || e == Error::OutOfMemory;
}

util::Result<Info, Error> ReadInfo(std::span<const std::uint8_t>, const codec::Limits&) {
    return Error::Truncated;
}

Error Decode(std::span<const std::uint8_t>, const Info&, codec::PixelSpan, const codec::Limits&) {
    return Error::Truncated;
}

Error DecodeGreenPlane(std::span<const std::uint8_t>, std::uint32_t, std::uint32_t,
                       std::span<std::uint8_t>, const codec::Limits&) {
    return Error::Truncated;
}

}  // namespace vp8l
