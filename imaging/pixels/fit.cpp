// The fit in fixed point. Each slot pixel's filter is separable: per axis a
// run of picture pixels and their 14-bit weights (summing to exactly 1, so a
// flat picture stays flat), worked out once per call. The vertical pass runs
// first, over the picture columns the slot needs, into one row of 16-bit
// sums with 6 fraction bits; the horizontal pass turns that row into the
// slot row. So the work memory is a row, never a copy of the picture, and
// the passes over the big picture are the simple ones (one weight for a
// whole row). Integer sums make the AVX2 loops give the very bytes of the
// SSE2 ones, the x86-64 baseline.
//
// The geometry is exact: with s = num / den (num a region side, den the
// picture side it was taken from), the scaled picture's left edge is
// ox = (RW·den - w·num) / (2·den), so which slot pixels it covers is
// decided in 64-bit integers, and a picture of the region's size lands on
// whole pixels.
#include "imaging/pixels/fit.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include "imaging/pixels/cpu_features.h"
#include "imaging/pixels/fit_bands.h"

namespace fit {

namespace {

constexpr int kWeightBits = 14;
constexpr std::int32_t kWeightOne = 1 << kWeightBits;
// Fraction bits of the vertical pass's sums: Lanczos-3 sums of bytes lie
// within -70 .. 325, which 6 fraction bits keep within 16 bits.
constexpr int kMidBits = 6;
constexpr int kVerticalShift = kWeightBits - kMidBits;
constexpr int kHorizontalShift = kWeightBits + kMidBits;
// Sides up to 2^28 keep the geometry's products (side x side x 2) within
// 64 bits and every pixel index within 32.
constexpr std::uint32_t kMaxSide = 1u << 28;
// Taps are stored in groups of four (zero weights at the end), the width of
// the AVX2 horizontal loop.
constexpr std::int32_t kTapGroup = 4;

double Lanczos3(double t) {
    t = std::fabs(t);
    if (t >= 3) return 0;
    if (t == 0) return 1;
    if (t == std::floor(t)) return 0;  // sin(k·pi) is not quite 0 in doubles
    const double x = std::numbers::pi * t;
    return 3 * std::sin(x) * std::sin(x / 3) / (x * x);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    const std::int64_t q = a / b;
    return a % b != 0 && a < 0 ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return -FloorDiv(-a, b);
}

std::int32_t Padded(std::int32_t count) {
    return (count + kTapGroup - 1) / kTapGroup * kTapGroup;
}

// One slot pixel's filter along an axis: `count` picture pixels from
// `start`, their weights at `offset` in the axis's list (padded to a whole
// group with zeros).
struct Taps {
    std::int32_t start = 0;
    std::int32_t count = 0;
    std::size_t offset = 0;
};

// One axis of the fit: the slot pixels first .. end - 1 lie on the scaled
// picture (the others continue them), each with its taps; all taps lie
// within picture pixels lowest .. highest - 1.
struct Axis {
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    std::vector<Taps> taps;
    std::vector<std::int16_t> weights;
};

// One axis's geometry: the scale and the scaled picture's leading edge in
// slot pixels. The fit itself keeps them exact in integers (s = num / den,
// the edge at lead / (2·den)); a placement's are real numbers.
struct Line {
    bool exact = true;
    std::int64_t num = 1, den = 1, lead = 0;
    double scale = 1, edge = 0;
};

// The fit's own line: a picture side `n` at num / den centred on a region
// side `region`.
Line Centred(std::int64_t n, std::int64_t region, std::int64_t num, std::int64_t den) {
    return {true, num, den, region * den - n * num, 0, 0};
}

Line Real(double scale, double edge) {
    return {false, 1, 1, 0, scale, edge};
}

// The axis of a picture side `n` in a slot side `slot` along `line`.
void BuildAxis(std::int64_t n, std::int64_t slot, const Line& line, Axis& axis) {
    const std::int64_t num = line.num, den = line.den, lead = line.lead;
    if (line.exact) {
        // The scaled picture ends at (lead + 2·n·num) / (2·den).
        const std::int64_t tail = lead + 2 * n * num;
        // Slot pixel x lies on the picture when x + 1 > ox and x < its end.
        axis.first = static_cast<std::int32_t>(std::max<std::int64_t>(0, FloorDiv(lead, 2 * den)));
        axis.end = static_cast<std::int32_t>(std::min(slot, CeilDiv(tail, 2 * den)));
    } else {
        // The margin keeps rounding from inventing a sliver of a pixel.
        constexpr double kSliver = 1e-9;
        const double first = std::floor(line.edge + kSliver);
        const double end = std::ceil(line.edge + static_cast<double>(n) * line.scale - kSliver);
        axis.first =
            static_cast<std::int32_t>(std::clamp(first, 0.0, static_cast<double>(slot - 1)));
        axis.end = static_cast<std::int32_t>(std::min(end, static_cast<double>(slot)));
        // A picture thinner than a slot pixel still shows in one.
        axis.end = std::max(axis.end, axis.first + 1);
    }
    axis.lowest = static_cast<std::int32_t>(n);
    axis.highest = 0;
    axis.taps.resize(static_cast<std::size_t>(axis.end - axis.first));

    // Shrinking stretches the filter over the slot pixel's span.
    const double stretch = std::max(
        1.0, line.exact ? static_cast<double>(den) / static_cast<double>(num) : 1 / line.scale);
    const double reach = 3 * stretch;
    std::vector<double> raw;
    std::vector<std::int32_t> fixed;
    for (std::int32_t x = axis.first; x < axis.end; ++x) {
        // The span's middle in picture pixels: (x + 1/2 - ox) / s.
        const double centre = line.exact
                                  ? static_cast<double>((2 * std::int64_t{x} + 1) * den - lead) /
                                        static_cast<double>(2 * num)
                                  : (x + 0.5 - line.edge) / line.scale;
        const auto from = static_cast<std::int64_t>(std::floor(centre - 0.5 - reach));
        const auto to = static_cast<std::int64_t>(std::ceil(centre - 0.5 + reach));
        const std::int64_t lo = std::clamp<std::int64_t>(from, 0, n - 1);
        const std::int64_t hi = std::clamp<std::int64_t>(to, 0, n - 1);
        raw.assign(static_cast<std::size_t>(hi - lo + 1), 0.0);
        double total = 0;
        for (std::int64_t j = from; j <= to; ++j) {
            // Beyond the picture its edge pixel continues.
            const double w = Lanczos3((static_cast<double>(j) + 0.5 - centre) / stretch);
            raw[static_cast<std::size_t>(std::clamp(j, lo, hi) - lo)] += w;
            total += w;
        }
        // Rounded weights, the rounding's remainder given to the largest so
        // that they sum to exactly one.
        fixed.resize(raw.size());
        std::int32_t sum = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            fixed[i] = static_cast<std::int32_t>(std::lround(raw[i] / total * kWeightOne));
            sum += fixed[i];
            if (raw[i] > raw[largest]) largest = i;
        }
        fixed[largest] += kWeightOne - sum;
        std::size_t a = 0, b = fixed.size();
        while (fixed[a] == 0) ++a;
        while (fixed[b - 1] == 0) --b;

        Taps& t = axis.taps[static_cast<std::size_t>(x - axis.first)];
        t.start = static_cast<std::int32_t>(lo + static_cast<std::int64_t>(a));
        t.count = static_cast<std::int32_t>(b - a);
        t.offset = axis.weights.size();
        for (std::size_t i = a; i < b; ++i)
            axis.weights.push_back(static_cast<std::int16_t>(fixed[i]));
        axis.weights.resize(t.offset + static_cast<std::size_t>(Padded(t.count)), 0);
        axis.lowest = std::min(axis.lowest, t.start);
        axis.highest = std::max(axis.highest, t.start + t.count);
    }
}

// ---- The vertical pass: mid[i] = the sum of w[k] x rows[k][i] over the
// taps, rounded to kMidBits fraction bits, for `bytes` channels. ----

std::int16_t Saturate16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

// The rule itself, one channel at a time: the channels after the last
// whole block of the loops below.
void VerticalTail(const std::uint8_t* const* rows, const std::int16_t* w, std::int32_t count,
                  std::size_t from, std::size_t bytes, std::int16_t* mid) {
    for (std::size_t i = from; i < bytes; ++i) {
        std::int32_t sum = 0;
        for (std::int32_t k = 0; k < count; ++k) sum += w[k] * rows[k][i];
        mid[i] = Saturate16((sum + (1 << (kVerticalShift - 1))) >> kVerticalShift);
    }
}

// 16 channels at a time: two rows' bytes interleaved and widened to 16
// bits, multiplied by their two weights and added in pairs (pmaddwd;
// `pairs` holds the weights two to a 32-bit word, the first in the low
// half). The rows and weights run on to a whole group, so an odd count
// ends with a pair whose second weight is 0.
void VerticalSse2(const std::uint8_t* const* rows, const std::int16_t* w, const std::int32_t* pairs,
                  std::int32_t count, std::size_t bytes, std::int16_t* mid) {
    const std::int32_t pairCount = (count + 1) / 2;
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << (kVerticalShift - 1));
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (std::int32_t p = 0; p < pairCount; ++p) {
            const __m128i wp = _mm_set1_epi32(pairs[p]);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p] + i));
            const __m128i b =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p + 1] + i));
            const __m128i lo = _mm_unpacklo_epi8(a, b);
            const __m128i hi = _mm_unpackhi_epi8(a, b);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wp));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wp));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wp));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wp));
        }
        s0 = _mm_srai_epi32(_mm_add_epi32(s0, half), kVerticalShift);
        s1 = _mm_srai_epi32(_mm_add_epi32(s1, half), kVerticalShift);
        s2 = _mm_srai_epi32(_mm_add_epi32(s2, half), kVerticalShift);
        s3 = _mm_srai_epi32(_mm_add_epi32(s3, half), kVerticalShift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + i), _mm_packs_epi32(s0, s1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + i + 8), _mm_packs_epi32(s2, s3));
    }
    VerticalTail(rows, w, count, i, bytes, mid);
}

