// The JPEG reader's AVX2 routines, chosen at run time: the inverse DCT with
// eight columns (then eight rows) in the lanes of one register, colour
// conversion and the triangle filters sixteen samples at a time. Each
// computes exactly the integers of its plain twin.
#if defined(__x86_64__)

#include <immintrin.h>

#include "imaging/codecs/jpeg_decode_internal.h"

#define PW_AVX2 __attribute__((target("avx2")))

namespace jpeg::detail {

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int Fix(double x) {
    return static_cast<int>(x * (1 << kConstBits) + 0.5);
}

PW_AVX2 inline __m256i Mul(__m256i a, int c) {
    return _mm256_mullo_epi32(a, _mm256_set1_epi32(c));
}

// Idct1d of the plain code, lane by lane.
PW_AVX2 inline void Idct8(__m256i* x, __m256i round, int shift) {
    const __m256i x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
    const __m256i x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
    const __m256i z1 = Mul(_mm256_add_epi32(x2, x6), Fix(0.541196100));
    const __m256i t2 = _mm256_sub_epi32(z1, Mul(x6, Fix(1.847759065)));
    const __m256i t3 = _mm256_add_epi32(z1, Mul(x2, Fix(0.765366865)));
    const __m256i t0 =
        _mm256_add_epi32(_mm256_slli_epi32(_mm256_add_epi32(x0, x4), kConstBits), round);
    const __m256i t1 =
        _mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(x0, x4), kConstBits), round);
    const __m256i e10 = _mm256_add_epi32(t0, t3), e13 = _mm256_sub_epi32(t0, t3);
    const __m256i e11 = _mm256_add_epi32(t1, t2), e12 = _mm256_sub_epi32(t1, t2);
    const __m256i a = _mm256_add_epi32(x7, x1), b = _mm256_add_epi32(x5, x3);
    const __m256i c = _mm256_add_epi32(x7, x3), d = _mm256_add_epi32(x5, x1);
    const __m256i z5 = Mul(_mm256_add_epi32(c, d), Fix(1.175875602));
    const __m256i za = Mul(a, -Fix(0.899976223)), zb = Mul(b, -Fix(2.562915447));
    const __m256i zc = _mm256_add_epi32(Mul(c, -Fix(1.961570560)), z5);
    const __m256i zd = _mm256_add_epi32(Mul(d, -Fix(0.390180644)), z5);
    const __m256i o0 = _mm256_add_epi32(Mul(x7, Fix(0.298631336)), _mm256_add_epi32(za, zc));
    const __m256i o1 = _mm256_add_epi32(Mul(x5, Fix(2.053119869)), _mm256_add_epi32(zb, zd));
    const __m256i o2 = _mm256_add_epi32(Mul(x3, Fix(3.072711026)), _mm256_add_epi32(zb, zc));
    const __m256i o3 = _mm256_add_epi32(Mul(x1, Fix(1.501321110)), _mm256_add_epi32(za, zd));
    const __m128i sh = _mm_cvtsi32_si128(shift);
    x[0] = _mm256_sra_epi32(_mm256_add_epi32(e10, o3), sh);
    x[7] = _mm256_sra_epi32(_mm256_sub_epi32(e10, o3), sh);
    x[1] = _mm256_sra_epi32(_mm256_add_epi32(e11, o2), sh);
    x[6] = _mm256_sra_epi32(_mm256_sub_epi32(e11, o2), sh);
    x[2] = _mm256_sra_epi32(_mm256_add_epi32(e12, o1), sh);
    x[5] = _mm256_sra_epi32(_mm256_sub_epi32(e12, o1), sh);
    x[3] = _mm256_sra_epi32(_mm256_add_epi32(e13, o0), sh);
    x[4] = _mm256_sra_epi32(_mm256_sub_epi32(e13, o0), sh);
}

PW_AVX2 inline void Transpose(__m256i* r) {
    const __m256i a0 = _mm256_unpacklo_epi32(r[0], r[1]), a1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi32(r[2], r[3]), a3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi32(r[4], r[5]), a5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi32(r[6], r[7]), a7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
    r[0] = _mm256_permute2x128_si256(b0, b4, 0x20);
    r[1] = _mm256_permute2x128_si256(b1, b5, 0x20);
    r[2] = _mm256_permute2x128_si256(b2, b6, 0x20);
    r[3] = _mm256_permute2x128_si256(b3, b7, 0x20);
    r[4] = _mm256_permute2x128_si256(b0, b4, 0x31);
    r[5] = _mm256_permute2x128_si256(b1, b5, 0x31);
    r[6] = _mm256_permute2x128_si256(b2, b6, 0x31);
    r[7] = _mm256_permute2x128_si256(b3, b7, 0x31);
}

PW_AVX2 inline __m256i Load16(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

PW_AVX2 void IdctAvx2(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out,
                      std::size_t stride) {
    __m256i v[8];
    for (int r = 0; r < 8; ++r) {
        const __m256i c =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * r)));
        const __m256i m =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r)));
        v[r] = _mm256_mullo_epi32(c, m);
    }
    const __m256i zero = _mm256_setzero_si256();
    for (int i = 0; i < 64; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(coef + i), zero);
    constexpr int shift1 = kConstBits - kPass1Bits;
    Idct8(v, _mm256_set1_epi32(1 << (shift1 - 1)), shift1);
    Transpose(v);
    constexpr int shift2 = kConstBits + kPass1Bits + 3;
    Idct8(v, _mm256_set1_epi32(static_cast<int>((1u << (shift2 - 1)) + (128u << shift2))), shift2);
    Transpose(v);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int r = 0; r < 8; r += 4) {
        const __m256i a = _mm256_packs_epi32(v[r], v[r + 1]);
        const __m256i b = _mm256_packs_epi32(v[r + 2], v[r + 3]);
        const __m256i p = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
        const __m128i lo = _mm256_castsi256_si128(p), hi = _mm256_extracti128_si256(p, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * stride),
                         _mm_unpackhi_epi64(lo, lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 2) * stride), hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 3) * stride),
                         _mm_unpackhi_epi64(hi, hi));
    }
}

