// Colour effects over premultiplied pixels. Each effect has a scalar rule
// (used for the last pixels of a run, and as the reference) and SIMD loops
// that give the same bytes: grayscale sums the exact integer form of its
// weighted sum, lightening and tinting use single-precision steps whose
// results are exact over every possible input (see the notes at each).
#include "imaging/pixels/color_effects.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/pixels/cpu_features.h"

namespace color_effects {

namespace {

// Pixels are handled as 32-bit words with blue in the lowest byte and alpha in the highest.
// Grayscale, lightening and tinting first turn their parameters into constants, then run a SIMD
// loop picked from the processor level. Each loop works on whole groups and returns how many
// pixels it did; the scalar rule finishes from that index, so both must agree byte for byte. These
// three leave pixels of alpha 0 untouched, whatever their colour bytes hold. Inverting and the two
// colour-key replacements are plain scalar loops without that split.
constexpr std::uint32_t kAlphaMask = 0xFF000000u;

// Goes through memcpy, so the address needs no 4-byte alignment and no aliasing rule is broken.
inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Two 16-bit words as one 32-bit lane, `low` first in memory.
inline std::int32_t Words(std::int16_t low, std::int16_t high) {
    // The casts to unsigned 16 bits stop a negative `low` from sign-extending over `high`.
    // Words(3, 1) gives 0x00010003.
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(low) |
                                     static_cast<std::uint32_t>(static_cast<std::uint16_t>(high))
                                         << 16);
}

// ---- grayscale ----

// Every weight of the grayscale table is at least 1/16, so as a float it is
// an exact multiple of 2^-27: the weighted sum of three bytes is an exact
// integer N over 2^27, below 2^35. The SIMD loops split each weight into 12
// high and 15 low bits so that 16-bit multiplies form N = 2^15 x hi + lo.
struct GrayCoefficients {
    bool exact = false;                      // false: weights of another kind, scalar loop only
    std::int16_t high[3] = {}, low[3] = {};  // blue, green, red
};

// Returns with `exact` still false as soon as one weight does not fit the integer form, which
// sends the whole run through GrayPixel.
GrayCoefficients CoefficientsOf(GrayWeights w) {
    GrayCoefficients k;
    const float weights[3] = {w.blue, w.green, w.red};
    std::int64_t sum = 0;
    for (int c = 0; c < 3; ++c) {
        const double n = std::ldexp(static_cast<double>(weights[c]), 27);
        // Written as a negated range so that NaN fails as well. A weight of 1.0 gives exactly 2^27
        // and is turned down too, since its high part would need a 13th bit.
        if (!(n >= 0 && n < 134217728.0) || n != std::floor(n)) return k;
        const auto i = static_cast<std::int64_t>(n);
        // Both parts stay non-negative as signed words (at most 4095 and 32767), as the signed
        // multiply-add needs. For example, i = 100000 splits into 3 and 1696, and 3 x 32768 + 1696
        // is 100000 again.
        k.high[c] = static_cast<std::int16_t>(i >> 15);
        k.low[c] = static_cast<std::int16_t>(i & 0x7FFF);
        sum += i;
    }
    // The grey of a white pixel must still round to a byte: 255 x N < 255.5 x 2^27.
    k.exact = sum * 255 * 2 < (std::int64_t{511} << 27);
    return k;
}

// Weights of 0.25, 0.5 and 0.25 on blue 40, green 80 and red 120 give 10 + 40 + 30 = 80. lrint
// rounds halves to even in the default mode, which RoundGray reproduces in integers; the clamp
// matters for weights that CoefficientsOf turned down.
inline std::uint32_t GrayPixel(std::uint32_t v, GrayWeights w) {
    if ((v & kAlphaMask) == 0) return v;
    const double l = double{w.blue} * (v & 255) + double{w.green} * ((v >> 8) & 255) +
                     double{w.red} * ((v >> 16) & 255);
    const auto g = static_cast<std::uint32_t>(std::clamp<long>(std::lrint(l), 0, 255));
    // The multiplication copies the grey byte into blue, green and red; as g is at most 255,
    // nothing carries from one byte into the next.
    return (v & kAlphaMask) | g * 0x010101u;
}

// Sums the neighbouring 32-bit lanes of two vectors: (a0 + a1, a2 + a3,
// b0 + b1, b2 + b3), in the order of the pixels they came from.
inline __m128i PairSums(__m128i a, __m128i b) {
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    // After the multiply-add each pixel holds blue + green in its even lane and red in its odd
    // lane. The first shuffle gathers the even lanes, the second the odd ones; the casts to float
    // only relabel the bits.
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// N / 2^27 rounded half to even, with N = 2^15 x hi + lo: with M = hi +
// lo >> 15 the result is (M + 0x7FF + carry) >> 12, where the carry is 1
// unless the 15 low bits are 0 and the result so far is even.
inline __m128i RoundGray(__m128i hi, __m128i lo) {
    // lo can exceed 15 bits, so its upper part is moved into M before the rounding looks at the
    // remainder.
    const __m128i m = _mm_add_epi32(hi, _mm_srli_epi32(lo, 15));
    const __m128i low = _mm_and_si128(lo, _mm_set1_epi32(0x7FFF));
    const __m128i odd = _mm_and_si128(_mm_srli_epi32(m, 12), _mm_set1_epi32(1));
    // The compare gives -1 where it holds, so adding it turns 0x800 into 0x7FF. With M = 0x2800
    // and no low bits the result is 2; with M = 0x3800 it is 4, both ties going to even. One low
    // bit set in the first case makes it 3.
    const __m128i noCarry = _mm_cmpeq_epi32(_mm_or_si128(low, odd), _mm_setzero_si128());
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(m, _mm_set1_epi32(0x800)), noCarry), 12);
}