// The same, 32 channels at a time. The 256-bit unpacks work per 128-bit
// half, so the four sums hold the channels in the order 0-3|16-19,
// 4-7|20-23, 8-11|24-27, 12-15|28-31, which the packs and the lane swap put
// back.
__attribute__((target("avx2"))) void VerticalAvx2(const std::uint8_t* const* rows,
                                                  const std::int16_t* w, const std::int32_t* pairs,
                                                  std::int32_t count, std::size_t bytes,
                                                  std::int16_t* mid) {
    const std::int32_t pairCount = (count + 1) / 2;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(1 << (kVerticalShift - 1));
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (std::int32_t p = 0; p < pairCount; ++p) {
            const __m256i wp = _mm256_set1_epi32(pairs[p]);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p] + i));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p + 1] + i));
            const __m256i lo = _mm256_unpacklo_epi8(a, b);
            const __m256i hi = _mm256_unpackhi_epi8(a, b);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wp));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wp));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wp));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wp));
        }
        s0 = _mm256_srai_epi32(_mm256_add_epi32(s0, half), kVerticalShift);
        s1 = _mm256_srai_epi32(_mm256_add_epi32(s1, half), kVerticalShift);
        s2 = _mm256_srai_epi32(_mm256_add_epi32(s2, half), kVerticalShift);
        s3 = _mm256_srai_epi32(_mm256_add_epi32(s3, half), kVerticalShift);
        const __m256i p01 = _mm256_packs_epi32(s0, s1);
        const __m256i p23 = _mm256_packs_epi32(s2, s3);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mid + i),
                            _mm256_permute2x128_si256(p01, p23, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mid + i + 16),
                            _mm256_permute2x128_si256(p01, p23, 0x31));
    }
    VerticalTail(rows, w, count, i, bytes, mid);
}

