// The loop filters over the finished frame, macroblock by macroblock in
// coding order as VP8 requires (each edge sees the ones filtered before it):
// the normal filter on all three planes, the simple one on luma alone.
#include <cstdlib>

#include "imaging/codecs/webp_vp8_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vp8 {
namespace {

// Smooths the block edges of a decoded frame in place, one macroblock row per FilterRow call.
// FilterRow picks a scalar or an SSE2 macroblock routine, and both walk the edges in the same
// order: left edge, inner vertical edges, top edge, inner horizontal edges. Each edge goes through
// a decision (limits on pixel differences) and then an adjustment of the pixels nearest to it.
// Later edges read what earlier ones wrote, so rows must come top to bottom and macroblocks left
// to right. The two paths must give identical pixels, so a change to one needs its twin in the
// other.
inline int Clamp128(int v) {
    return v < -128 ? -128 : v > 127 ? 127 : v;
}
// Undoes the "- 128" that callers apply to pixels, clamping first so that the result fits a byte:
// 130 becomes 127 and is stored as 255.
inline std::uint8_t ToPixel(int v) {
    return static_cast<std::uint8_t>(Clamp128(v) + 128);
}

// The pixels across an edge at p, `step` apart: p[-4 step] .. p[3 step].
struct Edge {
    // Points at q0, the first pixel after the edge, so negative indexes lie before it. A step of 1
    // crosses a vertical edge, a step of one stride a horizontal one.
    std::uint8_t* p;
    std::ptrdiff_t step;
    std::uint8_t& at(int i) const { return p[i * step]; }
};

// Adjusts p0 and q0 (and with outer taps p1 - q1 in the estimate); returns
// the step taken by q0.
inline int CommonAdjust(const Edge& e, bool outerTaps) {
    const int p1 = e.at(-2) - 128, p0 = e.at(-1) - 128, q0 = e.at(0) - 128, q1 = e.at(1) - 128;
    // With p1 = p0 = 100 and q0 = q1 = 108, the outer taps give -8 + 24 = 16, and both sides move
    // by 2, to 102 and 106. Without them a is 24 and both move by 3.
    int a = Clamp128((outerTaps ? Clamp128(p1 - q1) : 0) + 3 * (q0 - p0));
    // The two roundings differ on purpose: a = 4 gives b = 7 >> 3 = 0 but a step of 8 >> 3 = 1 for
    // q0. Clamping before the shift keeps both steps within -16..15.
    const int b = Clamp128(a + 3) >> 3;
    a = Clamp128(a + 4) >> 3;
    e.at(0) = ToPixel(q0 - a);
    e.at(-1) = ToPixel(p0 + b);
    return a;
}

inline bool EdgeSmallEnough(const Edge& e, int edgeLimit) {
    // The step across the edge counts double and the outer pair half: 100, 100 | 108, 108 gives 16
    // + 4 = 20, so it is filtered from a limit of 20 up.
    return std::abs(e.at(-1) - e.at(0)) * 2 + (std::abs(e.at(-2) - e.at(1)) >> 1) <= edgeLimit;
}

inline bool ShouldFilter(const Edge& e, int interior, int edgeLimit) {
    const int p3 = e.at(-4), p2 = e.at(-3), p1 = e.at(-2), p0 = e.at(-1);
    const int q0 = e.at(0), q1 = e.at(1), q2 = e.at(2), q3 = e.at(3);
    // A difference above `interior` on either side is taken as picture detail and leaves the pixel
    // line untouched. p3 and q3 are only read, here and in the filters.
    return EdgeSmallEnough(e, edgeLimit) && std::abs(p3 - p2) <= interior &&
           std::abs(p2 - p1) <= interior && std::abs(p1 - p0) <= interior &&
           std::abs(q3 - q2) <= interior && std::abs(q2 - q1) <= interior &&
           std::abs(q1 - q0) <= interior;
}

// True when either side already has a jump next to the edge. Callers then move p0 and q0 alone, so
// that the detail is not smeared outwards.
inline bool HighVariance(const Edge& e, int threshold) {
    return std::abs(e.at(-2) - e.at(-1)) > threshold || std::abs(e.at(1) - e.at(0)) > threshold;
}

// `count` pixels along an edge: `along` apart, `across` between the sides.
void SimpleEdge(std::uint8_t* p, std::ptrdiff_t across, std::ptrdiff_t along, int count,
                int edgeLimit) {
    for (int i = 0; i < count; ++i) {
        const Edge e{p + i * along, across};
        if (EdgeSmallEnough(e, edgeLimit)) CommonAdjust(e, true);
    }
}

void MacroblockEdge(std::uint8_t* p, std::ptrdiff_t across, std::ptrdiff_t along, int count,
                    int edgeLimit, int interior, int hev) {
    for (int i = 0; i < count; ++i) {
        const Edge e{p + i * along, across};
        if (!ShouldFilter(e, interior, edgeLimit)) continue;
        if (HighVariance(e, hev)) {
            CommonAdjust(e, true);
            continue;
        }
        // All six pixels are read before the first write, since each new value must come from the
        // unfiltered ones.
        const int p2 = e.at(-3) - 128, p1 = e.at(-2) - 128, p0 = e.at(-1) - 128;
        const int q0 = e.at(0) - 128, q1 = e.at(1) - 128, q2 = e.at(2) - 128;
        // For 100, 100, 100 | 108, 108, 108, w is 16 and the taps 27, 18 and 9 give 3, 2 and 1.
        // The line becomes 101, 102, 103 | 105, 106, 107, an even ramp.
        const int w = Clamp128(Clamp128(p1 - q1) + 3 * (q0 - p0));
        int a = Clamp128((27 * w + 63) >> 7);
        e.at(0) = ToPixel(q0 - a);
        e.at(-1) = ToPixel(p0 + a);
        a = Clamp128((18 * w + 63) >> 7);
        e.at(1) = ToPixel(q1 - a);
        e.at(-2) = ToPixel(p1 + a);
        a = Clamp128((9 * w + 63) >> 7);
        e.at(2) = ToPixel(q2 - a);
        e.at(-3) = ToPixel(p2 + a);
    }
}

void SubblockEdge(std::uint8_t* p, std::ptrdiff_t across, std::ptrdiff_t along, int count,
                  int edgeLimit, int interior, int hev) {
    for (int i = 0; i < count; ++i) {
        const Edge e{p + i * along, across};
        if (!ShouldFilter(e, interior, edgeLimit)) continue;
        // Must be taken before CommonAdjust, which changes the p0 and q0 it compares.
        const bool high = HighVariance(e, hev);
        // The outer taps join the estimate only at high variance. Otherwise p1 and q1 move by half
        // of q0's step, rounded up: 100, 100 | 108, 108 has a step of 3, then a = 2, and ends as
        // 102, 103 | 105, 106.
        const int a = (CommonAdjust(e, high) + 1) >> 1;
        if (!high) {
            e.at(1) = ToPixel(e.at(1) - 128 - a);
            e.at(-2) = ToPixel(e.at(-2) - 128 + a);
        }
    }
}

#if defined(__SSE2__)
// The same filters on 16 lanes at once: one lane per pixel along the edge,
// p3 .. q3 the eight pixels across it. Signed values are the pixels - 128;
// saturating 8-bit arithmetic gives exactly the clamps the filters take.
struct Lanes {
    __m128i p3, p2, p1, p0, q0, q1, q2, q3;
};

inline __m128i AbsDiff(__m128i a, __m128i b) {
    // Of the two saturating differences one is zero, so OR yields the absolute value without
    // widening.
    return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}
// All-ones where a <= b (unsigned bytes).
inline __m128i AtMost(__m128i a, __m128i b) {
    // SSE2 has no unsigned byte comparison; a - b saturates to zero exactly when a <= b.
    return _mm_cmpeq_epi8(_mm_subs_epu8(a, b), _mm_setzero_si128());
}
inline __m128i Splat(int v) {
    return _mm_set1_epi8(static_cast<char>(v));
}
inline __m128i Flip(__m128i v) {
    // Toggling the top bit maps pixel 0..255 to signed -128..127, and a second call maps it back.
    return _mm_xor_si128(v, Splat(0x80));
}

// Arithmetic shift of signed bytes.
template <int n>
inline __m128i Sra8(__m128i v) {
    // SSE2 cannot shift bytes. Doubling each byte puts it in the top half of a 16-bit lane, so a
    // shift by 8 + n drops the copy and keeps the sign. The results fit a byte, so the pack does
    // not saturate.
    const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8 + n);
    const __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8 + n);
    return _mm_packs_epi16(lo, hi);
}

