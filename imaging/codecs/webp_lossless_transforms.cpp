// The lossless transforms undone row by row: the predictor with its 14
// modes, the colour transform, subtract-green and colour indexing with its
// packed pixels.
#include <cstdlib>

#include "imaging/codecs/webp_lossless_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vp8l::detail {

namespace {

// Per-byte sum of two pixels, each byte on its own (mod 256).
inline std::uint32_t AddPixels(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t ag = (a & 0xFF00FF00u) + (b & 0xFF00FF00u);
    const std::uint32_t rb = (a & 0x00FF00FFu) + (b & 0x00FF00FFu);
    return (ag & 0xFF00FF00u) | (rb & 0x00FF00FFu);
}

// Per-byte (a + b) / 2, truncated.
inline std::uint32_t Average2(std::uint32_t a, std::uint32_t b) {
    return (((a ^ b) & 0xFEFEFEFEu) >> 1) + (a & b);
}

inline int Byte(std::uint32_t v, int shift) {
    return static_cast<int>((v >> shift) & 0xFF);
}

inline std::uint32_t Clamp255(int v) {
    return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline std::uint32_t Select(std::uint32_t l, std::uint32_t t, std::uint32_t tl) {
    int pl = 0, pt = 0;
    for (int s = 0; s < 32; s += 8) {
        pl += std::abs(Byte(t, s) - Byte(tl, s));
        pt += std::abs(Byte(l, s) - Byte(tl, s));
    }
    return pl < pt ? l : t;
}

inline std::uint32_t ClampAddSubtractFull(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    std::uint32_t v = 0;
    for (int s = 0; s < 32; s += 8) v |= Clamp255(Byte(a, s) + Byte(b, s) - Byte(c, s)) << s;
    return v;
}

inline std::uint32_t ClampAddSubtractHalf(std::uint32_t a, std::uint32_t b) {
    std::uint32_t v = 0;
    for (int s = 0; s < 32; s += 8) {
        const int x = Byte(a, s);
        v |= Clamp255(x + (x - Byte(b, s)) / 2) << s;
    }
    return v;
}

// One predictor mode over pixels [x0, x1) of a row that is not the first,
// x0 > 0. `up` is the row above (with its pixel at x1 readable: the row's
// own first pixel stands in for the one past the right edge).
template <int Mode>
void PredictRun(std::uint32_t* row, const std::uint32_t* up, std::uint32_t x0, std::uint32_t x1) {
    for (std::uint32_t x = x0; x < x1; ++x) {
        const std::uint32_t l = row[x - 1];
        std::uint32_t p;
        if constexpr (Mode == 0) p = 0xFF000000u;
        if constexpr (Mode == 1) p = l;
        if constexpr (Mode == 2) p = up[x];
        if constexpr (Mode == 3) p = up[x + 1];
        if constexpr (Mode == 4) p = up[x - 1];
        if constexpr (Mode == 5) p = Average2(Average2(l, up[x + 1]), up[x]);
        if constexpr (Mode == 6) p = Average2(l, up[x - 1]);
        if constexpr (Mode == 7) p = Average2(l, up[x]);
        if constexpr (Mode == 8) p = Average2(up[x - 1], up[x]);
        if constexpr (Mode == 9) p = Average2(up[x], up[x + 1]);
        if constexpr (Mode == 10) p = Average2(Average2(l, up[x - 1]), Average2(up[x], up[x + 1]));
        if constexpr (Mode == 11) p = Select(l, up[x], up[x - 1]);
        if constexpr (Mode == 12) p = ClampAddSubtractFull(l, up[x], up[x - 1]);
        if constexpr (Mode == 13) p = ClampAddSubtractHalf(Average2(l, up[x]), up[x - 1]);
        row[x] = AddPixels(row[x], p);
    }
}

using RunFn = void (*)(std::uint32_t*, const std::uint32_t*, std::uint32_t, std::uint32_t);
// Modes 14 and 15 are not defined; they predict as mode 0.
constexpr RunFn kRuns[16] = {
    PredictRun<0>,  PredictRun<1>,  PredictRun<2>, PredictRun<3>, PredictRun<4>,  PredictRun<5>,
    PredictRun<6>,  PredictRun<7>,  PredictRun<8>, PredictRun<9>, PredictRun<10>, PredictRun<11>,
    PredictRun<12>, PredictRun<13>, PredictRun<0>, PredictRun<0>,
};

#if defined(__SSE2__)
// The modes whose prediction waits on the pixel just decoded, with the four
// channels in one register: 16-bit lanes for the clamped sums, the byte
// sums of absolute differences for Select.
inline __m128i Load1(std::uint32_t v) {
    return _mm_cvtsi32_si128(static_cast<int>(v));
}
inline std::uint32_t Store1(__m128i v) {
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

void SelectRun(std::uint32_t* row, const std::uint32_t* up, std::uint32_t x0, std::uint32_t x1) {
    std::uint32_t l = row[x0 - 1];
    for (std::uint32_t x = x0; x < x1; ++x) {
        const __m128i tl = Load1(up[x - 1]);
        const int pl = _mm_cvtsi128_si32(_mm_sad_epu8(Load1(up[x]), tl));
        const int pt = _mm_cvtsi128_si32(_mm_sad_epu8(Load1(l), tl));
        l = AddPixels(row[x], pl < pt ? l : up[x]);
        row[x] = l;
    }
}

// The clamped modes in 16-bit lanes: `predict` makes the prediction from
// the left, top and top-left pixels widened, clamped by the pack.
template <class Predict>
void WideRun(std::uint32_t* row, const std::uint32_t* up, std::uint32_t x0, std::uint32_t x1,
             Predict predict) {
    const __m128i zero = _mm_setzero_si128();
    __m128i l = _mm_unpacklo_epi8(Load1(row[x0 - 1]), zero);
    for (std::uint32_t x = x0; x < x1; ++x) {
        const __m128i t = _mm_unpacklo_epi8(Load1(up[x]), zero);
        const __m128i tl = _mm_unpacklo_epi8(Load1(up[x - 1]), zero);
        const __m128i p = _mm_packus_epi16(predict(l, t, tl), zero);
        const __m128i v = _mm_add_epi8(Load1(row[x]), p);
        row[x] = Store1(v);
        l = _mm_unpacklo_epi8(v, zero);
    }
}

void FullRun(std::uint32_t* row, const std::uint32_t* up, std::uint32_t x0, std::uint32_t x1) {
    WideRun(row, up, x0, x1, [](__m128i l, __m128i t, __m128i tl) {
        return _mm_add_epi16(l, _mm_sub_epi16(t, tl));
    });
}

void HalfRun(std::uint32_t* row, const std::uint32_t* up, std::uint32_t x0, std::uint32_t x1) {
    WideRun(row, up, x0, x1, [](__m128i l, __m128i t, __m128i tl) {
        const __m128i a = _mm_srli_epi16(_mm_add_epi16(l, t), 1);
        const __m128i d = _mm_sub_epi16(a, tl);
        // d / 2 rounded toward zero, as the integer division of the format.
        return _mm_add_epi16(a, _mm_srai_epi16(_mm_sub_epi16(d, _mm_srai_epi16(d, 15)), 1));
    });
}

// The modes that read only the row above, four pixels a step; the
// truncated average is the rounded-up one less the odd bit.
inline __m128i Load4(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i Average2x4(__m128i a, __m128i b) {
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(a, b), odd);
}

template <int Mode>
void AboveRun(std::uint32_t* row, const std::uint32_t* up, std::uint32_t x0, std::uint32_t x1) {
    std::uint32_t x = x0;
    for (; x + 4 <= x1; x += 4) {
        __m128i p;
        if constexpr (Mode == 0) p = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        if constexpr (Mode == 2) p = Load4(up + x);
        if constexpr (Mode == 3) p = Load4(up + x + 1);
        if constexpr (Mode == 4) p = Load4(up + x - 1);
        if constexpr (Mode == 8) p = Average2x4(Load4(up + x - 1), Load4(up + x));
        if constexpr (Mode == 9) p = Average2x4(Load4(up + x), Load4(up + x + 1));
        __m128i* r = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(r, _mm_add_epi8(_mm_loadu_si128(r), p));
    }
    PredictRun<Mode>(row, up, x, x1);
}

// Mode 1 is a running sum along the row: four pixels summed among
// themselves in two shifted adds, then the pixel before them added to all.
void LeftRun(std::uint32_t* row, const std::uint32_t* up, std::uint32_t x0, std::uint32_t x1) {
    std::uint32_t x = x0;
    __m128i last = _mm_shuffle_epi32(Load1(row[x0 - 1]), 0);
    for (; x + 4 <= x1; x += 4) {
        __m128i* r = reinterpret_cast<__m128i*>(row + x);
        __m128i v = _mm_loadu_si128(r);
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi8(v, last);
        _mm_storeu_si128(r, v);
        last = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
    }
    PredictRun<1>(row, up, x, x1);
}

constexpr RunFn kFastRuns[16] = {
    AboveRun<0>,   LeftRun,       AboveRun<2>, AboveRun<3>, AboveRun<4>,    PredictRun<5>,
    PredictRun<6>, PredictRun<7>, AboveRun<8>, AboveRun<9>, PredictRun<10>, SelectRun,
    FullRun,       HalfRun,       AboveRun<0>, AboveRun<0>,
};

#else
constexpr const RunFn* kFastRuns = kRuns;
#endif

void UndoPredictor(Transform& t, std::uint32_t y, std::uint32_t* row, const RunFn* runs) {
    const std::uint32_t w = t.width;
    std::uint32_t* up = t.prev.data();
    if (y == 0) {
        row[0] = AddPixels(row[0], 0xFF000000u);
        for (std::uint32_t x = 1; x < w; ++x) row[x] = AddPixels(row[x], row[x - 1]);
    } else {
        row[0] = AddPixels(row[0], up[0]);
        // The pixel past the right edge of the row above is this row's first.
        up[w] = row[0];
        const std::uint32_t* modes = t.data.data() + (y >> t.bits) * t.blocksPerRow;
        const std::uint32_t block = 1u << t.bits;
        for (std::uint32_t bx = 0, x0 = 1; x0 < w; ++bx) {
            const std::uint32_t x1 = std::min(w, (bx + 1) * block);
            runs[(modes[bx] >> 8) & 15](row, up, x0, x1);
            x0 = x1;
        }
    }
    std::memcpy(up, row, w * sizeof(std::uint32_t));
}

inline int ColorDelta(std::int8_t t, std::int8_t c) {
    return (int{t} * int{c}) >> 5;
}

void UndoColor(const Transform& t, std::uint32_t y, std::uint32_t* row, std::uint32_t from) {
    const std::uint32_t* elems = t.data.data() + (y >> t.bits) * t.blocksPerRow;
    for (std::uint32_t x = from; x < t.width; ++x) {
        const std::uint32_t e = elems[x >> t.bits];
        const auto g2r = static_cast<std::int8_t>(e & 0xFF);
        const auto g2b = static_cast<std::int8_t>((e >> 8) & 0xFF);
        const auto r2b = static_cast<std::int8_t>((e >> 16) & 0xFF);
        const std::uint32_t argb = row[x];
        const auto g = static_cast<std::int8_t>((argb >> 8) & 0xFF);
        int r = static_cast<int>((argb >> 16) & 0xFF);
        int b = static_cast<int>(argb & 0xFF);
        r = (r + ColorDelta(g2r, g)) & 0xFF;
        b = (b + ColorDelta(g2b, g)) & 0xFF;
        b = (b + ColorDelta(r2b, static_cast<std::int8_t>(r))) & 0xFF;
        row[x] = (argb & 0xFF00FF00u) | (static_cast<std::uint32_t>(r) << 16) |
                 static_cast<std::uint32_t>(b);
    }
}

#if defined(__SSE2__)
// Four pixels a step: green times each coefficient in 16-bit lanes, as
// (green << 8) x (coefficient << 3) >> 16, which is (green x coefficient) >> 5;
// red's and blue's deltas in the two halves of each pixel.
std::uint32_t UndoColorFast(const Transform& t, std::uint32_t y, std::uint32_t* row) {
    const std::uint32_t* elems = t.data.data() + (y >> t.bits) * t.blocksPerRow;
    const __m128i greenMask = _mm_set1_epi32(0x0000FF00);
    const __m128i rbMask = _mm_set1_epi32(0x00FF00FF);
    const __m128i agMask = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const auto coef = [](std::uint32_t c) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(static_cast<std::int8_t>(c & 0xFF) * 8)));
    };
    // Blocks are at least four pixels wide, so each step of four lies in one.
    const std::uint32_t whole = t.width & ~3u;
    std::uint32_t x = 0;
    for (std::uint32_t b = 0; x < whole; ++b) {
        const std::uint32_t e = elems[b];
        const __m128i mulGreen = _mm_set1_epi32(static_cast<int>((coef(e) << 16) | coef(e >> 8)));
        const __m128i mulRed = _mm_set1_epi32(static_cast<int>(coef(e >> 16)));
        const std::uint32_t end = std::min(whole, (b + 1) << t.bits);
        for (; x < end; x += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(row + x);
            const __m128i v = _mm_loadu_si128(p);
            __m128i g = _mm_and_si128(v, greenMask);
            g = _mm_or_si128(g, _mm_slli_epi32(g, 16));
            const __m128i rb =
                _mm_and_si128(_mm_add_epi16(v, _mm_mulhi_epi16(g, mulGreen)), rbMask);
            const __m128i r = _mm_srli_epi32(rb, 8);
            const __m128i rb2 =
                _mm_and_si128(_mm_add_epi16(rb, _mm_mulhi_epi16(r, mulRed)), rbMask);
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(v, agMask), rb2));
        }
    }
    return x;
}

