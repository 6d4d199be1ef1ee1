// Intra prediction (whole-block luma and chroma, and the ten sub-block modes)
// and the inverse transforms that add the residual to it. The planes' border
// holds the edge values VP8 predicts from outside the frame: 127 above, 129
// to the left.
#include "imaging/codecs/webp_vp8_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vp8 {
namespace {

// Builds macroblocks in place in the frame's planes: pixels are predicted from neighbours already
// there, then the inverse-transformed residual is added. ReconstructMacroblock drives this through
// PredictBlock or PredictSub, and AddBlock uses the Residual's bit masks to choose the full
// transform, the DC-only one or neither. The results double as the edges of later blocks, so
// macroblocks must come after their left, above and above-right neighbours, with the border
// already filled. InverseWht stands apart: the token reader calls it beforehand to turn the Y2
// block into the luma blocks' DCs.
inline std::uint8_t Clip(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// (a + 2b + c + 2) / 4 and (a + b + 1) / 2, VP8's smoothing taps.
inline std::uint8_t Avg3(int a, int b, int c) {
    // No clipping needed: the largest result is (4 * 255 + 2) >> 2 = 255.
    return static_cast<std::uint8_t>((a + 2 * b + c + 2) >> 2);
}
inline std::uint8_t Avg2(int a, int b) {
    return static_cast<std::uint8_t>((a + b + 1) >> 1);
}

// Predicts a whole square block, 16 wide for luma and 8 for chroma. Only the DC mode looks at
// haveAbove and haveLeft; the other modes read the row above and the column to the left
// regardless, and so depend on the border at the frame's edges.
void PredictBlock(std::uint8_t* dst, std::ptrdiff_t stride, int size, int mode, bool haveAbove,
                  bool haveLeft) {
    const std::uint8_t* above = dst - stride;
    switch (mode) {
        case kDcPred: {
            // The shift starts one below log2(size) and grows by one per edge, so it ends as log2
            // of the number of pixels summed: for size 16, one edge gives 4 (16 pixels) and two
            // give 5 (32 pixels).
            int sum = 0, shift = size == 16 ? 3 : 2;
            if (haveAbove) {
                for (int i = 0; i < size; ++i) sum += above[i];
                ++shift;
            }
            if (haveLeft) {
                for (int i = 0; i < size; ++i) sum += dst[i * stride - 1];
                ++shift;
            }
            // Border values are kept out of the average; with neither edge present the block is
            // plain 128. For size 8 with only a left edge summing to 804, the shift is 3 and dc is
            // (804 + 4) >> 3 = 101.
            const int dc = (haveAbove || haveLeft) ? (sum + (1 << (shift - 1))) >> shift : 128;
            for (int y = 0; y < size; ++y) std::memset(dst + y * stride, dc, size);
            break;
        }
        case kVPred:
            for (int y = 0; y < size; ++y) std::memcpy(dst + y * stride, above, size);
            break;
        case kHPred:
            for (int y = 0; y < size; ++y) std::memset(dst + y * stride, dst[y * stride - 1], size);
            break;
        default: {
            const int corner = above[-1];
            for (int y = 0; y < size; ++y) {
                std::uint8_t* row = dst + y * stride;
                // The row's left neighbour sets an offset for the pixels above. With left 90 and
                // corner 60, an above pixel of 200 becomes 230, while 240 would reach 270 and is
                // clipped to 255.
                const int d = row[-1] - corner;
                for (int x = 0; x < size; ++x) row[x] = Clip(above[x] + d);
            }
            break;
        }
    }
}

// A 4x4 sub-block from its edge: top[-1] the corner, top[0..7] above and
// above right, left[0..3].
void PredictSub(std::uint8_t* dst, std::ptrdiff_t stride, int mode, const std::uint8_t* top,
                const std::uint8_t* left) {
    // Read as one line, the edge runs L K J I X A B C D E F G H, from bottom left through the
    // corner to above right. The directional modes below smooth along this line.
    const int X = top[-1];
    const int A = top[0], B = top[1], C = top[2], D = top[3], E = top[4], F = top[5], G = top[6],
              H = top[7];
    const int I = left[0], J = left[1], K = left[2], L = left[3];
    auto at = [&](int x, int y) -> std::uint8_t& { return dst[y * stride + x]; };
    switch (mode) {
        case kBDc: {
            // Always eight pixels, with no test for the frame's edge: unlike the whole-block DC
            // mode, this one does average border values in.
            const int dc = (A + B + C + D + I + J + K + L + 4) >> 3;
            for (int y = 0; y < 4; ++y) std::memset(dst + y * stride, dc, 4);
            break;
        }
        case kBTm:
            for (int y = 0; y < 4; ++y) {
                const int d = left[y] - X;
                for (int x = 0; x < 4; ++x) at(x, y) = Clip(top[x] + d);
            }
            break;
        case kBVe: {
            // Unlike the whole-block vertical mode, the row above is smoothed first, so the last
            // column already needs E from above right.
            const std::uint8_t v[4] = {Avg3(X, A, B), Avg3(A, B, C), Avg3(B, C, D), Avg3(C, D, E)};
            for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, v, 4);
            break;
        }
        case kBHe: {
            // L is used twice in the last row because no pixel further down is available as an
            // edge.
            const std::uint8_t v[4] = {Avg3(X, I, J), Avg3(I, J, K), Avg3(J, K, L), Avg3(K, L, L)};
            for (int y = 0; y < 4; ++y) std::memset(dst + y * stride, v[y], 4);
            break;
        }
        // Pixels with the same x + y share a value. The last, at(3, 3), would need a pixel beyond
        // H, so H is repeated.
        case kBLd:
            at(0, 0) = Avg3(A, B, C);
            at(1, 0) = at(0, 1) = Avg3(B, C, D);
            at(2, 0) = at(1, 1) = at(0, 2) = Avg3(C, D, E);
            at(3, 0) = at(2, 1) = at(1, 2) = at(0, 3) = Avg3(D, E, F);
            at(3, 1) = at(2, 2) = at(1, 3) = Avg3(E, F, G);
            at(3, 2) = at(2, 3) = Avg3(F, G, H);
            at(3, 3) = Avg3(G, H, H);
            break;
        // Pixels with the same x - y share a value; the main diagonal is centred on the corner X.
        case kBRd:
            at(0, 3) = Avg3(J, K, L);
            at(0, 2) = at(1, 3) = Avg3(I, J, K);
            at(0, 1) = at(1, 2) = at(2, 3) = Avg3(X, I, J);
            at(0, 0) = at(1, 1) = at(2, 2) = at(3, 3) = Avg3(A, X, I);
            at(1, 0) = at(2, 1) = at(3, 2) = Avg3(B, A, X);
            at(2, 0) = at(3, 1) = Avg3(C, B, A);
            at(3, 0) = Avg3(D, C, B);
            break;
        // A steeper slope: a pixel's value recurs two rows down and one column right. The even
        // rows start from two-tap averages, the odd ones from three-tap.
        case kBVr:
            at(0, 0) = at(1, 2) = Avg2(X, A);
            at(1, 0) = at(2, 2) = Avg2(A, B);
            at(2, 0) = at(3, 2) = Avg2(B, C);
            at(3, 0) = Avg2(C, D);
            at(0, 3) = Avg3(K, J, I);
            at(0, 2) = Avg3(J, I, X);
            at(0, 1) = at(1, 3) = Avg3(I, X, A);
            at(1, 1) = at(2, 3) = Avg3(X, A, B);
            at(2, 1) = at(3, 3) = Avg3(A, B, C);
            at(3, 1) = Avg3(B, C, D);
            break;
        // Values recur two rows down and one column left, except at(3, 2) and at(3, 3), which do
        // not continue the pattern with Avg2(E, F) and Avg3(E, F, G). VP8 defines them this way,
        // so making them regular would break decoding.
        case kBVl:
            at(0, 0) = Avg2(A, B);
            at(1, 0) = at(0, 2) = Avg2(B, C);
            at(2, 0) = at(1, 2) = Avg2(C, D);
            at(3, 0) = at(2, 2) = Avg2(D, E);
            at(0, 1) = Avg3(A, B, C);
            at(1, 1) = at(0, 3) = Avg3(B, C, D);
            at(2, 1) = at(1, 3) = Avg3(C, D, E);
            at(3, 1) = at(2, 3) = Avg3(D, E, F);
            at(3, 2) = Avg3(E, F, G);
            at(3, 3) = Avg3(F, G, H);
            break;
        // The counterpart of kBVr along the left edge: values recur one row down and two columns
        // right.
        case kBHd:
            at(0, 0) = at(2, 1) = Avg2(I, X);
            at(0, 1) = at(2, 2) = Avg2(J, I);
            at(0, 2) = at(2, 3) = Avg2(K, J);
            at(0, 3) = Avg2(L, K);
            at(3, 0) = Avg3(A, B, C);
            at(2, 0) = Avg3(X, A, B);
            at(1, 0) = at(3, 1) = Avg3(I, X, A);
            at(1, 1) = at(3, 2) = Avg3(J, I, X);
            at(1, 2) = at(3, 3) = Avg3(K, J, I);
            at(1, 3) = Avg3(L, K, J);
            break;
        // Uses the left column alone. Positions whose direction leads below L are filled with L
        // itself.
        default:  // kBHu
            at(0, 0) = Avg2(I, J);
            at(2, 0) = at(0, 1) = Avg2(J, K);
            at(2, 1) = at(0, 2) = Avg2(K, L);
            at(1, 0) = Avg3(I, J, K);
            at(3, 0) = at(1, 1) = Avg3(J, K, L);
            at(3, 1) = at(1, 2) = Avg3(K, L, L);
            at(3, 2) = at(2, 2) = at(0, 3) = at(1, 3) = at(2, 3) = at(3, 3) =
                static_cast<std::uint8_t>(L);
            break;
    }
}

// The nonzero bit has to be tested first. A luma block can have both bits set, dcOnly from the Y2
// block's DC and nonzero from its own tokens, and the DC-only path would then drop its AC
// coefficients. With neither bit set the prediction stands as it is.
void AddBlock(const Residual& res, int b, std::uint8_t* dst, std::ptrdiff_t stride) {
    if (res.nonzero & (1u << b)) {
        AddInverseDct(res.coeffs + b * 16, dst, stride);
    } else if (res.dcOnly & (1u << b)) {
        AddDcOnly(res.coeffs + b * 16, dst, stride);
    }
}

}  // namespace