inline __m128i EdgeMask(const Lanes& l, int edgeLimit) {
    const __m128i d0 = AbsDiff(l.p0, l.q0);
    // The 16-bit shift lets a bit of the upper byte fall into the lower one; 0x7f clears it.
    const __m128i d1 = _mm_and_si128(_mm_srli_epi16(AbsDiff(l.p1, l.q1), 1), Splat(0x7f));
    // The sum saturates at 255 where the scalar code goes on counting. The answer is the same as
    // long as the limit is below 255; VP8's levels and interior limits, at most 63, give no more
    // than 193.
    return AtMost(_mm_adds_epu8(_mm_adds_epu8(d0, d0), d1), Splat(edgeLimit));
}

inline __m128i FilterMask(const Lanes& l, int interior, int edgeLimit) {
    // The largest of the six differences is within the limit exactly when all six are, so one
    // comparison replaces six.
    __m128i m = _mm_max_epu8(AbsDiff(l.p3, l.p2), AbsDiff(l.p2, l.p1));
    m = _mm_max_epu8(m, _mm_max_epu8(AbsDiff(l.p1, l.p0), AbsDiff(l.q1, l.q0)));
    m = _mm_max_epu8(m, _mm_max_epu8(AbsDiff(l.q3, l.q2), AbsDiff(l.q2, l.q1)));
    return _mm_and_si128(AtMost(m, Splat(interior)), EdgeMask(l, edgeLimit));
}