// Works in place on groups of four and returns a multiple of 4; a count below 4 returns 0 and
// leaves all pixels to the caller's scalar loop.
std::size_t GraySse2(std::uint8_t* p, std::size_t count, const GrayCoefficients& k) {
    // The weights follow the byte order in memory, and the 0 in fourth place keeps alpha out of
    // the sum.
    const __m128i hiK =
        _mm_setr_epi16(k.high[0], k.high[1], k.high[2], 0, k.high[0], k.high[1], k.high[2], 0);
    const __m128i loK =
        _mm_setr_epi16(k.low[0], k.low[1], k.low[2], 0, k.low[0], k.low[1], k.low[2], 0);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlphaMask));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Interleaving with zero widens the bytes to 16-bit words: pixels 0 and 1 in a, 2 and 3 in
        // b.
        const __m128i a = _mm_unpacklo_epi8(v, zero), b = _mm_unpackhi_epi8(v, zero);
        const __m128i hi = PairSums(_mm_madd_epi16(a, hiK), _mm_madd_epi16(b, hiK));
        const __m128i lo = PairSums(_mm_madd_epi16(a, loK), _mm_madd_epi16(b, loK));
        __m128i g = RoundGray(hi, lo);
        g = _mm_or_si128(g, _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(g, 16)));
        const __m128i av = _mm_and_si128(v, alpha);
        // An all-ones lane marks a pixel of alpha 0. The and/andnot pair below then picks the
        // original pixel there, since SSE2 has no blend instruction.
        const __m128i clear = _mm_cmpeq_epi32(av, zero);
        const __m128i out = _mm_or_si128(g, av);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_or_si128(_mm_and_si128(clear, v), _mm_andnot_si128(clear, out)));
    }
    return i;
}

