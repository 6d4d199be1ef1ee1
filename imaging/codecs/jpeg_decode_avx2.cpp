// The JPEG reader's AVX2 routines, chosen at run time: the 16-bit inverse
// DCT in its three-operand form, the mask of non-zero coefficients, colour
// conversion and the triangle filters sixteen samples at a time. Each
// computes exactly the integers of its plain twin.
#if defined(__x86_64__)

#include <immintrin.h>

#include "imaging/codecs/jpeg_decode_internal.h"

// The attribute enables these instructions function by function, so the file itself needs no
// special compiler flags. Functions marked with it may run only on a processor that has both AVX2
// and BMI2.
#define PW_AVX2 __attribute__((target("avx2,bmi2")))
// Must be defined before the include, so that the shared refinement code is built for the same
// target as the routines here that call it.
#define PW_REFINE_TARGET PW_AVX2
#include "imaging/codecs/jpeg_decode_refine.h"

namespace jpeg::detail {

namespace {

// Reads 16 bytes whatever the caller uses of them, and widens them without sign, so 255 stays 255.
PW_AVX2 inline __m256i Load16(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

// Bit k of the result is set when coef[k] is not zero. The 64 coefficients are taken as two halves
// of 32, and each half gives 32 bits of the mask.
PW_AVX2 std::uint64_t NonzeroAvx2(const std::int16_t* coef) {
    const __m256i zero = _mm256_setzero_si256();
    std::uint64_t m = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 32 * h));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 32 * h + 16));
        // The pack works within 128-bit lanes and leaves the quarters in the order a0 b0 a1 b1.
        // The permutation restores a0 a1 b0 b1, so that bit positions match coefficient indices.
        const __m256i p = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero)), 0xD8);
        // The compare marks zeros, hence the complement, taken in 32 bits so that it sets nothing
        // above its half. If only coef[33] is non-zero, the second pass yields bit 1, which is
        // shifted to bit 33.
        m |= std::uint64_t{~static_cast<std::uint32_t>(_mm256_movemask_epi8(p))} << (32 * h);
    }
    return m;
}

namespace {

// Swaps bytes, then nibbles, pairs and single bits. Bit 0 moves to 56, 60, 62 and at last 63.
PW_AVX2 inline std::uint64_t Reverse(std::uint64_t x) {
    x = __builtin_bswap64(x);
    x = (x >> 4 & 0x0F0F0F0F0F0F0F0Full) | (x & 0x0F0F0F0F0F0F0F0Full) << 4;
    x = (x >> 2 & 0x3333333333333333ull) | (x & 0x3333333333333333ull) << 2;
    return (x >> 1 & 0x5555555555555555ull) | (x & 0x5555555555555555ull) << 1;
}

// A refinement block's correction bits gathered into one mask and applied
// at its end, sixteen coefficients at a time: no loop whose length varies
// with the bits. A coefficient the block gives a new value is never one
// that is corrected, and each correction depends on its own coefficient
// only, so the order does not matter.
struct GatheredFix {
    std::uint64_t reversed = 0;  // bit 63 - k for coefficient k

    // `mask` marks the coefficients that take a correction bit and `n` is their number. The bits
    // are consumed here, but the coefficients normally change later, in Apply.
    PW_AVX2 void operator()(BitReader& br, std::uint64_t mask, int n, std::int16_t* coef, int p1) {
        // Also keeps the shift by 64 - n below 64, since a shift by the full width is undefined.
        if (n == 0) return;
        if (br.count < n) br.Refill();
        if (br.count < n) {
            Correct(br, mask, coef, p1);  // more bits than the reader holds
            return;
        }
        // The first bit read is the lowest coefficient's: deposited from
        // the top of the reversed mask down.
        const std::uint64_t bits = br.buf >> (64 - n);
        br.Skip(n);
        // Suppose the mask marks coefficients 1 and 3 and the bits read are 1, then 0. The
        // reversed mask has bits 62 and 60, and the deposit puts the 1 at bit 62, which is
        // coefficient 1. The OR keeps what earlier calls for this block gathered.
        reversed |= _pdep_u64(bits, Reverse(mask));
    }

