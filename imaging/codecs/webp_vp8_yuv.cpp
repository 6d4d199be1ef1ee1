// The decoded planes to the engine's pixels: chroma upsampled smoothly (each
// output pixel weighs its four nearest chroma samples 9:3:3:1), BT.601 with
// VP8's video range (Y 16..235), then premultiplied by the alpha plane.
#include "imaging/codecs/webp_vp8_internal.h"

namespace vp8 {
namespace {

// BT.601 in 14-bit fixed point: Y x 1.164, V x 1.596 (red), U x 0.391 and
// V x 0.813 (green), U x 2.018 (blue). Each product drops 8 bits, the sum
// another 6; the offsets fold in -16 and -128 and the rounding.
inline int Mul(int v, int k) {
    return (v * k) >> 8;
}
inline std::uint8_t Clip6(int v) {
    return static_cast<std::uint8_t>((v & ~16383) == 0 ? v >> 6 : v < 0 ? 0 : 255);
}

// One row's chroma, upsampled: near and far are the two nearest chroma rows.
void UpsampleRow(const std::uint8_t* near, const std::uint8_t* far, int cw, int width,
                 std::uint8_t* out) {
    int prev = 3 * near[0] + far[0];
    for (int x = 0, m = 0; x < width; x += 2, ++m) {
        const int cur = 3 * near[m] + far[m];
        const int next = m + 1 < cw ? 3 * near[m + 1] + far[m + 1] : cur;
        out[x] = static_cast<std::uint8_t>((3 * cur + prev + 8) >> 4);
        if (x + 1 < width) out[x + 1] = static_cast<std::uint8_t>((3 * cur + next + 8) >> 4);
        prev = cur;
    }
}

}  // namespace

void ConvertToBgra(const Frame& f, codec::PixelSpan out, std::span<const std::uint8_t> alpha) {
    const int width = static_cast<int>(f.width), height = static_cast<int>(f.height);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    std::vector<std::uint8_t> uRow(static_cast<std::size_t>(width) + 1),
        vRow(static_cast<std::size_t>(width) + 1);
    for (int y = 0; y < height; ++y) {
        const int k = y >> 1;
        const int farRow = (y & 1) ? std::min(k + 1, ch - 1) : std::max(k - 1, 0);
        UpsampleRow(f.u + k * f.uvStride, f.u + farRow * f.uvStride, cw, width, uRow.data());
        UpsampleRow(f.v + k * f.uvStride, f.v + farRow * f.uvStride, cw, width, vRow.data());
        const std::uint8_t* yRow = f.y + y * f.yStride;
        std::uint8_t* dst = out.Row(static_cast<std::uint32_t>(y));
        const std::uint8_t* a =
            alpha.empty() ? nullptr : alpha.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int yy = Mul(yRow[x], 19077), u = uRow[x], v = vRow[x];
            std::uint8_t r = Clip6(yy + Mul(v, 26149) - 14234);
            std::uint8_t g = Clip6(yy - Mul(u, 6419) - Mul(v, 13320) + 8708);
            std::uint8_t b = Clip6(yy + Mul(u, 33050) - 17685);
            std::uint8_t al = 255;
            if (a) {
                al = a[x];
                r = static_cast<std::uint8_t>(r * al / 255);
                g = static_cast<std::uint8_t>(g * al / 255);
                b = static_cast<std::uint8_t>(b * al / 255);
            }
            dst[4 * x + 0] = b;
            dst[4 * x + 1] = g;
            dst[4 * x + 2] = r;
            dst[4 * x + 3] = al;
        }
    }
}

}  // namespace vp8
