// The decoded planes to the engine's pixels: chroma upsampled smoothly (each
// output pixel weighs its four nearest chroma samples 9:3:3:1), BT.601 with
// VP8's video range (Y 16..235), then premultiplied by the alpha plane. The
// SSE2 path computes exactly what the plain one does, 16 pixels at a time.
#include <algorithm>

#include "imaging/codecs/webp_vp8_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vp8 {
namespace {

// BT.601 in 14-bit fixed point: Y x 1.164, V x 1.596 (red), U x 0.391 and
// V x 0.813 (green), U x 2.018 (blue). Each product drops 8 bits, the sum
// another 6; the offsets fold in -16 and -128 and the rounding.
constexpr int kY = 19077, kVr = 26149, kUg = 6419, kVg = 13320, kUb = 33050;
constexpr int kRo = 14234, kGo = 8708, kBo = 17685;

inline int Mul(int v, int k) {
    return (v * k) >> 8;
}
inline std::uint8_t Clip6(int v) {
    return static_cast<std::uint8_t>((v & ~16383) == 0 ? v >> 6 : v < 0 ? 0 : 255);
}

// The two chroma rows nearest an output row, weighed 3:1, with the first and
// last sample repeated outside: v[-1] .. v[cw].
void VerticalRow(const std::uint8_t* near, const std::uint8_t* far, int cw, std::int16_t* v) {
    for (int j = 0; j < cw; ++j) v[j] = static_cast<std::int16_t>(3 * near[j] + far[j]);
    v[-1] = v[0];
    v[cw] = v[cw - 1];
}

void PlainRow(const std::uint8_t* y, const std::int16_t* u, const std::int16_t* v, int width,
              const std::uint8_t* a, std::uint8_t* dst) {
    for (int x = 0; x < width; ++x) {
        const int m = x >> 1, side = (x & 1) ? m + 1 : m - 1;
        const int uu = (3 * u[m] + u[side] + 8) >> 4;
        const int vv = (3 * v[m] + v[side] + 8) >> 4;
        const int yy = Mul(y[x], kY);
        std::uint8_t r = Clip6(yy + Mul(vv, kVr) - kRo);
        std::uint8_t g = Clip6(yy - Mul(uu, kUg) - Mul(vv, kVg) + kGo);
        std::uint8_t b = Clip6(yy + Mul(uu, kUb) - kBo);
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

#if defined(__SSE2__)
// 8 upsampled chroma values for output pixels 2j .. 2j + 7 (j = 4 x n).
inline __m128i Upsample8(const std::int16_t* c) {
    const __m128i cur = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
    const __m128i prev = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c - 1));
    const __m128i next = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 1));
    const __m128i three = _mm_add_epi16(_mm_add_epi16(cur, cur), cur);
    const __m128i eight = _mm_set1_epi16(8);
    const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, prev), eight), 4);
    const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, next), eight), 4);
    return _mm_unpacklo_epi16(even, odd);
}

// (x << 8) x k >> 16 is x x k >> 8 exactly, in unsigned 16-bit lanes.
inline __m128i MulHi(__m128i x8, int k) {
    return _mm_mulhi_epu16(x8, _mm_set1_epi16(static_cast<short>(k)));
}

// 8 pixels: BGRA bytes of y (8 bytes), u and v (8 words each).
inline void Convert8(const std::uint8_t* y, __m128i u, __m128i v, const std::uint8_t* a,
                     std::uint8_t* dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i y8 =
        _mm_unpacklo_epi8(zero, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)));
    const __m128i u8 = _mm_slli_epi16(u, 8), v8 = _mm_slli_epi16(v, 8);
    const __m128i yy = MulHi(y8, kY);
    // The partial sums stay within 16 bits but for blue's top, where the
    // saturation lands above 255 all the same.
    const __m128i r = _mm_adds_epi16(_mm_subs_epi16(yy, _mm_set1_epi16(kRo)), MulHi(v8, kVr));
    const __m128i g = _mm_subs_epi16(
        _mm_subs_epi16(_mm_adds_epi16(yy, _mm_set1_epi16(kGo)), MulHi(u8, kUg)), MulHi(v8, kVg));
    const __m128i b = _mm_adds_epi16(_mm_subs_epi16(yy, _mm_set1_epi16(kBo)), MulHi(u8, kUb));
    __m128i r16 = _mm_srai_epi16(r, 6), g16 = _mm_srai_epi16(g, 6), b16 = _mm_srai_epi16(b, 6);
    __m128i a16;
    if (a) {
        a16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero);
        // Clamp first, then c x a / 255 exactly as (c x a x 0x8081) >> 23.
        const __m128i max = _mm_set1_epi16(255);
        auto premul = [&](__m128i c) {
            c = _mm_min_epi16(_mm_max_epi16(c, zero), max);
            const __m128i p = _mm_mullo_epi16(c, a16);
            return _mm_srli_epi16(_mm_mulhi_epu16(p, _mm_set1_epi16(static_cast<short>(0x8081))),
                                  7);
        };
        r16 = premul(r16);
        g16 = premul(g16);
        b16 = premul(b16);
    } else {
        a16 = _mm_set1_epi16(255);
    }
    const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b16, b16), _mm_packus_epi16(g16, g16));
    const __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r16, r16), _mm_packus_epi16(a16, a16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bg, ra));
}

void Sse2Row(const std::uint8_t* y, const std::int16_t* u, const std::int16_t* v, int width,
             const std::uint8_t* a, std::uint8_t* dst) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        Convert8(y + x, Upsample8(u + x / 2), Upsample8(v + x / 2), a ? a + x : nullptr,
                 dst + 4 * x);
    }
    if (x < width)
        PlainRow(y + x, u + x / 2, v + x / 2, width - x, a ? a + x : nullptr, dst + 4 * x);
}
#endif

}  // namespace

std::size_t ConvertScratchSize(std::uint32_t width) {
    return 2 * (static_cast<std::size_t>(width + 1) / 2 + 16);
}

void ConvertRows(const Frame& f, codec::PixelSpan out, std::span<const std::uint8_t> alpha,
                 std::int16_t* scratch, int from, int to) {
    const int width = static_cast<int>(f.width), height = static_cast<int>(f.height);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    // Room for the repeated edge samples and for whole 8-sample loads.
    std::int16_t* uRow = scratch;
    std::int16_t* vRow = scratch + cw + 16;
    auto row = PlainRow;
#if defined(__SSE2__)
    if (!PlainPathOnly()) row = Sse2Row;
#endif
    (void)height;
    for (int y = from; y < to; ++y) {
        const int k = y >> 1;
        const int farRow = (y & 1) ? std::min(k + 1, ch - 1) : std::max(k - 1, 0);
        VerticalRow(f.u + k * f.uvStride, f.u + farRow * f.uvStride, cw, uRow + 1);
        VerticalRow(f.v + k * f.uvStride, f.v + farRow * f.uvStride, cw, vRow + 1);
        const std::uint8_t* a =
            alpha.empty() ? nullptr : alpha.data() + static_cast<std::size_t>(y) * width;
        row(f.y + y * f.yStride, uRow + 1, vRow + 1, width, a,
            out.Row(static_cast<std::uint32_t>(y)));
    }
}

}  // namespace vp8