    // To be called once, after the block's last symbol. `p1` is the value of the bit being
    // refined.
    PW_AVX2 void Apply(std::int16_t* coef, int p1) const {
        const std::uint64_t set = Reverse(reversed);
        if (set == 0) return;
        const __m256i lane = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048,
                                               4096, 8192, 16384, static_cast<short>(0x8000));
        const __m256i p = _mm256_set1_epi16(static_cast<short>(p1)), zero = _mm256_setzero_si256();
        for (int h = 0; h < 4; ++h) {
            const __m256i bits =
                _mm256_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(set >> (16 * h))));
            // Each lane tests its own bit of the 16 broadcast ones and becomes all ones where that
            // coefficient has a correction.
            const __m256i on = _mm256_cmpeq_epi16(_mm256_and_si256(bits, lane), lane);
            __m256i* at = reinterpret_cast<__m256i*>(coef + 16 * h);
            const __m256i c = _mm256_loadu_si256(at);
            const __m256i sign = _mm256_srai_epi16(c, 15);
            // Gives p1 for a coefficient that is not negative and -p1 for a negative one, so the
            // step leads away from zero: with p1 = 2, -4 becomes -6.
            const __m256i away = _mm256_sub_epi16(_mm256_xor_si256(p, sign), sign);
            // A coefficient that already has this bit is left alone, so a repeated correction does
            // not add it twice: -6 has bit 2 set and stays -6.
            const __m256i clear = _mm256_cmpeq_epi16(_mm256_and_si256(c, p), zero);
            _mm256_storeu_si256(
                at, _mm256_add_epi16(c, _mm256_and_si256(away, _mm256_and_si256(on, clear))));
        }
    }
};

}  // namespace

// RefineBlock does the walk and is shared with AcRefinePlain, while the mask, the selection and
// the correction are supplied from here. For zeros 10110 in binary and r = 1, the selection gives
// 100, the second set bit. With too few zeros left it gives 0, as the plain version does.
PW_AVX2 bool AcRefineAvx2(BitReader& br, const HuffTable& ac, int ss, int se, int al, int& eobrun,
                          std::int16_t* coef) {
    // The zero coefficient r places on in one deposit of a bit, without a
    // loop whose length varies from symbol to symbol.
    const auto select = [](std::uint64_t zeros, int r)
                            PW_AVX2 { return _pdep_u64(std::uint64_t{1} << r, zeros); };
    GatheredFix fix;
    const bool ok = RefineBlock(br, ac, ss, se, al, eobrun, coef, NonzeroAvx2(coef), select, fix);
    // Runs even when the block failed, so corrections read before a bad code still reach their
    // coefficients, as they do in the plain routine.
    fix.Apply(coef, 1 << al);
    return ok;
}

PW_AVX2 void YccAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                     std::uint8_t* bgra, int n) {
    const __m256i k128 = _mm256_set1_epi16(128);
    // Factors in 1/32768, for the rounding high multiply. Red needs 1.402 and blue 1.772, too
    // large for a signed 16-bit factor, so the whole part is added separately and 0.402 and 0.772
    // stand here. With Y = 100 and Cr = 228, v is 100, red is 100 + 100 + 40 = 240 and green is
    // 100 - 71 = 29.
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
        // The clamp must come before the bytes are merged, or a value outside 0 to 255 would spill
        // into its neighbour's byte.
        r = _mm256_min_epi16(_mm256_max_epi16(r, zero), max);
        g = _mm256_min_epi16(_mm256_max_epi16(g, zero), max);
        b = _mm256_min_epi16(_mm256_max_epi16(b, zero), max);
        const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
        const __m256i ra = _mm256_or_si256(r, alpha);
        // The unpacks work per lane: p0 gets pixels 0-3 and 8-11, p1 gets 4-7 and 12-15. The
        // permutations in the stores bring them back into order.
        const __m256i p0 = _mm256_unpacklo_epi16(bg, ra), p1 = _mm256_unpackhi_epi16(bg, ra);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 4 * i),
                            _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + 4 * i + 32),
                            _mm256_permute2x128_si256(p0, p1, 0x31));
    }
    // The plain routine takes the last n % 16 pixels, so nothing is read or written past the row.
    if (i < n) YccPlain(y + i, cb + i, cr + i, bgra + 4 * i, n - i);
}

PW_AVX2 void GreyAvx2(const std::uint8_t* y, std::uint8_t* bgra, int n) {
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        // Lanes hold 16 samples each; the stores put them back in order.
        const __m256i v = _mm256_permute4x64_epi64(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i)), 0xD8);
        // vv holds the sample twice, for blue and green, and va holds it with alpha, for red.
        // Interleaving the two as 16-bit units makes whole pixels.
        const __m256i vv0 = _mm256_unpacklo_epi8(v, v), vv1 = _mm256_unpackhi_epi8(v, v);
        const __m256i va0 = _mm256_unpacklo_epi8(v, alpha), va1 = _mm256_unpackhi_epi8(v, alpha);
        const __m256i p0 = _mm256_unpacklo_epi16(vv0, va0), p1 = _mm256_unpackhi_epi16(vv0, va0);
        const __m256i p2 = _mm256_unpacklo_epi16(vv1, va1), p3 = _mm256_unpackhi_epi16(vv1, va1);
        __m256i* o = reinterpret_cast<__m256i*>(bgra + 4 * i);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    if (i < n) GreyPlain(y + i, bgra + 4 * i, n - i);
}

