// The alpha chunk of a lossy picture: raw bytes or a lossless image stream
// whose green channel is the alpha, then its prediction filter undone.
#include <algorithm>
#include <vector>

#include "imaging/codecs/webp_decode_internal.h"
#include "imaging/codecs/webp_lossless.h"

namespace webp::detail {

namespace {

enum Filter { kNone, kHorizontal, kVertical, kGradient };

// Every filter predicts the first row from the left and the first column
// from above; they differ inside.
void Unfilter(int filter, std::uint32_t width, std::uint32_t height, std::uint8_t* a) {
    if (filter == kNone) return;
    for (std::uint32_t x = 1; x < width; ++x) a[x] = static_cast<std::uint8_t>(a[x] + a[x - 1]);
    for (std::uint32_t y = 1; y < height; ++y) {
        std::uint8_t* row = a + std::size_t{y} * width;
        const std::uint8_t* up = row - width;
        row[0] = static_cast<std::uint8_t>(row[0] + up[0]);
        switch (filter) {
            case kHorizontal:
                for (std::uint32_t x = 1; x < width; ++x) {
                    row[x] = static_cast<std::uint8_t>(row[x] + row[x - 1]);
                }
                break;
            case kVertical:
                for (std::uint32_t x = 1; x < width; ++x) {
                    row[x] = static_cast<std::uint8_t>(row[x] + up[x]);
                }
                break;
            default:
                for (std::uint32_t x = 1; x < width; ++x) {
                    int g = row[x - 1] + up[x] - up[x - 1];
                    g = g < 0 ? 0 : g > 255 ? 255 : g;
                    row[x] = static_cast<std::uint8_t>(row[x] + g);
                }
                break;
        }
    }
}

}  // namespace

std::uint64_t AlphaWorkBytes(std::uint32_t width, std::uint32_t height) {
    return std::uint64_t{width} * height * 4 + std::uint64_t{width} * 12;
}

Error DecodeAlpha(std::span<const std::uint8_t> chunk, std::uint32_t width, std::uint32_t height,
                  std::span<std::uint8_t> plane, const codec::Limits& limits, Detail* detail) {
    if (chunk.empty()) return Error::BadAlpha;
    const std::uint8_t header = chunk[0];
    const int method = header & 3;
    const int filter = (header >> 2) & 3;
    // Bits 4-5 only hint that the encoder reduced the levels; a decoder
    // may smooth them but need not.
    if (method > 1 || (header >> 6) != 0) return Error::BadAlpha;
    const std::size_t pixels = std::size_t{width} * height;
    if (plane.size() < pixels) return Error::BadOutput;
    const std::span<const std::uint8_t> data = chunk.subspan(1);
    if (method == 0) {
        if (data.size() < pixels) return Error::BadAlpha;
        std::copy_n(data.begin(), pixels, plane.begin());
    } else {
        const vp8l::Error e = vp8l::DecodeGreenPlane(data, width, height, plane, limits);
        if (e == vp8l::Error::TooLarge) return Error::TooLarge;
        if (e == vp8l::Error::MemoryLimit) return Error::MemoryLimit;
        if (e == vp8l::Error::OutOfMemory) return Error::OutOfMemory;
        if (e != vp8l::Error::None) {
            if (detail != nullptr) detail->inner = vp8l::ErrorName(e);
            return Error::BadAlpha;
        }
    }
    Unfilter(filter, width, height, plane.data());
    return Error::None;
}

}  // namespace webp::detail