std::uint32_t UndoSubtractGreenFast(const Transform& t, std::uint32_t* row) {
    std::uint32_t x = 0;
    for (; x + 4 <= t.width; x += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(row + x);
        const __m128i v = _mm_loadu_si128(p);
        __m128i g = _mm_srli_epi16(v, 8);
        g = _mm_shufflelo_epi16(g, _MM_SHUFFLE(2, 2, 0, 0));
        g = _mm_shufflehi_epi16(g, _MM_SHUFFLE(2, 2, 0, 0));
        _mm_storeu_si128(p, _mm_add_epi8(v, g));
    }
    return x;
}
#endif

void UndoSubtractGreen(const Transform& t, std::uint32_t* row, std::uint32_t from) {
    for (std::uint32_t x = from; x < t.width; ++x) {
        const std::uint32_t argb = row[x];
        const std::uint32_t g = (argb >> 8) & 0xFF;
        const std::uint32_t rb = ((argb & 0x00FF00FFu) + (g | (g << 16))) & 0x00FF00FFu;
        row[x] = (argb & 0xFF00FF00u) | rb;
    }
}

// Packed indices expand to the right, so the row is rewritten from its end:
// each source pixel sits at or before the ones it becomes.
void UndoColorIndexing(const Transform& t, std::uint32_t* row) {
    const std::uint32_t* palette = t.data.data();
    if (t.bits == 0) {
        for (std::uint32_t x = 0; x < t.width; ++x) row[x] = palette[(row[x] >> 8) & 0xFF];
        return;
    }
    const unsigned bpp = 8u >> t.bits;
    const std::uint32_t perByteMask = (1u << t.bits) - 1;
    const std::uint32_t indexMask = (1u << bpp) - 1;
    for (std::uint32_t x = t.width; x-- > 0;) {
        const std::uint32_t packed = (row[x >> t.bits] >> 8) & 0xFF;
        row[x] = palette[(packed >> ((x & perByteMask) * bpp)) & indexMask];
    }
}