PW_AVX2 void H2v1Avx2(const std::uint8_t* in, std::uint8_t* out, int n) {
    // The vector loop starts at 1 and needs 17 more samples, so below 18 it would not run at all.
    if (n < 18) {
        H2v1Plain(in, out, n);
        return;
    }
    const __m256i one = _mm256_set1_epi16(1), two = _mm256_set1_epi16(2);
    // The first sample has no left neighbour: the plain code, then vectors
    // while a right neighbour exists, then the plain code for the rest.
    out[0] = in[0];
    // Each output is three parts the nearer sample and one part the other. With samples 10 and 20
    // this is (30 + 20 + 2) >> 2 = 13, and the next output is (60 + 10 + 1) >> 2 = 17.
    out[1] = static_cast<std::uint8_t>((3 * in[0] + in[1] + 2) >> 2);
    int i = 1;
    // The load of right neighbours reaches in[i + 16], hence 17 and not 16 in the bound.
    for (; i + 17 <= n; i += 16) {
        const __m256i c = Load16(in + i);
        const __m256i c3 = _mm256_add_epi16(c, _mm256_add_epi16(c, c));
        const __m256i l = Load16(in + i - 1), r = Load16(in + i + 1);
        const __m256i ev = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(c3, l), one), 2);
        const __m256i od = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(c3, r), two), 2);
        // Both results are at most 255, so the even outputs fit the low bytes and the odd ones the
        // high bytes, which is their order in memory.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                            _mm256_or_si256(ev, _mm256_slli_epi16(od, 8)));
    }
    for (; i < n; ++i) {
        const int c = 3 * in[i];
        // The last sample has no right neighbour and stands in for it, so the final output equals
        // that sample.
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
    // First the vertical pass over the whole row, since the horizontal one needs the sums on both
    // sides. A sum is 3 * near + far, at most 1020, and `cs` must have room for n of them.
    for (; i + 16 <= n; i += 16) {
        const __m256i a = Load16(near + i);
        const __m256i s =
            _mm256_add_epi16(_mm256_add_epi16(a, _mm256_add_epi16(a, a)), Load16(far + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cs + i), s);
    }
    for (; i < n; ++i) cs[i] = static_cast<std::uint16_t>(3 * near[i] + far[i]);
    const __m256i k8 = _mm256_set1_epi16(8), k7 = _mm256_set1_epi16(7);
    // The missing left neighbour is replaced by the sum itself. With near 100 and far 60 the sum
    // is 360, and (1440 + 8) >> 4 gives 90.
    out[0] = static_cast<std::uint8_t>((4 * cs[0] + 8) >> 4);
    out[1] = static_cast<std::uint8_t>((3 * cs[0] + cs[1] + 7) >> 4);
    i = 1;
    for (; i + 17 <= n; i += 16) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cs + i));
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cs + i - 1));
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cs + i + 1));
        const __m256i c3 = _mm256_add_epi16(c, _mm256_add_epi16(c, c));
        // The two passes together weigh by 16, hence the shift by 4. Even outputs round with 8 and
        // odd ones with 7, and the scalar lines before and after must use the same constants.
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

// The transform is written once over these macros and included twice, for 128-bit and 256-bit
// vectors. The namespace macro keeps the two sets of functions apart. This target macro stays
// defined for both.
#define PW_IDCT_TARGET PW_AVX2
#define PW_V __m128i
#define PW_OP(name) _mm_##name
#define PW_IDCT_WIDTH 128
#define PW_IDCT_NS vex128
#include "imaging/codecs/jpeg_decode_idct16.h"
#undef PW_V
#undef PW_OP
#undef PW_IDCT_WIDTH
#undef PW_IDCT_NS
// The names had to be undefined first, as a macro may not be redefined with a different body.
#define PW_V __m256i
#define PW_OP(name) _mm256_##name
#define PW_IDCT_WIDTH 256
#define PW_IDCT_NS vex256
#include "imaging/codecs/jpeg_decode_idct16.h"

namespace jpeg::detail {

// One block in the 128-bit form. `coef` is not const, so callers should not count on its contents
// afterwards.
PW_AVX2 void Idct16Avx2(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out,
                        std::size_t stride) {
    vex128::One(coef, q, out, stride);
}

// Two blocks at once in the 256-bit form. Each brings its own table, destination and stride, so
// they need not belong to the same component.
PW_AVX2 void IdctPairAvx2(std::int16_t* ca, const std::uint16_t* qa, std::uint8_t* oa,
                          std::size_t sa, std::int16_t* cb, const std::uint16_t* qb,
                          std::uint8_t* ob, std::size_t sb) {
    vex256::Two(ca, qa, oa, sa, cb, qb, ob, sb);
}

}  // namespace jpeg::detail

#endif