namespace {

void PlainInverseDct(const std::int16_t* in, std::uint8_t* dst, std::ptrdiff_t stride) {
    // x * sqrt(2) * cos(pi / 8) and x * sqrt(2) * sin(pi / 8) in 16-bit fixed
    // point, the first as x plus a fraction since the factor exceeds one.
    // Products in 64 bits: damaged data can push the second pass's inputs
    // past what 32 bits hold.
    auto mulCos = [](int x) { return x + static_cast<int>((std::int64_t{x} * 20091) >> 16); };
    // The shift rounds down, also below zero: mulSin(100) is 54 and mulSin(-100) is -55. The SIMD
    // path rounds the same way, which its agreement with this one relies on.
    auto mulSin = [](int x) { return static_cast<int>((std::int64_t{x} * 35468) >> 16); };
    int tmp[16];
    // Columns first, kept at full scale in tmp; rounding and the division by 8 wait for the second
    // pass, as rounding here as well would change the pixels.
    for (int i = 0; i < 4; ++i) {
        const int a = in[i] + in[8 + i];
        const int b = in[i] - in[8 + i];
        const int c = mulSin(in[4 + i]) - mulCos(in[12 + i]);
        const int d = mulCos(in[4 + i]) + mulSin(in[12 + i]);
        tmp[i] = a + d;
        tmp[12 + i] = a - d;
        tmp[4 + i] = b + c;
        tmp[8 + i] = b - c;
    }
    for (int i = 0; i < 4; ++i) {
        const int* t = tmp + i * 4;
        const int a = t[0] + t[2];
        const int b = t[0] - t[2];
        const int c = mulSin(t[1]) - mulCos(t[3]);
        const int d = mulCos(t[1]) + mulSin(t[3]);
        std::uint8_t* row = dst + i * stride;
        row[0] = Clip(row[0] + ((a + d + 4) >> 3));
        row[3] = Clip(row[3] + ((a - d + 4) >> 3));
        row[1] = Clip(row[1] + ((b + c + 4) >> 3));
        row[2] = Clip(row[2] + ((b - c + 4) >> 3));
    }
}

#if defined(__SSE2__)
// The same transform in 16-bit lanes, each pass on four rows at once. Exact
// for every coefficient a valid stream gives (damaged ones may wrap).
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    // Only the low four lanes of each register count. On return a and c still carry another row in
    // their upper lanes, which the following steps compute on but never store.
    const __m128i ab = _mm_unpacklo_epi16(a, b), cd = _mm_unpacklo_epi16(c, d);
    const __m128i lo = _mm_unpacklo_epi32(ab, cd), hi = _mm_unpackhi_epi32(ab, cd);
    a = lo;
    b = _mm_srli_si128(lo, 8);
    c = hi;
    d = _mm_srli_si128(hi, 8);
}