// The same a packed pixel at a time: its indices unpacked by constant
// shifts into the pixels it stands for, from the row's end. The last packed
// pixel, which may stand for fewer, goes first with its own bound.
template <unsigned Bits>
void UnpackIndices(const std::uint32_t* palette, std::uint32_t width, std::uint32_t* row) {
    constexpr unsigned kPer = 1u << Bits;
    constexpr unsigned kBpp = 8u >> Bits;
    constexpr std::uint32_t kMask = (1u << kBpp) - 1;
    std::uint32_t packed = width >> Bits;
    if (const std::uint32_t rest = width % kPer; rest != 0) {
        const std::uint32_t g = (row[packed] >> 8) & 0xFF;
        for (std::uint32_t k = rest; k-- > 0;) {
            row[packed * kPer + k] = palette[(g >> (k * kBpp)) & kMask];
        }
    }
    for (std::uint32_t p = packed; p-- > 0;) {
        const std::uint32_t g = (row[p] >> 8) & 0xFF;
        std::uint32_t* out = row + std::size_t{p} * kPer;
        for (unsigned k = kPer; k-- > 0;) out[k] = palette[(g >> (k * kBpp)) & kMask];
    }
}

void UndoColorIndexingFast(const Transform& t, std::uint32_t* row) {
    switch (t.bits) {
        case 1:
            UnpackIndices<1>(t.data.data(), t.width, row);
            break;
        case 2:
            UnpackIndices<2>(t.data.data(), t.width, row);
            break;
        case 3:
            UnpackIndices<3>(t.data.data(), t.width, row);
            break;
        default:
            UndoColorIndexing(t, row);
            break;
    }
}

}  // namespace

void InverseTransformsRow(std::vector<Transform>& transforms, std::uint32_t y, std::uint32_t* row,
                          bool plain) {
    for (std::size_t i = transforms.size(); i-- > 0;) {
        Transform& t = transforms[i];
        std::uint32_t done = 0;
        switch (t.type) {
            case TransformType::Predictor:
                UndoPredictor(t, y, row, plain ? kRuns : kFastRuns);
                break;
            case TransformType::Color:
#if defined(__SSE2__)
                if (!plain) done = UndoColorFast(t, y, row);
#endif
                UndoColor(t, y, row, done);
                break;
            case TransformType::SubtractGreen:
#if defined(__SSE2__)
                if (!plain) done = UndoSubtractGreenFast(t, row);
#endif
                UndoSubtractGreen(t, row, done);
                break;
            case TransformType::ColorIndexing:
                if (plain) {
                    UndoColorIndexing(t, row);
                } else {
                    UndoColorIndexingFast(t, row);
                }
                break;
        }
    }
}

}  // namespace vp8l::detail