// The shuffle stays inside each 128-bit half. The byte unpack that feeds it does the same, so the
// two cancel out and the sums end up in pixel order without a permute across halves.
__attribute__((target("avx2"))) inline __m256i PairSums256(__m256i a, __m256i b) {
    const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
    return _mm256_add_epi32(
        _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
        _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// The same arithmetic as GraySse2 on eight pixels at a time, with RoundGray's steps written out at
// 256 bits. A change to the rounding in one has to be made in the others, or the grey would depend
// on the processor.
__attribute__((target("avx2"))) std::size_t GrayAvx2(std::uint8_t* p, std::size_t count,
                                                     const GrayCoefficients& k) {
    const __m256i hiK =
        _mm256_setr_epi16(k.high[0], k.high[1], k.high[2], 0, k.high[0], k.high[1], k.high[2], 0,
                          k.high[0], k.high[1], k.high[2], 0, k.high[0], k.high[1], k.high[2], 0);
    const __m256i loK =
        _mm256_setr_epi16(k.low[0], k.low[1], k.low[2], 0, k.low[0], k.low[1], k.low[2], 0,
                          k.low[0], k.low[1], k.low[2], 0, k.low[0], k.low[1], k.low[2], 0);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlphaMask));
    const __m256i zero = _mm256_setzero_si256();
    // Repeats the low byte of each lane three times. An index with its top bit set (-128) writes
    // 0, which leaves the alpha byte free for the OR with `av`.
    const __m256i spread =
        _mm256_setr_epi8(0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128, 0, 0, 0,
                         -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // Within each 128-bit half: a holds pixels 0 and 1, b pixels 2 and 3.
        const __m256i a = _mm256_unpacklo_epi8(v, zero), b = _mm256_unpackhi_epi8(v, zero);
        const __m256i hi = PairSums256(_mm256_madd_epi16(a, hiK), _mm256_madd_epi16(b, hiK));
        const __m256i lo = PairSums256(_mm256_madd_epi16(a, loK), _mm256_madd_epi16(b, loK));
        const __m256i m = _mm256_add_epi32(hi, _mm256_srli_epi32(lo, 15));
        const __m256i low = _mm256_and_si256(lo, _mm256_set1_epi32(0x7FFF));
        const __m256i odd = _mm256_and_si256(_mm256_srli_epi32(m, 12), _mm256_set1_epi32(1));
        const __m256i noCarry = _mm256_cmpeq_epi32(_mm256_or_si256(low, odd), zero);
        // As in RoundGray, `noCarry` is -1 or 0 and is added, not subtracted.
        const __m256i g = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(m, _mm256_set1_epi32(0x800)), noCarry), 12);
        const __m256i av = _mm256_and_si256(v, alpha);
        const __m256i out = _mm256_or_si256(_mm256_shuffle_epi8(g, spread), av);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                            _mm256_blendv_epi8(out, v, _mm256_cmpeq_epi32(av, zero)));
    }
    return i;
}