// One butterfly across four registers, the vector form of either loop in PlainInverseDct. The
// outputs replace the inputs in row order, ready for Transpose4.
inline void Pass(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    const __m128i kCos = _mm_set1_epi16(20091);
    // For x = 100 the high product with -30068 is -46, and adding x gives 54, the same as the
    // scalar mulSin.
    const __m128i kSin = _mm_set1_epi16(static_cast<short>(35468 - 65536));
    auto mulCos = [&](__m128i x) { return _mm_add_epi16(x, _mm_mulhi_epi16(x, kCos)); };
    // 35468 does not fit a signed lane: x * (35468 - 65536) >> 16, plus x.
    auto mulSin = [&](__m128i x) { return _mm_add_epi16(x, _mm_mulhi_epi16(x, kSin)); };
    const __m128i a = _mm_add_epi16(r0, r2);
    const __m128i b = _mm_sub_epi16(r0, r2);
    const __m128i c = _mm_sub_epi16(mulSin(r1), mulCos(r3));
    const __m128i d = _mm_add_epi16(mulCos(r1), mulSin(r3));
    r0 = _mm_add_epi16(a, d);
    r1 = _mm_add_epi16(b, c);
    r2 = _mm_sub_epi16(b, c);
    r3 = _mm_sub_epi16(a, d);
}

