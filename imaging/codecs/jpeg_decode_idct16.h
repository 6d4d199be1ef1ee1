// The 16-bit inverse DCT of the SSE2 and AVX2 routines (the same source,
// compiled for each): the rows of a block in eight registers of 16-bit
// lanes, each rotation of the plain factorisation one multiply-add of
// coefficient pairs, exact in 32 bits, so that it computes the plain code's
// integers. Lane-wise throughout: in 256-bit registers each half holds a
// block of its own.
// The includer defines PW_IDCT_TARGET (a target attribute, or nothing),
// PW_V (the register type), PW_OP(name) (the intrinsic of that width) and
// PW_IDCT_WIDTH (128 or 256) and PW_IDCT_NS (a namespace for this copy).
#include <immintrin.h>

#include "imaging/codecs/jpeg_decode_internal.h"

namespace jpeg::detail {

namespace {
namespace PW_IDCT_NS {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int kShift1 = kConstBits - kPass1Bits;
constexpr int kShift2 = kConstBits + kPass1Bits + 3;
constexpr int kRound1 = 1 << (kShift1 - 1);
// The second pass's rounding and the level shift of 128 in one constant.
constexpr int kRound2 = static_cast<int>((1u << (kShift2 - 1)) + (128u << kShift2));
constexpr int Fix(double x) {
    return static_cast<int>(x * (1 << kConstBits) + 0.5);
}

constexpr int k0298 = Fix(0.298631336), k0390 = Fix(0.390180644), k0541 = Fix(0.541196100);
constexpr int k0765 = Fix(0.765366865), k0899 = Fix(0.899976223), k1175 = Fix(1.175875602);
constexpr int k1501 = Fix(1.501321110), k1847 = Fix(1.847759065), k1961 = Fix(1.961570560);
constexpr int k2053 = Fix(2.053119869), k2562 = Fix(2.562915447), k3072 = Fix(3.072711026);

PW_IDCT_TARGET inline PW_V Pair(int a, int b) {
    return PW_OP(set1_epi32)(
        static_cast<int>((static_cast<unsigned>(b) << 16) | (static_cast<unsigned>(a) & 0xFFFF)));
}

struct Half {
    PW_V lo, hi;
};

PW_IDCT_TARGET inline Half Madd(PW_V plo, PW_V phi, PW_V k) {
    return {PW_OP(madd_epi16)(plo, k), PW_OP(madd_epi16)(phi, k)};
}
PW_IDCT_TARGET inline Half Add(Half a, Half b) {
    return {PW_OP(add_epi32)(a.lo, b.lo), PW_OP(add_epi32)(a.hi, b.hi)};
}
PW_IDCT_TARGET inline Half Sub(Half a, Half b) {
    return {PW_OP(sub_epi32)(a.lo, b.lo), PW_OP(sub_epi32)(a.hi, b.hi)};
}
PW_IDCT_TARGET inline PW_V Out(Half v, int shift) {
    return PW_OP(packs_epi32)(PW_OP(srai_epi32)(v.lo, shift), PW_OP(srai_epi32)(v.hi, shift));
}

// One 8-point transform across x[0] ... x[7], lane by lane; the outputs,
// shifted and saturated to 16 bits, replace the inputs.
template <int kShift>
PW_IDCT_TARGET inline void Pass(PW_V* x, PW_V round) {
    const PW_V p26l = PW_OP(unpacklo_epi16)(x[2], x[6]), p26h = PW_OP(unpackhi_epi16)(x[2], x[6]);
    const PW_V p04l = PW_OP(unpacklo_epi16)(x[0], x[4]), p04h = PW_OP(unpackhi_epi16)(x[0], x[4]);
    const PW_V p13l = PW_OP(unpacklo_epi16)(x[1], x[3]), p13h = PW_OP(unpackhi_epi16)(x[1], x[3]);
    const PW_V p57l = PW_OP(unpacklo_epi16)(x[5], x[7]), p57h = PW_OP(unpackhi_epi16)(x[5], x[7]);
    // Even part.
    const Half t2 = Madd(p26l, p26h, Pair(k0541, k0541 - k1847));
    const Half t3 = Madd(p26l, p26h, Pair(k0541 + k0765, k0541));
    Half t0 = Madd(p04l, p04h, Pair(1 << kConstBits, 1 << kConstBits));
    Half t1 = Madd(p04l, p04h, Pair(1 << kConstBits, -(1 << kConstBits)));
    t0 = {PW_OP(add_epi32)(t0.lo, round), PW_OP(add_epi32)(t0.hi, round)};
    t1 = {PW_OP(add_epi32)(t1.lo, round), PW_OP(add_epi32)(t1.hi, round)};
    const Half e10 = Add(t0, t3), e13 = Sub(t0, t3), e11 = Add(t1, t2), e12 = Sub(t1, t2);
    // Odd part: each output a sum of four products.
    const Half o0 = Add(Madd(p13l, p13h, Pair(k1175 - k0899, k1175 - k1961)),
                        Madd(p57l, p57h, Pair(k1175, k0298 - k0899 - k1961 + k1175)));
    const Half o1 = Add(Madd(p13l, p13h, Pair(k1175 - k0390, k1175 - k2562)),
                        Madd(p57l, p57h, Pair(k2053 - k2562 - k0390 + k1175, k1175)));
    const Half o2 = Add(Madd(p13l, p13h, Pair(k1175, k3072 - k2562 - k1961 + k1175)),
                        Madd(p57l, p57h, Pair(k1175 - k2562, k1175 - k1961)));
    const Half o3 = Add(Madd(p13l, p13h, Pair(k1501 - k0899 - k0390 + k1175, k1175)),
                        Madd(p57l, p57h, Pair(k1175 - k0390, k1175 - k0899)));
    x[0] = Out(Add(e10, o3), kShift);
    x[7] = Out(Sub(e10, o3), kShift);
    x[1] = Out(Add(e11, o2), kShift);
    x[6] = Out(Sub(e11, o2), kShift);
    x[2] = Out(Add(e12, o1), kShift);
    x[5] = Out(Sub(e12, o1), kShift);
    x[3] = Out(Add(e13, o0), kShift);
    x[4] = Out(Sub(e13, o0), kShift);
}

PW_IDCT_TARGET inline void Transpose(PW_V* r) {
    const PW_V a0 = PW_OP(unpacklo_epi16)(r[0], r[1]), a1 = PW_OP(unpackhi_epi16)(r[0], r[1]);
    const PW_V a2 = PW_OP(unpacklo_epi16)(r[2], r[3]), a3 = PW_OP(unpackhi_epi16)(r[2], r[3]);
    const PW_V a4 = PW_OP(unpacklo_epi16)(r[4], r[5]), a5 = PW_OP(unpackhi_epi16)(r[4], r[5]);
    const PW_V a6 = PW_OP(unpacklo_epi16)(r[6], r[7]), a7 = PW_OP(unpackhi_epi16)(r[6], r[7]);
    const PW_V b0 = PW_OP(unpacklo_epi32)(a0, a2), b1 = PW_OP(unpackhi_epi32)(a0, a2);
    const PW_V b2 = PW_OP(unpacklo_epi32)(a1, a3), b3 = PW_OP(unpackhi_epi32)(a1, a3);
    const PW_V b4 = PW_OP(unpacklo_epi32)(a4, a6), b5 = PW_OP(unpackhi_epi32)(a4, a6);
    const PW_V b6 = PW_OP(unpacklo_epi32)(a5, a7), b7 = PW_OP(unpackhi_epi32)(a5, a7);
    r[0] = PW_OP(unpacklo_epi64)(b0, b4);
    r[1] = PW_OP(unpackhi_epi64)(b0, b4);
    r[2] = PW_OP(unpacklo_epi64)(b1, b5);
    r[3] = PW_OP(unpackhi_epi64)(b1, b5);
    r[4] = PW_OP(unpacklo_epi64)(b2, b6);
    r[5] = PW_OP(unpackhi_epi64)(b2, b6);
    r[6] = PW_OP(unpacklo_epi64)(b3, b7);
    r[7] = PW_OP(unpackhi_epi64)(b3, b7);
}

// Both passes over dequantized rows v[0] ... v[7]; the samples, saturated
// to 16 bits, come back in v.
PW_IDCT_TARGET inline void Transform(PW_V* v) {
    Pass<kShift1>(v, PW_OP(set1_epi32)(kRound1));
    Transpose(v);
    Pass<kShift2>(v, PW_OP(set1_epi32)(kRound2));
    Transpose(v);
}

#if PW_IDCT_WIDTH == 128
// One block: dequantized, transformed, stored; the block left clear.
PW_IDCT_TARGET inline void One(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out,
                               std::size_t stride) {
    __m128i v[8];
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        __m128i* p = reinterpret_cast<__m128i*>(coef + 8 * r);
        v[r] = _mm_mullo_epi16(_mm_loadu_si128(p),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r)));
        _mm_storeu_si128(p, zero);
    }
    Transform(v);
    for (int r = 0; r < 8; r += 2) {
        const __m128i b = _mm_packus_epi16(v[r], v[r + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * stride),
                         _mm_unpackhi_epi64(b, b));
    }
}
#else
// Two blocks at once, one in each half of the registers.
PW_IDCT_TARGET inline void Two(std::int16_t* ca, const std::uint16_t* qa, std::uint8_t* oa,
                               std::size_t sa, std::int16_t* cb, const std::uint16_t* qb,
                               std::uint8_t* ob, std::size_t sb) {
    __m256i v[8];
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        __m128i* pa = reinterpret_cast<__m128i*>(ca + 8 * r);
        __m128i* pb = reinterpret_cast<__m128i*>(cb + 8 * r);
        const __m256i c = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(pa)),
                                                  _mm_loadu_si128(pb), 1);
        const __m256i m = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(qa + 8 * r))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(qb + 8 * r)), 1);
        v[r] = _mm256_mullo_epi16(c, m);
        _mm_storeu_si128(pa, zero);
        _mm_storeu_si128(pb, zero);
    }
    Transform(v);
    for (int r = 0; r < 8; r += 2) {
        const __m256i b = _mm256_packus_epi16(v[r], v[r + 1]);
        const __m128i lo = _mm256_castsi256_si128(b), hi = _mm256_extracti128_si256(b, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(oa + r * sa), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(oa + (r + 1) * sa), _mm_unpackhi_epi64(lo, lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ob + r * sb), hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ob + (r + 1) * sb), _mm_unpackhi_epi64(hi, hi));
    }
}
#endif

}  // namespace PW_IDCT_NS
}  // namespace

}  // namespace jpeg::detail
