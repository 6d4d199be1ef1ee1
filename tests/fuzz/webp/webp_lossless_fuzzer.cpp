// libFuzzer harness for the WebP lossless decoder alone, on the data of a
// `VP8L` chunk (it starts with the signature byte 0x2F); any other data is
// taken as the headerless stream an `ALPH` chunk holds, its size given by
// its first two bytes. Decoded pixels must be premultiplied. Small limits (2^16
// pixels, 4 MB of work) keep every run quick.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codecs/webp_lossless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    codec::Limits limits;
    limits.maxPixels = std::uint64_t{1} << 16;
    limits.maxAllocBytes = std::uint64_t{4} << 20;
    if (size >= 2 && data[0] != 0x2F) {
        const std::uint32_t width = 1 + data[0] % 128;
        const std::uint32_t height = 1 + data[1] % 128;
        std::vector<std::uint8_t> plane(std::size_t{width} * height);
        vp8l::DecodeGreenPlane({data + 2, size - 2}, width, height, plane, limits);
        return 0;
    }
    const std::span<const std::uint8_t> payload(data, size);
    const util::Result<vp8l::Info, vp8l::Error> info = vp8l::ReadInfo(payload, limits);
    if (!info) return 0;
    if (!limits.SizeFits(info->width, info->height)) __builtin_trap();
    std::vector<std::uint8_t> pixels(std::size_t{info->width} * info->height * 4);
    const codec::PixelSpan out{pixels.data(), pixels.size(), info->width, info->height};
    if (vp8l::Decode(payload, *info, out, limits) != vp8l::Error::None) return 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint8_t a = pixels[i + 3];
        if (pixels[i] > a || pixels[i + 1] > a || pixels[i + 2] > a) __builtin_trap();
    }
    return 0;
}
