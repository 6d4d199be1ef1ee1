// The lossless transforms undone row by row: the predictor with its 14
// modes, the colour transform, subtract-green and colour indexing with its
// packed pixels.
#include <cstdlib>

#include "imaging/codecs/webp_lossless_internal.h"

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

void UndoPredictor(Transform& t, std::uint32_t y, std::uint32_t* row) {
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
            kRuns[(modes[bx] >> 8) & 15](row, up, x0, x1);
            x0 = x1;
        }
    }
    std::memcpy(up, row, w * sizeof(std::uint32_t));
}

inline int ColorDelta(std::int8_t t, std::int8_t c) {
    return (int{t} * int{c}) >> 5;
}

void UndoColor(const Transform& t, std::uint32_t y, std::uint32_t* row) {
    const std::uint32_t* elems = t.data.data() + (y >> t.bits) * t.blocksPerRow;
    for (std::uint32_t x = 0; x < t.width; ++x) {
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

void UndoSubtractGreen(const Transform& t, std::uint32_t* row) {
    for (std::uint32_t x = 0; x < t.width; ++x) {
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

}  // namespace

void InverseTransformsRow(std::vector<Transform>& transforms, std::uint32_t y, std::uint32_t* row) {
    for (std::size_t i = transforms.size(); i-- > 0;) {
        Transform& t = transforms[i];
        switch (t.type) {
            case TransformType::Predictor:
                UndoPredictor(t, y, row);
                break;
            case TransformType::Color:
                UndoColor(t, y, row);
                break;
            case TransformType::SubtractGreen:
                UndoSubtractGreen(t, row);
                break;
            case TransformType::ColorIndexing:
                UndoColorIndexing(t, row);
                break;
        }
    }
}

}  // namespace vp8l::detail