PW_AVX2 std::uint64_t NonzeroAvx2(const std::int16_t* coef) {
    const __m256i zero = _mm256_setzero_si256();
    std::uint64_t m = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 32 * h));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 32 * h + 16));
        const __m256i p = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero)), 0xD8);
        m |= std::uint64_t{~static_cast<std::uint32_t>(_mm256_movemask_epi8(p))} << (32 * h);
    }
    return m;
}

PW_AVX2 void YccAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                     std::uint8_t* bgra, int n) {
    const __m256i k128 = _mm256_set1_epi16(128);
    const __m256i crR = _mm256_set1_epi16(13173), cbB = _mm256_set1_epi16(25297);
    const __m256i cbG = _mm256_set1_epi16(11277), crG = _mm256_set1_epi16(23401);
    const __m256i zero = _mm256_setzero_si256(), max = _mm256_set1_epi16(255);
    const __m256i alpha = _mm256_set1_epi16(static_cast<short>(0xFF00));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i yy = Load16(y + i);
        const __m256i u = _mm256_sub_epi16(Load16(cb + i), k128);
        const __m256i v = _mm256_sub_epi16(Load16(cr + i), k128);
        __m256i r = _mm256_add_epi16(_mm256_add_epi16(yy, v), _mm256_mulhrs_epi16(v, crR));
        __m256i g = _mm256_sub_epi16(_mm256_sub_epi16(yy, _mm256_mulhrs_epi16(u, cbG)),
                                     _mm256_mulhrs_epi16(v, crG));
        __m256i b = _mm256_add_epi16(_mm256_add_epi16(yy, u), _mm256_mulhrs_epi16(u, cbB));
        r = _mm256_min_epi16(_mm256_max_epi16(r, zero), max);
        g = _mm256_min_epi16(_mm256_max_epi16(g, zero), max);
        b = _mm256_min_epi16(_mm256_max_epi16(b, zero), max);
        const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
        const __m256i ra = _mm256_or_si256(r, alpha);
        const __m256i p0 = _mm256_unpacklo_epi16(bg, ra), p1 = _mm256_unpackhi_epi16(bg, ra);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 4 * i),
                            _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 4 * i + 32),
                            _mm256_permute2x128_si256(p0, p1, 0x31));
    }
    if (i < n) YccPlain(y + i, cb + i, cr + i, bgra + 4 * i, n - i);
}

PW_AVX2 void H2v1Avx2(const std::uint8_t* in, std::uint8_t* out, int n) {
    if (n < 18) {
        H2v1Plain(in, out, n);
        return;
    }
    const __m256i one = _mm256_set1_epi16(1), two = _mm256_set1_epi16(2);
    // The first sample has no left neighbour: the plain code, then vectors
    // while a right neighbour exists, then the plain code for the rest.
    out[0] = in[0];
    out[1] = static_cast<std::uint8_t>((3 * in[0] + in[1] + 2) >> 2);
    int i = 1;
    for (; i + 17 <= n; i += 16) {
        const __m256i c = Load16(in + i);
        const __m256i c3 = _mm256_add_epi16(c, _mm256_add_epi16(c, c));
        const __m256i l = Load16(in + i - 1), r = Load16(in + i + 1);
        const __m256i ev = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(c3, l), one), 2);
        const __m256i od = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(c3, r), two), 2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                            _mm256_or_si256(ev, _mm256_slli_epi16(od, 8)));
    }
    for (; i < n; ++i) {
        const int c = 3 * in[i];
        const int l = in[i - 1], r = in[i + 1 < n ? i + 1 : n - 1];
        out[2 * i] = static_cast<std::uint8_t>((c + l + 1) >> 2);
        out[2 * i + 1] = static_cast<std::uint8_t>((c + r + 2) >> 2);
    }
}

PW_AVX2 void H2v2Avx2(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, int n,
                      std::uint16_t* cs) {
    if (n < 18) {
        H2v2Plain(near, far, out, n, cs);
        return;
    }
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = Load16(near + i);
        const __m256i s =
            _mm256_add_epi16(_mm256_add_epi16(a, _mm256_add_epi16(a, a)), Load16(far + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cs + i), s);
    }
    for (; i < n; ++i) cs[i] = static_cast<std::uint16_t>(3 * near[i] + far[i]);
    const __m256i k8 = _mm256_set1_epi16(8), k7 = _mm256_set1_epi16(7);
    out[0] = static_cast<std::uint8_t>((4 * cs[0] + 8) >> 4);
    out[1] = static_cast<std::uint8_t>((3 * cs[0] + cs[1] + 7) >> 4);
    i = 1;
    for (; i + 17 <= n; i += 16) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cs + i));
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cs + i - 1));
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cs + i + 1));
        const __m256i c3 = _mm256_add_epi16(c, _mm256_add_epi16(c, c));
        const __m256i ev = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(c3, l), k8), 4);
        const __m256i od = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(c3, r), k7), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                            _mm256_or_si256(ev, _mm256_slli_epi16(od, 8)));
    }
    for (; i < n; ++i) {
        const int c = 3 * cs[i];
        const int l = cs[i - 1], r = cs[i + 1 < n ? i + 1 : n - 1];
        out[2 * i] = static_cast<std::uint8_t>((c + l + 8) >> 4);
        out[2 * i + 1] = static_cast<std::uint8_t>((c + r + 7) >> 4);
    }
}

}  // namespace jpeg::detail

#endif
