// The VP8 key frame decoder's driver: header, partitions, macroblocks row by
// row, loop filter, then the planes or the caller's pixels.
#include "imaging/codecs/webp_vp8.h"
#include "imaging/codecs/webp_vp8_internal.h"

namespace vp8 {

Error DecodePlanes(std::span<const std::uint8_t> payload, const FrameInfo& info, Planes& planes,
                   const codec::Limits& limits) {
    (void)payload, (void)info, (void)planes, (void)limits;
    return Error::Truncated;
}

Error DecodeFrame(std::span<const std::uint8_t> payload, const FrameInfo& info,
                  codec::PixelSpan out, std::span<const std::uint8_t> alpha,
                  const codec::Limits& limits) {
    (void)payload, (void)info, (void)out, (void)alpha, (void)limits;
    return Error::Truncated;
}

}  // namespace vp8