// ---- The horizontal pass: slot pixels first .. end - 1 of the axis from
// the row of vertical sums, which begins at picture column axis.lowest.
// Each pixel's four sums (blue, green, red, alpha) are rounded, held within
// 0 .. 255, and no colour is left above its alpha (the filter's ringing may
// overshoot it). ----

// Up to four pixels' sums to bytes; `pixels` of them are stored.
inline void StorePixels(__m128i a, __m128i b, __m128i c, __m128i d, std::uint8_t* out, int pixels) {
    const __m128i half = _mm_set1_epi32(1 << (kHorizontalShift - 1));
    a = _mm_srai_epi32(_mm_add_epi32(a, half), kHorizontalShift);
    b = _mm_srai_epi32(_mm_add_epi32(b, half), kHorizontalShift);
    c = _mm_srai_epi32(_mm_add_epi32(c, half), kHorizontalShift);
    d = _mm_srai_epi32(_mm_add_epi32(d, half), kHorizontalShift);
    const __m128i px = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    __m128i alpha = _mm_srli_epi32(px, 24);
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    const __m128i held = _mm_min_epu8(px, alpha);
    if (pixels == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), held);
        return;
    }
    std::uint8_t bytes[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), held);
    std::memcpy(out, bytes, static_cast<std::size_t>(pixels) * 4);
}