inline __m128i HevMask(const Lanes& l, int threshold) {
    const __m128i m = _mm_max_epu8(AbsDiff(l.p1, l.p0), AbsDiff(l.q1, l.q0));
    // "Above the threshold" is the inverse of AtMost, so a difference equal to the threshold does
    // not count as high variance, as in HighVariance.
    return _mm_xor_si128(AtMost(m, Splat(threshold)), _mm_set1_epi8(-1));
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// clamp(outer + 3 (q0 - p0)) in signed lanes.
inline __m128i BaseStep(__m128i outer, __m128i p0s, __m128i q0s) {
    const __m128i d = _mm_subs_epi8(q0s, p0s);
    // `outer` has to come first and d be added three times. For outer = -100 and d = 60 the sums
    // run -40, 20, 80, which is right; a 3 d saturated beforehand to 127 would give 27. As the
    // three additions go the same way, a sum that hits the limit stays there.
    return _mm_adds_epi8(_mm_adds_epi8(_mm_adds_epi8(outer, d), d), d);
}

// p0 and q0 moved by a base step where `mask`; returns the step of q0.
inline __m128i AdjustInner(Lanes& l, __m128i a, __m128i mask) {
    const __m128i p0s = Flip(l.p0), q0s = Flip(l.q0);
    const __m128i b = Sra8<3>(_mm_adds_epi8(a, Splat(3)));
    const __m128i f = Sra8<3>(_mm_adds_epi8(a, Splat(4)));
    l.q0 = Select(mask, Flip(_mm_subs_epi8(q0s, f)), l.q0);
    l.p0 = Select(mask, Flip(_mm_adds_epi8(p0s, b)), l.p0);
    // Not masked: it holds a step even for lanes that were left alone, so callers must apply their
    // own mask to anything they derive from it.
    return f;
}

void Sse2Simple(Lanes& l, int edgeLimit) {
    const __m128i mask = EdgeMask(l, edgeLimit);
    const __m128i outer = _mm_subs_epi8(Flip(l.p1), Flip(l.q1));
    AdjustInner(l, BaseStep(outer, Flip(l.p0), Flip(l.q0)), mask);
}

void Sse2Subblock(Lanes& l, int edgeLimit, int interior, int hevThreshold) {
    const __m128i mask = FilterMask(l, interior, edgeLimit);
    // Both masks are taken before AdjustInner overwrites p0 and q0 in `l`.
    const __m128i hev = HevMask(l, hevThreshold);
    const __m128i p1s = Flip(l.p1), q1s = Flip(l.q1);
    // Clearing the outer term where variance is low does per lane what the scalar code does with
    // its `outerTaps` flag.
    const __m128i outer = _mm_and_si128(_mm_subs_epi8(p1s, q1s), hev);
    const __m128i f = AdjustInner(l, BaseStep(outer, Flip(l.p0), Flip(l.q0)), mask);
    const __m128i a = Sra8<1>(_mm_adds_epi8(f, Splat(1)));
    // p1 and q1 move only in lanes that are filtered and not of high variance.
    const __m128i outerMask = _mm_andnot_si128(hev, mask);
    l.q1 = Select(outerMask, Flip(_mm_subs_epi8(q1s, a)), l.q1);
    l.p1 = Select(outerMask, Flip(_mm_adds_epi8(p1s, a)), l.p1);
}

void Sse2Macroblock(Lanes& l, int edgeLimit, int interior, int hevThreshold) {
    const __m128i mask = FilterMask(l, interior, edgeLimit);
    const __m128i hev = HevMask(l, hevThreshold);
    const __m128i p2s = Flip(l.p2), p1s = Flip(l.p1), p0s = Flip(l.p0);
    const __m128i q0s = Flip(l.q0), q1s = Flip(l.q1), q2s = Flip(l.q2);
    const __m128i w = BaseStep(_mm_subs_epi8(p1s, q1s), p0s, q0s);
    // High variance: p0 and q0 alone, from w.
    Lanes hv = l;
    // Works on a copy, so that `l` keeps its pixels for the selection below.
    AdjustInner(hv, w, _mm_and_si128(mask, hev));
    // Otherwise the wide filter: (27 w + 63) >> 7, then 18 and 9, in 16 bits.
    const __m128i wlo = _mm_srai_epi16(_mm_unpacklo_epi8(w, w), 8);
    // Widened with sign to 16 bits, since 27 x -128 = -3456 does not fit a byte.
    const __m128i whi = _mm_srai_epi16(_mm_unpackhi_epi8(w, w), 8);
    auto tap = [&](int k) {
        const __m128i kk = _mm_set1_epi16(static_cast<short>(k)), r = _mm_set1_epi16(63);
        const __m128i lo = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(wlo, kk), r), 7);
        const __m128i hi = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(whi, kk), r), 7);
        return _mm_packs_epi16(lo, hi);
    };
    const __m128i a27 = tap(27), a18 = tap(18), a9 = tap(9);
    const __m128i wide = _mm_andnot_si128(hev, mask);
    // Three cases meet here: wide lanes take the new value, high-variance lanes the one from `hv`,
    // and unfiltered lanes their old pixel, which `hv` still holds.
    l.q0 = Select(wide, Flip(_mm_subs_epi8(q0s, a27)), hv.q0);
    l.p0 = Select(wide, Flip(_mm_adds_epi8(p0s, a27)), hv.p0);
    // Outside the wide lanes the old pixel stays, because the high-variance filter does not touch
    // p1, q1, p2 or q2.
    l.q1 = Select(wide, Flip(_mm_subs_epi8(q1s, a18)), l.q1);
    l.p1 = Select(wide, Flip(_mm_adds_epi8(p1s, a18)), l.p1);
    l.q2 = Select(wide, Flip(_mm_subs_epi8(q2s, a9)), l.q2);
    l.p2 = Select(wide, Flip(_mm_adds_epi8(p2s, a9)), l.p2);
}