void Sse2InverseDct(const std::int16_t* in, std::uint8_t* dst, std::ptrdiff_t stride) {
    __m128i r0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    __m128i r1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4));
    __m128i r2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8));
    __m128i r3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 12));
    // The registers hold rows, so the first pass works down the columns as the plain version does.
    // The first transpose turns the second pass onto the rows, and the second one restores row
    // order for the adding below.
    Pass(r0, r1, r2, r3);
    Transpose4(r0, r1, r2, r3);
    Pass(r0, r1, r2, r3);
    Transpose4(r0, r1, r2, r3);
    const __m128i four = _mm_set1_epi16(4), zero = _mm_setzero_si128();
    __m128i* rows[4] = {&r0, &r1, &r2, &r3};
    for (int i = 0; i < 4; ++i) {
        std::uint8_t* p = dst + i * stride;
        std::int32_t pix;
        // Exactly four bytes are loaded and stored through memcpy: dst need not be aligned, and a
        // wider store would overwrite the pixels to the right of the block.
        std::memcpy(&pix, p, 4);
        const __m128i pred = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pix), zero);
        const __m128i res = _mm_srai_epi16(_mm_add_epi16(*rows[i], four), 3);
        // The unsigned saturation of the pack does the work of Clip, limiting each sum to 0..255.
        pix = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(pred, res), zero));
        std::memcpy(p, &pix, 4);
    }
}
#endif

}  // namespace

void AddInverseDct(const std::int16_t* in, std::uint8_t* dst, std::ptrdiff_t stride) {
#if defined(__SSE2__)
    // The switch is looked up for every block, and a build without SSE2 has just the plain path.
    if (!PlainPathOnly()) return Sse2InverseDct(in, dst, stride);
#endif
    PlainInverseDct(in, dst, stride);
}

// Equals the full transform when in[0] is the only coefficient, since a lone DC passes through
// both passes unchanged. A DC of 80 adds (80 + 4) >> 3 = 10 to each of the 16 pixels.
void AddDcOnly(const std::int16_t* in, std::uint8_t* dst, std::ptrdiff_t stride) {
    const int dc = (in[0] + 4) >> 3;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) dst[y * stride + x] = Clip(dst[y * stride + x] + dc);
    }
}