// One pixel's sums, two taps at a time: the two 16-bit pixels reordered to
// blue0 blue1 green0 green1 ..., times the weight pair, added in pairs.
inline __m128i SumSse2(const std::int16_t* p, const std::int16_t* w, std::int32_t count) {
    __m128i sum = _mm_setzero_si128();
    for (std::int32_t k = 0; k < count; k += 2, p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        std::int32_t pair;
        std::memcpy(&pair, w + k, 4);
        sum = _mm_add_epi32(
            sum, _mm_madd_epi16(_mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)), _mm_set1_epi32(pair)));
    }
    return sum;
}

// Four taps at a time: four 16-bit pixels, two to each 128-bit half.
__attribute__((target("avx2"))) inline __m128i SumAvx2(const std::int16_t* p, const std::int16_t* w,
                                                       std::int32_t count) {
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0,
                                           1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    __m256i sum = _mm256_setzero_si256();
    for (std::int32_t k = 0; k < count; k += kTapGroup, p += 4 * kTapGroup) {
        const __m256i px =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), order);
        const __m256i wv = _mm256_permutevar8x32_epi32(
            _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k))),
            spread);
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(px, wv));
    }
    return _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
}

void HorizontalSse2(const std::int16_t* mid, const Axis& axis, std::uint8_t* out) {
    const auto sum = [&](std::size_t x) {
        const Taps& t = axis.taps[x];
        return SumSse2(mid + static_cast<std::size_t>(t.start - axis.lowest) * 4,
                       axis.weights.data() + t.offset, t.count);
    };
    const std::size_t n = axis.taps.size();
    std::size_t x = 0;
    for (; x + 4 <= n; x += 4, out += 16)
        StorePixels(sum(x), sum(x + 1), sum(x + 2), sum(x + 3), out, 4);
    for (; x < n; ++x, out += 4) {
        const __m128i last = sum(x);
        StorePixels(last, last, last, last, out, 1);
    }
}