enum class Kind { Simple, Subblock, Macroblock };

inline void Run(Kind k, Lanes& l, int edgeLimit, int interior, int hev) {
    // The simple filter ignores `interior` and `hev`; its callers pass 0 for both.
    if (k == Kind::Simple) {
        Sse2Simple(l, edgeLimit);
    } else if (k == Kind::Subblock) {
        Sse2Subblock(l, edgeLimit, interior, hev);
    } else {
        Sse2Macroblock(l, edgeLimit, interior, hev);
    }
}

inline __m128i Load16(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i Load8x2(const std::uint8_t* a, const std::uint8_t* b) {
    // Reads exactly eight bytes from each pointer, `a` into the low half and `b` into the high
    // half. Store8x2 splits them the same way.
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}
inline void Store8x2(std::uint8_t* a, std::uint8_t* b, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(a), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_srli_si128(v, 8));
}

// A horizontal edge (rows across it) of 16 luma pixels, or 8 of each chroma
// plane side by side (`u2` set).
void HorizontalEdge(Kind k, std::uint8_t* p, std::uint8_t* p2, std::ptrdiff_t s, int edgeLimit,
                    int interior, int hev) {
    Lanes l;
    // Listed in row order, so that entry i is the row (i - 4) strides from the edge. Four rows
    // must exist above `p`.
    __m128i* v[8] = {&l.p3, &l.p2, &l.p1, &l.p0, &l.q0, &l.q1, &l.q2, &l.q3};
    for (int i = 0; i < 8; ++i) {
        *v[i] = p2 ? Load8x2(p + (i - 4) * s, p2 + (i - 4) * s) : Load16(p + (i - 4) * s);
    }
    Run(k, l, edgeLimit, interior, hev);
    // Rows 0 and 7 are p3 and q3, which no filter changes, so they are not written back.
    for (int i = 1; i < 7; ++i) {
        if (p2) {
            Store8x2(p + (i - 4) * s, p2 + (i - 4) * s, *v[i]);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + (i - 4) * s), *v[i]);
        }
    }
}

