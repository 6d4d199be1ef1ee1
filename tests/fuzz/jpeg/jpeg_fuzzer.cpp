// libFuzzer harness for the JPEG reader: the header, then the decode into a
// picture of the size it gives, under small limits (2^16 pixels, 4 MiB of
// the reader's own memory) that keep every run quick; pictures beyond them
// are refused before anything large is allocated. Every decode runs on the
// best kernels; a small picture also on the plain ones, which must give the
// same answer and the very same pixels. Checks what the interface
// promises: an answer with a picture fills every pixel opaque, the work
// counted stays within the limit, and the reader never finds fault with
// the pixels it asked for itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/codecs/jpeg_decode.h"

namespace {

constexpr std::uint8_t kUnwritten = 0x5A;

jpeg::DecodeError Decode(std::span<const std::uint8_t> data, const jpeg::Info& info,
                         const codec::Limits& limits, std::vector<std::uint8_t>& pixels) {
    pixels.assign(static_cast<std::size_t>(info.width) * info.height * 4, kUnwritten);
    const codec::PixelSpan out{pixels.data(), pixels.size(), info.width, info.height};
    const jpeg::DecodeError e = jpeg::DecodeJpeg(data, info, out, limits);
    if (e == jpeg::DecodeError::BadOutput) __builtin_trap();
    if (jpeg::HasPicture(e)) {
        for (std::size_t i = 3; i < pixels.size(); i += 4) {
            if (pixels[i] != 255) __builtin_trap();
        }
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    codec::Limits limits;
    limits.maxPixels = std::uint64_t{1} << 16;
    limits.maxAllocBytes = std::uint64_t{4} << 20;
    const util::Result<jpeg::Info, jpeg::DecodeError> info = jpeg::ReadJpegInfo(bytes, limits);
    if (!info) {
        if (info.error() == jpeg::DecodeError::None) __builtin_trap();
        return 0;
    }
    if (info->width == 0 || info->height == 0 || !limits.SizeFits(info->width, info->height) ||
        info->workBytes > limits.maxAllocBytes || info->components < 1 || info->components > 4) {
        __builtin_trap();
    }
    jpeg::UseKernels(jpeg::BestKernels());
    std::vector<std::uint8_t> best;
    const jpeg::DecodeError e = Decode(bytes, *info, limits, best);
    if (std::uint64_t{info->width} * info->height <= 4096 &&
        jpeg::BestKernels() != jpeg::Kernels::Plain) {
        jpeg::UseKernels(jpeg::Kernels::Plain);
        std::vector<std::uint8_t> plain;
        if (Decode(bytes, *info, limits, plain) != e || plain != best) __builtin_trap();
        jpeg::UseKernels(jpeg::BestKernels());
    }
    // A picture too small for its data must not be written to.
    if (info->width > 1) {
        std::vector<std::uint8_t> small(static_cast<std::size_t>(info->width - 1) * info->height *
                                        4);
        const codec::PixelSpan out{small.data(), small.size(), info->width, info->height};
        if (jpeg::DecodeJpeg(bytes, *info, out, limits) != jpeg::DecodeError::BadOutput)
            __builtin_trap();
    }
    return 0;
}