// GCC 12's plain forms of these start from an "undefined" register and warn
// about it; the zero-masked forms with every lane kept are the same
// instructions.
template <unsigned N>
__attribute__((target("avx512f,avx512bw"))) inline __m512i ShiftRight512(__m512i a) {
    return _mm512_maskz_srli_epi32(0xFFFF, a, N);
}
__attribute__((target("avx512f,avx512bw"))) inline __m512 ToFloat512(__m512i a) {
    return _mm512_maskz_cvtepi32_ps(0xFFFF, a);
}
__attribute__((target("avx512f,avx512bw"))) inline __m512i Truncate512(__m512 a) {
    return _mm512_maskz_cvttps_epi32(0xFFFF, a);
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i PairSums512(__m512i a, __m512i b) {
    const __m512 fa = _mm512_castsi512_ps(a), fb = _mm512_castsi512_ps(b);
    return _mm512_add_epi32(
        _mm512_castps_si512(_mm512_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
        _mm512_castps_si512(_mm512_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

__attribute__((target("avx512f,avx512bw"))) std::size_t GrayAvx512(std::uint8_t* p,
                                                                   std::size_t count,
                                                                   const GrayCoefficients& k) {
    // set4 takes its arguments from the highest lane down, so the blue and green pair comes last.
    // k.high[2] passed alone leaves 0 in the upper word, the alpha weight, because it is never
    // negative.
    const __m512i hiK = _mm512_set4_epi32(k.high[2], Words(k.high[0], k.high[1]), k.high[2],
                                          Words(k.high[0], k.high[1]));
    const __m512i loK =
        _mm512_set4_epi32(k.low[2], Words(k.low[0], k.low[1]), k.low[2], Words(k.low[0], k.low[1]));
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(kAlphaMask));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    // The byte pattern of the AVX2 `spread` as 32-bit values, again highest lane first: 0x80000000
    // serves pixel 0 of each 128-bit part.
    const __m512i spread =
        _mm512_set4_epi32(static_cast<int>(0x800C0C0Cu), static_cast<int>(0x80080808u),
                          static_cast<int>(0x80040404u), static_cast<int>(0x80000000u));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, p += 64) {
        const __m512i v = _mm512_loadu_si512(p);
        const __m512i a = _mm512_unpacklo_epi8(v, zero), b = _mm512_unpackhi_epi8(v, zero);
        const __m512i hi = PairSums512(_mm512_madd_epi16(a, hiK), _mm512_madd_epi16(b, hiK));
        const __m512i lo = PairSums512(_mm512_madd_epi16(a, loK), _mm512_madd_epi16(b, loK));
        const __m512i m = _mm512_add_epi32(hi, ShiftRight512<15>(lo));
        const __m512i low = _mm512_and_si512(lo, _mm512_set1_epi32(0x7FFF));
        const __m512i odd = _mm512_and_si512(ShiftRight512<12>(m), one);
        const __mmask16 noCarry = _mm512_cmpeq_epi32_mask(_mm512_or_si512(low, odd), zero);
        __m512i g = _mm512_add_epi32(m, _mm512_set1_epi32(0x800));
        // The compare yields a bit mask here, not lanes of -1, so the 1 is subtracted only in the
        // masked lanes. The sum is the same as in RoundGray.
        g = ShiftRight512<12>(_mm512_mask_sub_epi32(g, noCarry, g, one));
        const __m512i av = _mm512_and_si512(v, alpha);
        const __m512i out = _mm512_or_si512(_mm512_shuffle_epi8(g, spread), av);
        _mm512_storeu_si512(p, _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(av, zero), out, v));
    }
    return i;
}

// ---- lightening and darkening ----

// M = Round(A x P) comes from the single-precision product, rounded half to
// even by the conversion (the processor's default rounding). M \ 255 then
// truncates toward zero; for |M| <= 255 x 255, (M +- 0.5) x (1 / 255) in
// single precision truncates to exactly that, so no division is needed.
inline std::int32_t LightDelta(std::uint32_t a, float p) {
    // With p = 127.5 (50 percent), A = 200 gives 25500 and a delta of 100. A = 255 gives 32512.5,
    // which rounds to the even 32512, and the integer division leaves 127.
    return static_cast<std::int32_t>(std::lrint(static_cast<float>(a) * p)) / 255;
}

// One delta, scaled by the pixel's alpha, is added to all three colours, and alpha itself is kept.
inline std::uint32_t LightPixel(std::uint32_t v, float p, bool lighten) {
    const std::uint32_t a = v >> 24;
    if (a == 0) return v;
    const std::int32_t d = LightDelta(a, p);
    std::uint32_t out = v & kAlphaMask;
    for (int shift = 0; shift < 24; shift += 8) {
        std::int32_t c = static_cast<std::int32_t>((v >> shift) & 255) + d;
        // Colours must stay within 0 to A to remain premultiplied. With A = 200 and a delta of
        // 100, a colour of 150 would reach 250 and is held at 200; with a delta of -100, a colour
        // of 60 stops at 0.
        c = lighten ? std::min(c, static_cast<std::int32_t>(a)) : std::max(c, 0);
        out |= static_cast<std::uint32_t>(c) << shift;
    }
    return out;
}

// Each group is loaded before it is stored and both pointers advance together, so `s` and `d` may
// be the same buffer.
std::size_t LightenSse2(const std::uint8_t* s, std::uint8_t* d, std::size_t count, float p) {
    const bool lighten = p > 0;
    const __m128 pv = _mm_set1_ps(p);
    // Takes the sign of M, pushing the quotient away from the whole number it must not fall short
    // of. M = 25500 becomes 25500.5 / 255, just over 100, and M = 25499 stays just under it and
    // truncates to 99.
    const __m128 half = _mm_set1_ps(lighten ? 0.5f : -0.5f);
    const __m128 inv255 = _mm_set1_ps(1.0f / 255);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlphaMask));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, s += 16, d += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i a = _mm_srli_epi32(v, 24);
        const __m128i m = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(a), pv));
        __m128i delta = _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(m), half), inv255));
        // Darkening deltas are zero or negative. They are made positive before being copied into
        // the three bytes, as the sign bits of a negative lane would spill over its neighbours.
        if (!lighten) delta = _mm_sub_epi32(zero, delta);
        delta =
            _mm_or_si128(delta, _mm_or_si128(_mm_slli_epi32(delta, 8), _mm_slli_epi32(delta, 16)));
        __m128i out;
        if (lighten) {
            // The limit: A in each colour byte, 255 in the alpha byte, and
            // no limit for transparent pixels (their delta is 0).
            __m128i limit =
                _mm_or_si128(a, _mm_or_si128(_mm_slli_epi32(a, 8), _mm_slli_epi32(a, 16)));
            limit = _mm_or_si128(_mm_or_si128(limit, alpha), _mm_cmpeq_epi32(a, zero));
            // The addition saturates at 255 before the limit is applied, which loses nothing
            // because A is never above 255.
            out = _mm_min_epu8(_mm_adds_epu8(v, delta), limit);
        } else {
            // Saturating subtraction stops at 0, the same as std::max(c, 0) in LightPixel. The
            // delta's top byte is 0, so alpha passes through.
            out = _mm_subs_epu8(v, delta);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }
    return i;
}

