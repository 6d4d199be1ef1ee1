// The loop filters over the finished frame, macroblock by macroblock in
// coding order as VP8 requires (each edge sees the ones filtered before it):
// the normal filter on all three planes, the simple one on luma alone.
#include <cstdlib>

#include "imaging/codecs/webp_vp8_internal.h"

namespace vp8 {
namespace {

inline int Clamp128(int v) {
    return v < -128 ? -128 : v > 127 ? 127 : v;
}
inline std::uint8_t ToPixel(int v) {
    return static_cast<std::uint8_t>(Clamp128(v) + 128);
}

// The pixels across an edge at p, `step` apart: p[-4 step] .. p[3 step].
struct Edge {
    std::uint8_t* p;
    std::ptrdiff_t step;
    std::uint8_t& at(int i) const { return p[i * step]; }
};

// Adjusts p0 and q0 (and with outer taps p1 - q1 in the estimate); returns
// the step taken by q0.
inline int CommonAdjust(const Edge& e, bool outerTaps) {
    const int p1 = e.at(-2) - 128, p0 = e.at(-1) - 128, q0 = e.at(0) - 128, q1 = e.at(1) - 128;
    int a = Clamp128((outerTaps ? Clamp128(p1 - q1) : 0) + 3 * (q0 - p0));
    const int b = Clamp128(a + 3) >> 3;
    a = Clamp128(a + 4) >> 3;
    e.at(0) = ToPixel(q0 - a);
    e.at(-1) = ToPixel(p0 + b);
    return a;
}

inline bool EdgeSmallEnough(const Edge& e, int edgeLimit) {
    return std::abs(e.at(-1) - e.at(0)) * 2 + (std::abs(e.at(-2) - e.at(1)) >> 1) <= edgeLimit;
}

inline bool ShouldFilter(const Edge& e, int interior, int edgeLimit) {
    const int p3 = e.at(-4), p2 = e.at(-3), p1 = e.at(-2), p0 = e.at(-1);
    const int q0 = e.at(0), q1 = e.at(1), q2 = e.at(2), q3 = e.at(3);
    return EdgeSmallEnough(e, edgeLimit) && std::abs(p3 - p2) <= interior &&
           std::abs(p2 - p1) <= interior && std::abs(p1 - p0) <= interior &&
           std::abs(q3 - q2) <= interior && std::abs(q2 - q1) <= interior &&
           std::abs(q1 - q0) <= interior;
}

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
        const int p2 = e.at(-3) - 128, p1 = e.at(-2) - 128, p0 = e.at(-1) - 128;
        const int q0 = e.at(0) - 128, q1 = e.at(1) - 128, q2 = e.at(2) - 128;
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
        const bool high = HighVariance(e, hev);
        const int a = (CommonAdjust(e, high) + 1) >> 1;
        if (!high) {
            e.at(1) = ToPixel(e.at(1) - 128 - a);
            e.at(-2) = ToPixel(e.at(-2) - 128 + a);
        }
    }
}

}  // namespace

void FilterFrame(Frame& f, const FrameHeader& h, const std::vector<FilterParams>& params) {
    if (h.filterLevel == 0) return;
    const std::ptrdiff_t ys = f.yStride, cs = f.uvStride;
    for (int mby = 0; mby < f.mbh; ++mby) {
        for (int mbx = 0; mbx < f.mbw; ++mbx) {
            const FilterParams& fp = params[static_cast<std::size_t>(mby) * f.mbw + mbx];
            if (fp.level == 0) continue;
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
                continue;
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
                for (int r = 4; r < 16; r += 4) {
                    SubblockEdge(y + r * ys, ys, 1, 16, subLimit, I, hev);
                }
                SubblockEdge(u + 4 * cs, cs, 1, 8, subLimit, I, hev);
                SubblockEdge(v + 4 * cs, cs, 1, 8, subLimit, I, hev);
            }
        }
    }
}

}  // namespace vp8