// A vertical edge of 16 rows: rows 0..7 from `a`, 8..15 from `b` (the two
// chroma planes, or the luma rows going on).
void VerticalEdge(Kind k, std::uint8_t* a, std::uint8_t* b, std::ptrdiff_t s, int edgeLimit,
                  int interior, int hev) {
    // Starts four pixels left of the edge, so that the eight bytes of a row are p3 .. q3.
    auto row = [&](int r) -> std::uint8_t* { return (r < 8 ? a + r * s : b + (r - 8) * s) - 4; };
    __m128i t[8];
    for (int i = 0; i < 8; ++i) {
        // The filters want one register per column, so the 16 rows of 8 pixels are transposed in
        // steps of 1, 2, 4 and 8 bytes. Here rows 2i and 2i + 1 are interleaved.
        t[i] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row(2 * i))),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row(2 * i + 1))));
    }
    __m128i u[8];
    for (int i = 0; i < 4; ++i) {
        u[2 * i] = _mm_unpacklo_epi16(t[2 * i], t[2 * i + 1]);
        u[2 * i + 1] = _mm_unpackhi_epi16(t[2 * i], t[2 * i + 1]);
    }
    // u[0], u[1]: rows 0-3 columns 0-3 and 4-7; u[2], u[3]: rows 4-7; ...
    const __m128i v0 = _mm_unpacklo_epi32(u[0], u[2]), v1 = _mm_unpackhi_epi32(u[0], u[2]);
    const __m128i v2 = _mm_unpacklo_epi32(u[1], u[3]), v3 = _mm_unpackhi_epi32(u[1], u[3]);
    const __m128i w0 = _mm_unpacklo_epi32(u[4], u[6]), w1 = _mm_unpackhi_epi32(u[4], u[6]);
    const __m128i w2 = _mm_unpacklo_epi32(u[5], u[7]), w3 = _mm_unpackhi_epi32(u[5], u[7]);
    Lanes l;
    // Each half of v0 .. v3 is one column of rows 0-7, and w0 .. w3 hold rows 8-15. Joining
    // matching halves gives whole columns, from p3 on the left to q3 on the right.
    l.p3 = _mm_unpacklo_epi64(v0, w0);
    l.p2 = _mm_unpackhi_epi64(v0, w0);
    l.p1 = _mm_unpacklo_epi64(v1, w1);
    l.p0 = _mm_unpackhi_epi64(v1, w1);
    l.q0 = _mm_unpacklo_epi64(v2, w2);
    l.q1 = _mm_unpackhi_epi64(v2, w2);
    l.q2 = _mm_unpacklo_epi64(v3, w3);
    l.q3 = _mm_unpackhi_epi64(v3, w3);
    Run(k, l, edgeLimit, interior, hev);
    // Back to rows: column pairs, then quads, then whole rows.
    const __m128i c01lo = _mm_unpacklo_epi8(l.p3, l.p2), c01hi = _mm_unpackhi_epi8(l.p3, l.p2);
    const __m128i c23lo = _mm_unpacklo_epi8(l.p1, l.p0), c23hi = _mm_unpackhi_epi8(l.p1, l.p0);
    const __m128i c45lo = _mm_unpacklo_epi8(l.q0, l.q1), c45hi = _mm_unpackhi_epi8(l.q0, l.q1);
    const __m128i c67lo = _mm_unpacklo_epi8(l.q2, l.q3), c67hi = _mm_unpackhi_epi8(l.q2, l.q3);
    const __m128i q[8] = {
        _mm_unpacklo_epi16(c01lo, c23lo), _mm_unpackhi_epi16(c01lo, c23lo),
        _mm_unpacklo_epi16(c45lo, c67lo), _mm_unpackhi_epi16(c45lo, c67lo),
        _mm_unpacklo_epi16(c01hi, c23hi), _mm_unpackhi_epi16(c01hi, c23hi),
        _mm_unpacklo_epi16(c45hi, c67hi), _mm_unpackhi_epi16(c45hi, c67hi),
    };
    // q[0]: rows 0-3 columns 0-3, q[1]: rows 4-7 columns 0-3, q[2], q[3]: the
    // same rows' columns 4-7; q[4..7] likewise for rows 8-15.
    for (int half = 0; half < 2; ++half) {
        const __m128i* h = q + 4 * half;
        const __m128i r01 = _mm_unpacklo_epi32(h[0], h[2]), r23 = _mm_unpackhi_epi32(h[0], h[2]);
        const __m128i r45 = _mm_unpacklo_epi32(h[1], h[3]), r67 = _mm_unpackhi_epi32(h[1], h[3]);
        const int base = 8 * half;
        // Whole eight-pixel rows are stored, so p3 and q3 are rewritten with the values they had.
        Store8x2(row(base + 0), row(base + 1), r01);
        Store8x2(row(base + 2), row(base + 3), r23);
        Store8x2(row(base + 4), row(base + 5), r45);
        Store8x2(row(base + 6), row(base + 7), r67);
    }
}