// Spreads the Y2 block over the macroblock: out[b] becomes the DC of luma block b. Only sums and
// differences are involved, columns first and then rows. A lone in[0] of 24 gives (24 + 3) >> 3 =
// 3 in all 16 outputs.
void InverseWht(const std::int16_t* in, std::int16_t* out) {
    int tmp[16];
    for (int i = 0; i < 4; ++i) {
        const int a = in[i] + in[12 + i];
        const int b = in[4 + i] + in[8 + i];
        const int c = in[4 + i] - in[8 + i];
        const int d = in[i] - in[12 + i];
        tmp[i] = a + b;
        tmp[4 + i] = c + d;
        tmp[8 + i] = a - b;
        tmp[12 + i] = d - c;
    }
    for (int i = 0; i < 4; ++i) {
        const int* t = tmp + i * 4;
        const int a = t[0] + t[3];
        const int b = t[1] + t[2];
        const int c = t[1] - t[2];
        const int d = t[0] - t[3];
        // The rounding term is 3, not the 4 of the DCT, and the two are not interchangeable: a sum
        // of 4 gives 0 here but would give 1 with 4.
        out[i * 4 + 0] = static_cast<std::int16_t>((a + b + 3) >> 3);
        out[i * 4 + 1] = static_cast<std::int16_t>((c + d + 3) >> 3);
        out[i * 4 + 2] = static_cast<std::int16_t>((a - b + 3) >> 3);
        out[i * 4 + 3] = static_cast<std::int16_t>((d - c + 3) >> 3);
    }
}

// Predicts and completes one macroblock at (mbx, mby), counted in macroblocks. The coefficients
// must already be dequantised, with the Y2 block folded into the luma DCs, as ReadResidual leaves
// them.
void ReconstructMacroblock(Frame& f, int mbx, int mby, const MacroblockModes& modes,
                           const Residual& res) {
    const std::ptrdiff_t ys = f.yStride, cs = f.uvStride;
    std::uint8_t* y = f.y + mby * 16 * ys + mbx * 16;
    std::uint8_t* u = f.u + mby * 8 * cs + mbx * 8;
    std::uint8_t* v = f.v + mby * 8 * cs + mbx * 8;
    const bool haveAbove = mby > 0, haveLeft = mbx > 0;
    if (modes.luma == kBPred) {
        // Above right of the macroblock: the next one's bottom row above, or
        // on the last column the row's last pixel repeated; 127 on the top
        // row (the border). Sub-blocks on the right column below the first
        // row take these same pixels.
        std::uint8_t aboveRight[4];
        const std::uint8_t* ar = y - ys + 16;
        if (mby > 0 && mbx == f.mbw - 1) {
            std::memset(aboveRight, y[-ys + 15], 4);
        } else {
            std::memcpy(aboveRight, ar, 4);
        }
        // Prediction and residual alternate, because each sub-block's finished pixels are the edge
        // of those to its right and below. Predicting all 16 first would feed them incomplete
        // neighbours.
        for (int sb = 0; sb < 16; ++sb) {
            const int sx = sb & 3, sy = sb >> 2;
            std::uint8_t* dst = y + sy * 4 * ys + sx * 4;
            // Corner, four pixels above, four above right. PredictSub gets edge + 1, so that its
            // top[-1] is the corner.
            std::uint8_t edge[9];
            std::memcpy(edge, dst - ys - 1, 5);
            // Up to the third column the pixels above right are already final: sub-block 5, for
            // instance, takes them from sub-block 2. In the last column they would belong to the
            // next macroblock, which below the first row is not built yet, hence the saved four.
            if (sx < 3) {
                std::memcpy(edge + 5, dst - ys + 4, 4);
            } else {
                std::memcpy(edge + 5, aboveRight, 4);
            }
            const std::uint8_t left[4] = {dst[-1], dst[ys - 1], dst[2 * ys - 1], dst[3 * ys - 1]};
            PredictSub(dst, ys, modes.sub[sb], edge + 1, left);
            AddBlock(res, sb, dst, ys);
        }
    } else {
        PredictBlock(y, ys, 16, modes.luma, haveAbove, haveLeft);
        // The whole block is predicted by now, so the residuals no longer influence any edge and
        // could be added in any order.
        for (int sb = 0; sb < 16; ++sb) {
            AddBlock(res, sb, y + (sb >> 2) * 4 * ys + (sb & 3) * 4, ys);
        }
    }
    PredictBlock(u, cs, 8, modes.chroma, haveAbove, haveLeft);
    PredictBlock(v, cs, 8, modes.chroma, haveAbove, haveLeft);
    // Each chroma plane has four blocks in two rows of two: b = 3 lands at row 4, column 4, and
    // takes coefficients 19 for U and 23 for V.
    for (int b = 0; b < 4; ++b) {
        AddBlock(res, 16 + b, u + (b >> 1) * 4 * cs + (b & 1) * 4, cs);
        AddBlock(res, 20 + b, v + (b >> 1) * 4 * cs + (b & 1) * 4, cs);
    }
}

}  // namespace vp8