// LightenSse2 at eight pixels, with byte shuffles in place of the shift-and-OR copies.
__attribute__((target("avx2"))) std::size_t LightenAvx2(const std::uint8_t* s, std::uint8_t* d,
                                                        std::size_t count, float p) {
    const bool lighten = p > 0;
    const __m256 pv = _mm256_set1_ps(p);
    const __m256 half = _mm256_set1_ps(lighten ? 0.5f : -0.5f);
    const __m256 inv255 = _mm256_set1_ps(1.0f / 255);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i spread =
        _mm256_setr_epi8(0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128, 0, 0, 0,
                         -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128);
    // Also puts A in the alpha byte's own limit. Alpha gets a delta of 0 and min(A, A) is A, so
    // the separate 255 of the SSE2 limit isn't needed.
    const __m256i spreadAlpha =
        _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7,
                         7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, s += 32, d += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i a = _mm256_srli_epi32(v, 24);
        const __m256i m = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(a), pv));
        __m256i delta =
            _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(m), half), inv255));
        __m256i out;
        if (lighten) {
            delta = _mm256_shuffle_epi8(delta, spread);
            // Where alpha is 0 the compare gives all ones, so stray colour bytes under it aren't
            // cut to 0.
            const __m256i limit =
                _mm256_or_si256(_mm256_shuffle_epi8(v, spreadAlpha), _mm256_cmpeq_epi32(a, zero));
            out = _mm256_min_epu8(_mm256_adds_epu8(v, delta), limit);
        } else {
            delta = _mm256_shuffle_epi8(_mm256_sub_epi32(zero, delta), spread);
            out = _mm256_subs_epu8(v, delta);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
    }
    return i;
}

// ---- tinting ----

// Per channel x = A x U + c x V with U = opacity x K and V = 255 x
// (100 - opacity), formed by one 16-bit multiply-add of the pair (c, A); the
// alpha lane takes the pair (A, A) with V = 0, U = 25500 and so stays A. x
// stays below 2^24 (exact in single precision) and below 13,081,499, up to
// which x x (1 / 25500) in single precision truncates to x \ 25500.
struct Tint {
    // Indexed blue, green, red, alpha to match the bytes of a pixel. The largest entry is 25500,
    // which fits a signed word.
    std::int16_t u[4];
    std::int16_t v[4];
};

