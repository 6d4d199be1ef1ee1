// The 16-bit inverse DCT shared by the SSE2 and AVX2 builds of it (the same
// source, compiled for each instruction set): eight samples a register, each
// rotation of the plain factorisation one multiply-add of coefficient pairs,
// exact in 32 bits, so that it computes the plain code's integers.
// The includer defines PW_IDCT_TARGET (a target attribute, or nothing) and
// PW_IDCT_NAME.
#include <emmintrin.h>

#include "imaging/codecs/jpeg_decode_internal.h"

namespace jpeg::detail {

namespace {
namespace idct16 {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int Fix(double x) {
    return static_cast<int>(x * (1 << kConstBits) + 0.5);
}

constexpr int k0298 = Fix(0.298631336), k0390 = Fix(0.390180644), k0541 = Fix(0.541196100);
constexpr int k0765 = Fix(0.765366865), k0899 = Fix(0.899976223), k1175 = Fix(1.175875602);
constexpr int k1501 = Fix(1.501321110), k1847 = Fix(1.847759065), k1961 = Fix(1.961570560);
constexpr int k2053 = Fix(2.053119869), k2562 = Fix(2.562915447), k3072 = Fix(3.072711026);

PW_IDCT_TARGET inline __m128i Pair(int a, int b) {
    return _mm_set1_epi32(
        static_cast<int>((static_cast<unsigned>(b) << 16) | (static_cast<unsigned>(a) & 0xFFFF)));
}

struct Half {
    __m128i lo, hi;
};

PW_IDCT_TARGET inline Half Madd(__m128i plo, __m128i phi, __m128i k) {
    return {_mm_madd_epi16(plo, k), _mm_madd_epi16(phi, k)};
}
PW_IDCT_TARGET inline Half Add(Half a, Half b) {
    return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)};
}
PW_IDCT_TARGET inline Half Sub(Half a, Half b) {
    return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)};
}
PW_IDCT_TARGET inline __m128i Out(Half v, int shift) {
    return _mm_packs_epi32(_mm_srai_epi32(v.lo, shift), _mm_srai_epi32(v.hi, shift));
}

// One 8-point transform across x[0] ... x[7], lane by lane; the outputs,
// shifted and saturated to 16 bits, replace the inputs.
template <int kShift>
PW_IDCT_TARGET inline void Pass(__m128i* x, __m128i round) {
    const __m128i p26l = _mm_unpacklo_epi16(x[2], x[6]), p26h = _mm_unpackhi_epi16(x[2], x[6]);
    const __m128i p04l = _mm_unpacklo_epi16(x[0], x[4]), p04h = _mm_unpackhi_epi16(x[0], x[4]);
    const __m128i p13l = _mm_unpacklo_epi16(x[1], x[3]), p13h = _mm_unpackhi_epi16(x[1], x[3]);
    const __m128i p57l = _mm_unpacklo_epi16(x[5], x[7]), p57h = _mm_unpackhi_epi16(x[5], x[7]);
    // Even part.
    const Half t2 = Madd(p26l, p26h, Pair(k0541, k0541 - k1847));
    const Half t3 = Madd(p26l, p26h, Pair(k0541 + k0765, k0541));
    Half t0 = Madd(p04l, p04h, Pair(1 << kConstBits, 1 << kConstBits));
    Half t1 = Madd(p04l, p04h, Pair(1 << kConstBits, -(1 << kConstBits)));
    t0 = {_mm_add_epi32(t0.lo, round), _mm_add_epi32(t0.hi, round)};
    t1 = {_mm_add_epi32(t1.lo, round), _mm_add_epi32(t1.hi, round)};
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

PW_IDCT_TARGET inline void Transpose(__m128i* r) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

}  // namespace idct16
}  // namespace

PW_IDCT_TARGET void PW_IDCT_NAME(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out,
                                 std::size_t stride) {
    using namespace idct16;
    __m128i v[8];
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        __m128i* p = reinterpret_cast<__m128i*>(coef + 8 * r);
        v[r] = _mm_mullo_epi16(_mm_loadu_si128(p),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r)));
        _mm_storeu_si128(p, zero);
    }
    constexpr int shift1 = idct16::kConstBits - idct16::kPass1Bits;
    idct16::Pass<shift1>(v, _mm_set1_epi32(1 << (shift1 - 1)));
    idct16::Transpose(v);
    constexpr int shift2 = idct16::kConstBits + idct16::kPass1Bits + 3;
    idct16::Pass<shift2>(v,
                         _mm_set1_epi32(static_cast<int>((1u << (shift2 - 1)) + (128u << shift2))));
    idct16::Transpose(v);
    for (int r = 0; r < 8; r += 2) {
        const __m128i b = _mm_packus_epi16(v[r], v[r + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * stride),
                         _mm_unpackhi_epi64(b, b));
    }
}

}  // namespace jpeg::detail
