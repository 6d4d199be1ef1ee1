// The JPEG reader's inverse DCT in plain C++: the factorisation of Loeffler,
// Ligtenberg and Moschytz in 13-bit fixed point, columns first (keeping two
// extra bits), then rows, with the dequantization folded into the first
// pass. It meets the IEEE 1180 accuracy bounds. The vector variants keep the
// dequantized coefficients and the first pass's results in 16 bits; so does
// this code, so that all compute the same integers.
#include "imaging/codecs/jpeg_decode_internal.h"

namespace jpeg::detail {

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

constexpr std::int32_t Fix(double x) {
    return static_cast<std::int32_t>(x * (1 << kConstBits) + 0.5);
}

constexpr std::int32_t k0298 = Fix(0.298631336);
constexpr std::int32_t k0390 = Fix(0.390180644);
constexpr std::int32_t k0541 = Fix(0.541196100);
constexpr std::int32_t k0765 = Fix(0.765366865);
constexpr std::int32_t k0899 = Fix(0.899976223);
constexpr std::int32_t k1175 = Fix(1.175875602);
constexpr std::int32_t k1501 = Fix(1.501321110);
constexpr std::int32_t k1847 = Fix(1.847759065);
constexpr std::int32_t k1961 = Fix(1.961570560);
constexpr std::int32_t k2053 = Fix(2.053119869);
constexpr std::int32_t k2562 = Fix(2.562915447);
constexpr std::int32_t k3072 = Fix(3.072711026);

// One 8-point transform over x[0 * step] ... x[7 * step], results in o[].
// Unsigned arithmetic wraps where damaged data overflows, as the vector
// lanes do, instead of being undefined.
inline void Idct1d(const std::int32_t* x, int step, std::int32_t* o, int shift,
                   std::uint32_t round) {
    using U = std::uint32_t;
    const U x0 = U(x[0]), x1 = U(x[step]), x2 = U(x[2 * step]), x3 = U(x[3 * step]);
    const U x4 = U(x[4 * step]), x5 = U(x[5 * step]), x6 = U(x[6 * step]), x7 = U(x[7 * step]);
    // Even part.
    const U z1 = (x2 + x6) * U(k0541);
    const U t2 = z1 - x6 * U(k1847);
    const U t3 = z1 + x2 * U(k0765);
    const U t0 = ((x0 + x4) << kConstBits) + round;
    const U t1 = ((x0 - x4) << kConstBits) + round;
    const U e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    // Odd part.
    const U a = x7 + x1, b = x5 + x3, c = x7 + x3, d = x5 + x1;
    const U z5 = (c + d) * U(k1175);
    const U za = a * U(-k0899), zb = b * U(-k2562);
    const U zc = c * U(-k1961) + z5, zd = d * U(-k0390) + z5;
    const U o0 = x7 * U(k0298) + za + zc;
    const U o1 = x5 * U(k2053) + zb + zd;
    const U o2 = x3 * U(k3072) + zb + zc;
    const U o3 = x1 * U(k1501) + za + zd;
    const auto out = [shift](U v) { return static_cast<std::int32_t>(v) >> shift; };
    o[0] = out(e10 + o3);
    o[7] = out(e10 - o3);
    o[1] = out(e11 + o2);
    o[6] = out(e11 - o2);
    o[2] = out(e12 + o1);
    o[5] = out(e12 - o1);
    o[3] = out(e13 + o0);
    o[4] = out(e13 - o0);
}

inline std::uint8_t Clamp(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

void IdctCore(const std::int32_t* in, std::int32_t* out) {
    std::int32_t ws[64];
    constexpr int shift1 = kConstBits - kPass1Bits;
    for (int col = 0; col < 8; ++col) {
        std::int32_t o[8];
        Idct1d(in + col, 8, o, shift1, 1u << (shift1 - 1));
        // Kept in 16 bits, saturated, as the vector routines keep them.
        for (int r = 0; r < 8; ++r)
            ws[r * 8 + col] = o[r] < -32768 ? -32768 : o[r] > 32767 ? 32767 : o[r];
    }
    constexpr int shift2 = kConstBits + kPass1Bits + 3;
    // The rounding and the level shift of 128 in one constant.
    constexpr std::uint32_t round2 = (1u << (shift2 - 1)) + (128u << shift2);
    for (int r = 0; r < 8; ++r) Idct1d(ws + r * 8, 1, out + r * 8, shift2, round2);
}

void IdctPlain(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out, std::size_t stride) {
    std::int32_t in[64], o[64];
    // The dequantized coefficient in 16 bits, wrapped where damaged data
    // overflows it, as the vector routines have it.
    for (int i = 0; i < 64; ++i)
        in[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(coef[i] * q[i]));
    std::memset(coef, 0, 64 * sizeof *coef);
    IdctCore(in, o);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) out[r * stride + c] = Clamp(o[r * 8 + c]);
}

void IdctPairPlain(std::int16_t* ca, const std::uint16_t* qa, std::uint8_t* oa, std::size_t sa,
                   std::int16_t* cb, const std::uint16_t* qb, std::uint8_t* ob, std::size_t sb) {
    IdctPlain(ca, qa, oa, sa);
    IdctPlain(cb, qb, ob, sb);
}

void FillDc(std::uint8_t v, std::uint8_t* out, std::size_t stride) {
    const std::uint64_t row = 0x0101010101010101ull * v;
    for (int r = 0; r < 8; ++r) std::memcpy(out + r * stride, &row, 8);
}

std::uint64_t NonzeroPlain(const std::int16_t* coef) {
    std::uint64_t m = 0;
    for (int k = 0; k < 64; ++k) m |= std::uint64_t{coef[k] != 0} << k;
    return m;
}

}  // namespace jpeg::detail