// The same loop with the wider sums, written out again: a lambda would not
// take on the AVX2 target, and the sums would stay calls.
__attribute__((target("avx2"))) void HorizontalAvx2(const std::int16_t* mid, const Axis& axis,
                                                    std::uint8_t* out) {
    const std::int16_t* weights = axis.weights.data();
    const std::size_t n = axis.taps.size();
    const Taps* t = axis.taps.data();
    const auto at = [&](std::size_t x) {
        return mid + static_cast<std::size_t>(t[x].start - axis.lowest) * 4;
    };
    std::size_t x = 0;
    for (; x + 4 <= n; x += 4, out += 16) {
        StorePixels(SumAvx2(at(x), weights + t[x].offset, t[x].count),
                    SumAvx2(at(x + 1), weights + t[x + 1].offset, t[x + 1].count),
                    SumAvx2(at(x + 2), weights + t[x + 2].offset, t[x + 2].count),
                    SumAvx2(at(x + 3), weights + t[x + 3].offset, t[x + 3].count), out, 4);
    }
    for (; x < n; ++x, out += 4) {
        const __m128i sum = SumAvx2(at(x), weights + t[x].offset, t[x].count);
        StorePixels(sum, sum, sum, sum, out, 1);
    }
}

std::uint8_t* SlotRow(const Pixels& slot, std::int32_t yFromTop) {
    return slot.bits +
           (static_cast<std::size_t>(slot.height) - 1 - static_cast<std::size_t>(yFromTop)) *
               slot.width * 4;
}

const std::uint8_t* PictureRow(const ConstPixels& picture, std::int32_t yFromTop) {
    return picture.bits +
           (static_cast<std::size_t>(picture.height) - 1 - static_cast<std::size_t>(yFromTop)) *
               picture.width * 4;
}

// Slot pixels left of `first` and from `end` on take the pixel at the edge.
void ContinueRow(std::uint8_t* row, std::int32_t first, std::int32_t end, std::uint32_t width) {
    for (std::int32_t x = 0; x < first; ++x) std::memcpy(row + x * 4, row + first * 4, 4);
    for (std::uint32_t x = static_cast<std::uint32_t>(end); x < width; ++x)
        std::memcpy(row + x * 4, row + (end - 1) * 4, 4);
}

Error Check(const ConstPixels& picture, Size region, const Pixels& slot, const Limits& limits) {
    if (picture.width == 0 || picture.height == 0) return Error::EmptyPicture;
    if (slot.width == 0 || slot.height == 0) return Error::EmptySlot;
    if (region.width == 0 || region.height == 0 || region.width > slot.width ||
        region.height > slot.height)
        return Error::BadRegion;
    for (Size s : {Size{picture.width, picture.height}, Size{slot.width, slot.height}}) {
        if (s.width > kMaxSide || s.height > kMaxSide ||
            std::uint64_t{s.width} * s.height > limits.maxPixels)
            return Error::TooLarge;
    }
    const std::uint64_t pictureBytes = std::uint64_t{picture.width} * picture.height * 4;
    const std::uint64_t slotBytes = std::uint64_t{slot.width} * slot.height * 4;
    if (!picture.bits || !slot.bits || picture.bytes < pictureBytes || slot.bytes < slotBytes)
        return Error::BadPixels;
    return Error::None;
}

// How much of each slot pixel first .. end - 1 of the axis the scaled
// picture covers, of 256: the picture's edges blend into the bands.
void Coverage(const Line& line, std::int64_t n, const Axis& axis,
              std::vector<std::uint16_t>& cover) {
    const double from = line.edge, to = line.edge + static_cast<double>(n) * line.scale;
    cover.resize(static_cast<std::size_t>(axis.end - axis.first));
    for (std::int32_t x = axis.first; x < axis.end; ++x) {
        const double part =
            std::clamp(std::min<double>(x + 1, to) - std::max<double>(x, from), 0.0, 1.0);
        cover[static_cast<std::size_t>(x - axis.first)] =
            static_cast<std::uint16_t>(std::lround(part * 256));
    }
}