void Sse2FilterMacroblock(Frame& f, const FrameHeader& h, const FilterParams& fp, int mbx,
                          int mby) {
    const std::ptrdiff_t ys = f.yStride, cs = f.uvStride;
    // Macroblock edges get a limit 4 higher than inner ones: level 20 with interior 10 gives 54
    // here and 50 inside.
    const int mbLimit = (fp.level + 2) * 2 + fp.interior;
    const int subLimit = fp.level * 2 + fp.interior;
    const int I = fp.interior, hev = fp.hevThreshold;
    std::uint8_t* y = f.y + mby * 16 * ys + mbx * 16;
    if (h.simpleFilter) {
        // The first column has no pixels to the left of its edge, and the first row none above it,
        // so those edges are skipped.
        if (mbx > 0) VerticalEdge(Kind::Simple, y, y + 8 * ys, ys, mbLimit, 0, 0);
        if (fp.inner) {
            for (int x = 4; x < 16; x += 4) {
                VerticalEdge(Kind::Simple, y + x, y + x + 8 * ys, ys, subLimit, 0, 0);
            }
        }
        if (mby > 0) HorizontalEdge(Kind::Simple, y, nullptr, ys, mbLimit, 0, 0);
        if (fp.inner) {
            for (int r = 4; r < 16; r += 4) {
                HorizontalEdge(Kind::Simple, y + r * ys, nullptr, ys, subLimit, 0, 0);
            }
        }
        return;
    }
    std::uint8_t* u = f.u + mby * 8 * cs + mbx * 8;
    std::uint8_t* v = f.v + mby * 8 * cs + mbx * 8;
    if (mbx > 0) {
        VerticalEdge(Kind::Macroblock, y, y + 8 * ys, ys, mbLimit, I, hev);
        // Eight rows of U and eight of V fill the 16 lanes, so one call serves both planes.
        VerticalEdge(Kind::Macroblock, u, v, cs, mbLimit, I, hev);
    }
    if (fp.inner) {
        for (int x = 4; x < 16; x += 4) {
            VerticalEdge(Kind::Subblock, y + x, y + x + 8 * ys, ys, subLimit, I, hev);
        }
        // A chroma block is 8 x 8, with a single inner edge at 4 where luma has three.
        VerticalEdge(Kind::Subblock, u + 4, v + 4, cs, subLimit, I, hev);
    }
    if (mby > 0) {
        HorizontalEdge(Kind::Macroblock, y, nullptr, ys, mbLimit, I, hev);
        HorizontalEdge(Kind::Macroblock, u, v, cs, mbLimit, I, hev);
    }
    if (fp.inner) {
        for (int r = 4; r < 16; r += 4) {
            HorizontalEdge(Kind::Subblock, y + r * ys, nullptr, ys, subLimit, I, hev);
        }
        HorizontalEdge(Kind::Subblock, u + 4 * cs, v + 4 * cs, cs, subLimit, I, hev);
    }
}
#endif