Tint TintOf(std::int32_t color, std::int32_t opacity) {
    // `color` holds red in its low byte, the reverse of a pixel, so the bytes are taken from the
    // top down: 0xFF8000 means blue 255, green 128, red 0.
    const std::int32_t k[3] = {(color >> 16) & 255, (color >> 8) & 255, color & 255};
    const auto v = static_cast<std::int16_t>(255 * (100 - opacity));
    Tint t{};
    for (int c = 0; c < 3; ++c) {
        t.u[c] = static_cast<std::int16_t>(opacity * k[c]);
        t.v[c] = v;
    }
    // A x 25500 / 25500 gives A back. Just the SIMD loops read this fourth entry; TintPixel copies
    // alpha by mask.
    t.u[3] = 25500;
    t.v[3] = 0;
    return t;
}

constexpr float kInv25500 = 1.0f / 25500;

// At opacity 50 with K = 200, an opaque pixel's channel of 100 gives 255 x 10000 + 100 x 12750 =
// 3825000, and divided by 25500 that is 150, halfway between. K is weighted by alpha, so a
// premultiplied pixel stays premultiplied.
inline std::uint32_t TintPixel(std::uint32_t px, const Tint& t) {
    const std::uint32_t a = px >> 24;
    if (a == 0) return px;
    std::uint32_t out = px & kAlphaMask;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t ch = (px >> (8 * c)) & 255;
        const std::uint32_t x =
            a * static_cast<std::uint32_t>(t.u[c]) + ch * static_cast<std::uint32_t>(t.v[c]);
        out |= (x / 25500) << (8 * c);
    }
    return out;
}

// The conversion truncates, as the integer division in TintPixel does. The largest x, 255 x 25500
// = 6502500, is well inside the exact range.
inline __m128i TintDivide(__m128i x, __m128 inv) {
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(x), inv));
}

std::size_t TintSse2(std::uint8_t* p, std::size_t count, const Tint& t) {
    // V sits in the low word and U in the high one, matching the (c, A) pairs that the unpack of
    // colour and alpha words produces below. Swapping either side alone would weight the wrong
    // values.
    const __m128i k = _mm_setr_epi32(Words(t.v[0], t.u[0]), Words(t.v[1], t.u[1]),
                                     Words(t.v[2], t.u[2]), Words(t.v[3], t.u[3]));
    const __m128 inv = _mm_set1_ps(kInv25500);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlphaMask));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, p += 16) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        // Each pixel's alpha word in all four of its words.
        const __m128i loA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
        const __m128i hiA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
        // Each q holds one pixel, one 32-bit lane per channel, so a group of four needs four
        // divisions.
        const __m128i q0 = TintDivide(_mm_madd_epi16(_mm_unpacklo_epi16(lo, loA), k), inv);
        const __m128i q1 = TintDivide(_mm_madd_epi16(_mm_unpackhi_epi16(lo, loA), k), inv);
        const __m128i q2 = TintDivide(_mm_madd_epi16(_mm_unpacklo_epi16(hi, hiA), k), inv);
        const __m128i q3 = TintDivide(_mm_madd_epi16(_mm_unpackhi_epi16(hi, hiA), k), inv);
        // The quotients lie between 0 and 255, so neither pack saturates; they only narrow the
        // lanes and join the pixels in order.
        const __m128i out = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
        // Without this a pixel of alpha 0 with leftover colour bytes would have them scaled by V,
        // while TintPixel returns it unchanged.
        const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(px, alpha), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_or_si128(_mm_and_si128(clear, px), _mm_andnot_si128(clear, out)));
    }
    return i;
}

__attribute__((target("avx2"))) inline __m256i TintDivide256(__m256i x, __m256 inv) {
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(x), inv));
}