// The sharp row's pixels over the bands already in `row`, by their
// coverage; two valid premultiplied pixels mix into a valid one.
void Blend(const std::uint8_t* sharp, const Axis& cols, const std::vector<std::uint16_t>& coverX,
           std::uint32_t coverY, std::uint8_t* row) {
    for (std::int32_t x = cols.first; x < cols.end; ++x) {
        const std::uint32_t c =
            (coverX[static_cast<std::size_t>(x - cols.first)] * coverY + 128) >> 8;
        const std::size_t i = static_cast<std::size_t>(x) * 4;
        for (int ch = 0; ch < 4; ++ch)
            row[i + ch] =
                static_cast<std::uint8_t>((sharp[i + ch] * c + row[i + ch] * (256 - c) + 128) >> 8);
    }
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::EmptyPicture:
            return "the picture has no pixels";
        case Error::EmptySlot:
            return "the slot has no pixels";
        case Error::BadRegion:
            return "the region is empty or larger than the slot";
        case Error::BadPixels:
            return "the pixel memory does not hold the size given";
        case Error::BadPlacement:
            return "the placement is out of range";
        case Error::TooLarge:
            return "the picture or the slot is too large";
        case Error::TooMuchShrink:
            return "the picture is too large for the region";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::TooMuchShrink;
}

Error FitToSlot(ConstPixels picture, Size region, Pixels slot, const Limits& limits) {
    return FitToSlot(picture, region, slot, Placement{}, limits);
}