// The scalar counterpart of Sse2FilterMacroblock: the same limits, edge order and conditions, with
// each chroma plane filtered by its own call.
void PlainFilterMacroblock(Frame& f, const FrameHeader& h, const FilterParams& fp, int mbx,
                           int mby) {
    const std::ptrdiff_t ys = f.yStride, cs = f.uvStride;
    const int mbLimit = (fp.level + 2) * 2 + fp.interior;
    const int subLimit = fp.level * 2 + fp.interior;
    std::uint8_t* y = f.y + mby * 16 * ys + mbx * 16;
    if (h.simpleFilter) {
        if (mbx > 0) SimpleEdge(y, 1, ys, 16, mbLimit);
        if (fp.inner) {
            for (int x = 4; x < 16; x += 4) SimpleEdge(y + x, 1, ys, 16, subLimit);
        }
        if (mby > 0) SimpleEdge(y, ys, 1, 16, mbLimit);
        if (fp.inner) {
            for (int r = 4; r < 16; r += 4) SimpleEdge(y + r * ys, ys, 1, 16, subLimit);
        }
        return;
    }
    std::uint8_t* u = f.u + mby * 8 * cs + mbx * 8;
    std::uint8_t* v = f.v + mby * 8 * cs + mbx * 8;
    const int I = fp.interior, hev = fp.hevThreshold;
    if (mbx > 0) {
        MacroblockEdge(y, 1, ys, 16, mbLimit, I, hev);
        MacroblockEdge(u, 1, cs, 8, mbLimit, I, hev);
        MacroblockEdge(v, 1, cs, 8, mbLimit, I, hev);
    }
    if (fp.inner) {
        for (int x = 4; x < 16; x += 4) SubblockEdge(y + x, 1, ys, 16, subLimit, I, hev);
        SubblockEdge(u + 4, 1, cs, 8, subLimit, I, hev);
        SubblockEdge(v + 4, 1, cs, 8, subLimit, I, hev);
    }
    if (mby > 0) {
        MacroblockEdge(y, ys, 1, 16, mbLimit, I, hev);
        MacroblockEdge(u, cs, 1, 8, mbLimit, I, hev);
        MacroblockEdge(v, cs, 1, 8, mbLimit, I, hev);
    }
    if (fp.inner) {
        for (int r = 4; r < 16; r += 4) SubblockEdge(y + r * ys, ys, 1, 16, subLimit, I, hev);
        SubblockEdge(u + 4 * cs, cs, 1, 8, subLimit, I, hev);
        SubblockEdge(v + 4 * cs, cs, 1, 8, subLimit, I, hev);
    }
}

}  // namespace

void FilterRow(Frame& f, const FrameHeader& h, const FilterParams* rowParams, int mby) {
    // A frame level of 0 turns filtering off altogether, whatever the levels in `rowParams`.
    if (h.filterLevel == 0) return;
    auto filter = PlainFilterMacroblock;
#if defined(__SSE2__)
    // When PlainPathOnly() returns true, an SSE2 build runs the scalar code as well.
    if (!PlainPathOnly()) filter = Sse2FilterMacroblock;
#endif
    // `rowParams` needs one entry for each of the row's f.mbw macroblocks. Filtering a top edge
    // can change up to three pixel rows of the macroblock row above, so that row is final only
    // after this one is done.
    for (int mbx = 0; mbx < f.mbw; ++mbx) {
        // Level 0 skips the macroblock's own left, top and inner edges. Its right and bottom
        // pixels may still change when a neighbour with a nonzero level filters the shared edge.
        if (rowParams[mbx].level != 0) filter(f, h, rowParams[mbx], mbx, mby);
    }
}

}  // namespace vp8