// TintSse2 on eight pixels; k is repeated because the multiply-add in either half needs all four
// channel pairs.
__attribute__((target("avx2"))) std::size_t TintAvx2(std::uint8_t* p, std::size_t count,
                                                     const Tint& t) {
    const __m256i k = _mm256_setr_epi32(
        Words(t.v[0], t.u[0]), Words(t.v[1], t.u[1]), Words(t.v[2], t.u[2]), Words(t.v[3], t.u[3]),
        Words(t.v[0], t.u[0]), Words(t.v[1], t.u[1]), Words(t.v[2], t.u[2]), Words(t.v[3], t.u[3]));
    const __m256 inv = _mm256_set1_ps(kInv25500);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlphaMask));
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, p += 32) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // Within each 128-bit half, as in the SSE2 loop; the packs put the
        // pixels back in order.
        const __m256i lo = _mm256_unpacklo_epi8(px, zero), hi = _mm256_unpackhi_epi8(px, zero);
        const __m256i loA = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF);
        const __m256i hiA = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF);
        const __m256i q0 = TintDivide256(_mm256_madd_epi16(_mm256_unpacklo_epi16(lo, loA), k), inv);
        const __m256i q1 = TintDivide256(_mm256_madd_epi16(_mm256_unpackhi_epi16(lo, loA), k), inv);
        const __m256i q2 = TintDivide256(_mm256_madd_epi16(_mm256_unpacklo_epi16(hi, hiA), k), inv);
        const __m256i q3 = TintDivide256(_mm256_madd_epi16(_mm256_unpackhi_epi16(hi, hiA), k), inv);
        const __m256i out =
            _mm256_packus_epi16(_mm256_packs_epi32(q0, q1), _mm256_packs_epi32(q2, q3));
        const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(px, alpha), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(out, px, clear));
    }
    return i;
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i TintDivide512(__m512i x, __m512 inv) {
    return Truncate512(_mm512_mul_ps(ToFloat512(x), inv));
}

__attribute__((target("avx512f,avx512bw"))) std::size_t TintAvx512(std::uint8_t* p,
                                                                   std::size_t count,
                                                                   const Tint& t) {
    // Arguments run from the highest lane down, hence alpha first and blue last, the reverse of
    // the setr calls in the narrower loops.
    const __m512i k = _mm512_set4_epi32(Words(t.v[3], t.u[3]), Words(t.v[2], t.u[2]),
                                        Words(t.v[1], t.u[1]), Words(t.v[0], t.u[0]));
    const __m512 inv = _mm512_set1_ps(kInv25500);
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(kAlphaMask));
    const __m512i zero = _mm512_setzero_si512();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, p += 64) {
        const __m512i px = _mm512_loadu_si512(p);
        const __m512i lo = _mm512_unpacklo_epi8(px, zero), hi = _mm512_unpackhi_epi8(px, zero);
        const __m512i loA = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(lo, 0xFF), 0xFF);
        const __m512i hiA = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(hi, 0xFF), 0xFF);
        const __m512i q0 = TintDivide512(_mm512_madd_epi16(_mm512_unpacklo_epi16(lo, loA), k), inv);
        const __m512i q1 = TintDivide512(_mm512_madd_epi16(_mm512_unpackhi_epi16(lo, loA), k), inv);
        const __m512i q2 = TintDivide512(_mm512_madd_epi16(_mm512_unpacklo_epi16(hi, hiA), k), inv);
        const __m512i q3 = TintDivide512(_mm512_madd_epi16(_mm512_unpackhi_epi16(hi, hiA), k), inv);
        const __m512i out =
            _mm512_packus_epi16(_mm512_packs_epi32(q0, q1), _mm512_packs_epi32(q2, q3));
        // One bit per pixel: the blend keeps the original pixel where the bit is set.
        const __mmask16 clear = _mm512_cmpeq_epi32_mask(_mm512_and_si512(px, alpha), zero);
        _mm512_storeu_si512(p, _mm512_mask_blend_epi32(clear, out, px));
    }
    return i;
}

}  // namespace