Error FitToSlot(ConstPixels picture, Size region, Pixels slot, const Placement& p,
                const Limits& limits) {
    if (const Error e = Check(picture, region, slot, limits); e != Error::None) return e;
    if (PlacementOutOfRange(p)) return Error::BadPlacement;
    const std::size_t rowBytes = static_cast<std::size_t>(slot.width) * 4;
    if (picture.width == slot.width && picture.height == slot.height) {
        std::memmove(slot.bits, picture.bits, rowBytes * slot.height);
        return Error::None;
    }

    const std::int64_t w = picture.width, h = picture.height;
    const std::int64_t maxShrink = std::min(limits.maxShrink, Limits::kMaxShrink);
    Line across, down;
    bool bands = false;
    if (p.mode == Mode::Stretch) {
        across = Centred(w, region.width, region.width, w);
        down = Centred(h, region.height, region.height, h);
        if (w > maxShrink * region.width || h > maxShrink * region.height)
            return Error::TooMuchShrink;
    } else if (p.mode == Mode::Fill && p.zoom == 1 && p.x == 50 && p.y == 50) {
        // The fit itself, in exact integers: s = max(RW / w, RH / h).
        std::int64_t num = region.width, den = w;
        if (std::int64_t{region.width} * h < std::int64_t{region.height} * w) {
            num = region.height;
            den = h;
        }
        if (den > maxShrink * num) return Error::TooMuchShrink;
        across = Centred(w, region.width, num, den);
        down = Centred(h, region.height, num, den);
    } else {
        const Layout at = PlaceInRegion({picture.width, picture.height}, region, p);
        const double scale = at.width / static_cast<double>(w);
        if (1 / scale > static_cast<double>(maxShrink)) return Error::TooMuchShrink;
        across = Real(scale, at.left);
        down = Real(scale, at.top);
        bands = at.left > 0 || at.top > 0 || at.left + at.width < region.width ||
                at.top + at.height < region.height;
    }

    Axis cols, rows;
    std::vector<std::int16_t> mid;
    std::vector<const std::uint8_t*> taps;
    std::vector<std::int32_t> pairs;
    Bands under;
    std::vector<std::uint16_t> coverX, coverY;
    std::vector<std::uint8_t> sharp;
    std::pair<std::int32_t, std::int32_t> whole;  // the columns the picture covers wholly
    try {
        BuildAxis(w, slot.width, across, cols);
        BuildAxis(h, slot.height, down, rows);
        // Room for the last group of taps to read past the span (with zero
        // weights).
        mid.assign((static_cast<std::size_t>(cols.highest - cols.lowest) + kTapGroup) * 4, 0);
        std::int32_t most = 0;
        for (const Taps& t : rows.taps) most = std::max(most, Padded(t.count));
        taps.resize(static_cast<std::size_t>(most));
        pairs.resize(static_cast<std::size_t>(most / 2));
        if (bands) {
            if (!under.Build(picture, region) || !under.Columns()) return Error::OutOfMemory;
            Coverage(across, w, cols, coverX);
            Coverage(down, h, rows, coverY);
            whole = {cols.end, cols.end};
            for (std::int32_t x = cols.first; x < cols.end; ++x) {
                if (coverX[static_cast<std::size_t>(x - cols.first)] != 256) continue;
                if (whole.first == cols.end) whole.first = x;
                whole.second = x + 1;
            }
            sharp.resize(rowBytes);
        }
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }

    const bool avx2 = cpu::Best() >= cpu::Level::Avx2;
    const std::size_t spanBytes = static_cast<std::size_t>(cols.highest - cols.lowest) * 4;
    for (std::int32_t y = rows.first; y < rows.end; ++y) {
        const Taps& t = rows.taps[static_cast<std::size_t>(y - rows.first)];
        const std::int16_t* weights = rows.weights.data() + t.offset;
        for (std::int32_t k = 0; k < Padded(t.count); k += 2) {
            for (std::int32_t r = k; r < k + 2; ++r) {
                const std::int32_t row = std::min(t.start + r, static_cast<std::int32_t>(h) - 1);
                taps[static_cast<std::size_t>(r)] = PictureRow(picture, row) + cols.lowest * 4;
            }
            const auto low = static_cast<std::uint16_t>(weights[k]);
            const auto high = static_cast<std::uint16_t>(weights[k + 1]);
            pairs[static_cast<std::size_t>(k / 2)] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(high) << 16 | low);
        }
        std::uint8_t* out = bands ? sharp.data() : SlotRow(slot, y);
        if (avx2) {
            VerticalAvx2(taps.data(), weights, pairs.data(), t.count, spanBytes, mid.data());
            HorizontalAvx2(mid.data(), cols, out + cols.first * 4);
        } else {
            VerticalSse2(taps.data(), weights, pairs.data(), t.count, spanBytes, mid.data());
            HorizontalSse2(mid.data(), cols, out + cols.first * 4);
        }
        if (bands) {
            // Only where the picture leaves the slot pixel partly uncovered
            // do the bands show.
            std::uint8_t* row = SlotRow(slot, y);
            const std::uint32_t cover = coverY[static_cast<std::size_t>(y - rows.first)];
            under.Start(y);
            if (cover == 256) {
                under.Row(0, whole.first, row);
                under.Row(whole.second, static_cast<std::int32_t>(slot.width), row);
            } else {
                under.Row(0, static_cast<std::int32_t>(slot.width), row);
            }
            Blend(sharp.data(), cols, coverX, cover, row);
        } else {
            ContinueRow(out, cols.first, cols.end, slot.width);
        }
    }
    if (bands) {
        // Rows off the picture are bands alone.
        for (std::uint32_t y = 0; y < slot.height; ++y) {
            const auto row = static_cast<std::int32_t>(y);
            if (row < rows.first || row >= rows.end) {
                under.Start(row);
                under.Row(0, static_cast<std::int32_t>(slot.width), SlotRow(slot, row));
            }
        }
        return Error::None;
    }
    for (std::int32_t y = 0; y < rows.first; ++y)
        std::memcpy(SlotRow(slot, y), SlotRow(slot, rows.first), rowBytes);
    for (std::uint32_t y = static_cast<std::uint32_t>(rows.end); y < slot.height; ++y)
        std::memcpy(SlotRow(slot, static_cast<std::int32_t>(y)), SlotRow(slot, rows.end - 1),
                    rowBytes);
    return Error::None;
}

}  // namespace fit