void GrayScale(Pixels pixels, GrayWeights w) {
    // Rounds down, so one to three odd bytes at the end of the span are left alone.
    const std::size_t count = pixels.size() / 4;
    std::uint8_t* p = pixels.data();
    std::size_t done = 0;
    const GrayCoefficients k = CoefficientsOf(w);
    // If the weights have no exact integer form, `done` stays 0 and the scalar loop takes the
    // whole picture.
    if (k.exact) {
        switch (cpu::Best()) {
            case cpu::Level::Avx512:
                done = GrayAvx512(p, count, k);
                break;
            case cpu::Level::Avx2:
                done = GrayAvx2(p, count, k);
                break;
            case cpu::Level::Sse2:
                done = GraySse2(p, count, k);
        }
    }
    for (std::size_t i = done; i < count; ++i) Store32(p + i * 4, GrayPixel(Load32(p + i * 4), w));
}

void Lighten(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, float percent) {
    if (percent == 0) {
        // memmove allows the two ranges to overlap; with equal pointers there is nothing to do.
        if (src != dst) std::memmove(dst, src, count * 4);
        return;
    }
    // Percent becomes a factor in 255ths of alpha, to be divided out after rounding. Within -100
    // to 100, |A x p| stays at or below 255 x 255 and a delta fits a byte, which the SIMD loops
    // depend on.
    const float p = percent / 100 * 255;
    // Levels from AVX2 upward share the AVX2 loop.
    const std::size_t done = cpu::Best() >= cpu::Level::Avx2 ? LightenAvx2(src, dst, count, p)
                                                             : LightenSse2(src, dst, count, p);
    for (std::size_t i = done; i < count; ++i)
        Store32(dst + i * 4, LightPixel(Load32(src + i * 4), p, percent > 0));
}

void Invert(Pixels pixels) {
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        std::uint8_t* px = pixels.data() + i;
        const std::uint8_t a = px[3];
        if (a == 0) continue;
        // Inverts against alpha, not 255, to keep the colour premultiplied: with A = 200, 50
        // becomes 150. A colour above alpha gives 0, where the plain difference would wrap around
        // in the byte.
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(px[c] <= a ? a - px[c] : 0);
    }
}

std::size_t KeyToTransparent(Pixels pixels, std::uint32_t key) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        // All four bytes must match, alpha included. With a key of 0, pixels that are already 0
        // match and are counted as changed.
        if (Load32(pixels.data() + i) != key) continue;
        Store32(pixels.data() + i, 0);
        ++changed;
    }
    return changed;
}

std::size_t TransparentToKey(Pixels pixels, std::uint32_t key) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        // Only a pixel of four zero bytes is replaced; one with alpha 0 and some colour left is
        // not. Run after KeyToTransparent with the same key, this brings the keyed pixels back,
        // along with any that were 0 before.
        if (Load32(pixels.data() + i) != 0) continue;
        Store32(pixels.data() + i, key);
        ++changed;
    }
    return changed;
}

void BlendToColor(Pixels pixels, std::int32_t color, std::int32_t opacity) {
    // An opacity of 0 acts as 1 and 150 as 100. This also keeps U and V between 0 and 25500, so
    // TintOf can narrow them to 16 bits.
    opacity = std::clamp(opacity, 1, 100);
    const Tint t = TintOf(color, opacity);
    const std::size_t count = pixels.size() / 4;
    std::uint8_t* p = pixels.data();
    std::size_t done = 0;
    switch (cpu::Best()) {
        case cpu::Level::Avx512:
            done = TintAvx512(p, count, t);
            break;
        case cpu::Level::Avx2:
            done = TintAvx2(p, count, t);
            break;
        case cpu::Level::Sse2:
            done = TintSse2(p, count, t);
    }
    for (std::size_t i = done; i < count; ++i) Store32(p + i * 4, TintPixel(Load32(p + i * 4), t));
}

}  // namespace color_effects
