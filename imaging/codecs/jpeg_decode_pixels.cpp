// The JPEG reader's samples into pixels: stored coefficients transformed a
// row of MCUs at a time, chroma upsampled (the triangle filter where a
// component has half the samples across or down, repetition otherwise),
// and each picture row converted from its colour model straight into the
// caller's blue-green-red-alpha row.
#include <algorithm>

#include "imaging/codecs/jpeg_decode_internal.h"

namespace jpeg::detail {

namespace {

inline std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Colour conversion in 15-bit fixed point, each product rounded on its own:
// the vector routines compute exactly these integers.
constexpr int kCrR = 13173;  // 1.402 - 1
constexpr int kCbB = 25297;  // 1.772 - 1
constexpr int kCbG = 11277;  // 0.344136
constexpr int kCrG = 23401;  // 0.714136
// Adds half of 2^15 before the shift, so the product is rounded to nearest, and negative ones
// count on the arithmetic right shift: x = -128 with kCrR gives -1686144 + 16384, which shifts
// down to -51 (exactly -51.46).
inline int Mul15(int x, int c) {
    return (x * c + 16384) >> 15;
}

// The whole part of 1.402 and 1.772 is added as cr or cb itself, which keeps the constants within
// signed 16 bits. Results are not clamped: y = cr = 255 gives r = 255 + 127 + 51 = 433, so callers
// must clamp.
inline void Ycc(int y, int cb, int cr, int& r, int& g, int& b) {
    cb -= 128;
    cr -= 128;
    r = y + cr + Mul15(cr, kCrR);
    g = y - Mul15(cb, kCbG) - Mul15(cr, kCrG);
    b = y + cb + Mul15(cb, kCbB);
}

inline void Put(std::uint8_t* p, int r, int g, int b) {
    p[0] = Clamp(b);
    p[1] = Clamp(g);
    p[2] = Clamp(r);
    p[3] = 255;
}

// Ink over paper: Adobe stores each ink inverted, 255 for none.
inline int Ink(int c, int k) {
    return (c * k + 127) / 255;
}

// The bias settles ties: near 10 and far 12 sum to 42, which gives 10 with bias 1 and 11 with bias
// 2.
void H1v2Plain(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, int n,
               int bias) {
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((3 * near[i] + far[i] + bias) >> 2);
}

}  // namespace

void YccPlain(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
              std::uint8_t* bgra, int n) {
    for (int i = 0; i < n; ++i) {
        int r, g, b;
        Ycc(y[i], cb[i], cr[i], r, g, b);
        Put(bgra + 4 * i, r, g, b);
    }
}

void GreyPlain(const std::uint8_t* y, std::uint8_t* bgra, int n) {
    for (int x = 0; x < n; ++x) Put(bgra + 4 * x, y[x], y[x], y[x]);
}

// Writes 2n samples, each three parts its own input sample and one part the neighbour on its side;
// at the ends the sample stands in for the missing neighbour. Inputs 10, 20 give 10, 13, 17, 20:
// the biases 1 and 2 round ties down on the left and up on the right.
void H2v1Plain(const std::uint8_t* in, std::uint8_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        const int c = 3 * in[i];
        const int l = in[i > 0 ? i - 1 : 0], r = in[i + 1 < n ? i + 1 : n - 1];
        out[2 * i] = static_cast<std::uint8_t>((c + l + 1) >> 2);
        out[2 * i + 1] = static_cast<std::uint8_t>((c + r + 2) >> 2);
    }
}

void H2v2Plain(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, int n,
               std::uint16_t* cs) {
    // The column sums stay unrounded (at most 4 * 255 = 1020), so the only rounding is the final
    // division by 16.
    for (int i = 0; i < n; ++i) cs[i] = static_cast<std::uint16_t>(3 * near[i] + far[i]);
    for (int i = 0; i < n; ++i) {
        const int c = 3 * cs[i];
        const int l = cs[i > 0 ? i - 1 : 0], r = cs[i + 1 < n ? i + 1 : n - 1];
        out[2 * i] = static_cast<std::uint8_t>((c + l + 8) >> 4);
        out[2 * i + 1] = static_cast<std::uint8_t>((c + r + 7) >> 4);
    }
}

void TransformMcuRow(State& s, int k) {
    const KernelSet& ks = Active();
    IdctQueue queue(ks);
    for (int i = 0; i < s.ncomp; ++i) {
        Component& c = s.comp[i];
        if (!c.qLatched) {
            // Never scanned: grey.
            for (int r = 0; r < c.v * 8; ++r)
                std::memset(c.RingRow(k * c.v * 8 + r), 128, c.stride);
            continue;
        }
        for (int by = 0; by < c.v; ++by) {
            const int y = k * c.v + by;
            std::uint8_t* dst = c.RingRow(y * 8);
            const std::int16_t* blk = c.coefs + static_cast<std::size_t>(y) * c.bw * 64;
            const std::int16_t* dcs = c.dcs + static_cast<std::size_t>(y) * c.bw;
            for (int bx = 0; bx < c.bw; ++bx, blk += 64, dst += 8) {
                // The mask is in zigzag order. The DC value comes from dcs, so a block whose mask
                // is empty is flat and needs no transform.
                std::uint64_t nz = ks.nonzero(blk);
                if (nz == 0) {
                    FillDc(DcSample(dcs[bx] * c.q()[0]), dst, c.stride);
                    continue;
                }
                std::int16_t* natural = queue.Block();
                // Set before the loop, so a mask with bit 0 set would replace it with blk[0]. Only
                // non-zero positions are written, which relies on Block() handing out a zeroed
                // block.
                natural[0] = dcs[bx];
                for (; nz != 0; nz &= nz - 1) {
                    // A zigzag index, hiding the MCU row k outside.
                    const int k = __builtin_ctzll(nz);
                    natural[kNatural[k]] = blk[k];
                }
                queue.Push(c.q(), dst, c.stride);
            }
        }
    }
}

// With vertical smoothing the first and last lines also read the sample rows just outside this MCU
// row, so the previous one must still be in the ring and the next, if there is one, already
// transformed.
void EmitMcuRow(State& s, int k) {
    const KernelSet& ks = Active();
    const int w = static_cast<int>(s.width);
    const int y0 = k * s.vmax * 8;
    const int y1 = std::min<int>(y0 + s.vmax * 8, static_cast<int>(s.height));
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row[kMaxComponents];
        for (int i = 0; i < s.ncomp; ++i) {
            Component& c = s.comp[i];
            const int hr = s.hmax / c.h, vr = s.vmax / c.v;
            // The divisions above truncate: h = 2 under hmax = 3 gives hr = 1, which would pass
            // for full width without this check.
            const bool whole = hr * c.h == s.hmax && vr * c.v == s.vmax;
            // The triangle filter across needs neighbours to weigh: for two
            // samples across or fewer, repetition (as libjpeg does, whose
            // pictures these then match); down, it always has them.
            const bool smooth = whole && (c.cw > 2 || hr == 1);
            std::uint8_t* up = s.upRows[i];
            if (whole && hr == 1 && vr == 1) {
                row[i] = c.RingRow(y);
                continue;
            }
            row[i] = up;
            if (smooth && vr == 2 && (hr == 1 || hr == 2)) {
                const int r = y >> 1;
                // Odd lines lean on the sample row below, even ones on the row above. Clamping to
                // ch - 1 keeps the padding rows under the picture out; at either edge the row is
                // blended with itself.
                const int f = (y & 1) ? std::min(r + 1, c.ch - 1) : std::max(r - 1, 0);
                if (hr == 2)
                    ks.h2v2(c.RingRow(r), c.RingRow(f), up, c.cw, s.scratch);
                else
                    H1v2Plain(c.RingRow(r), c.RingRow(f), up, c.cw, (y & 1) ? 2 : 1);
            } else if (smooth && vr == 1 && hr == 2) {
                ks.h2v1(c.RingRow(y), up, c.cw);
            } else {
                // Repetition, also for factors that do not divide the largest.
                const std::uint8_t* src = c.RingRow(y * c.v / s.vmax);
                // With h = 2 and hmax = 3, x = 0, 1, 2, 3 reads samples 0, 0, 1, 2.
                for (int x = 0; x < w; ++x) up[x] = src[x * c.h / s.hmax];
            }
        }
        std::uint8_t* dst = s.out.Row(static_cast<std::uint32_t>(y));
        switch (s.colour) {
            case ColourModel::Grey:
                ks.grey(row[0], dst, w);
                break;
            case ColourModel::YCbCr:
                ks.ycc(row[0], row[1], row[2], dst, w);
                break;
            case ColourModel::Rgb:
                for (int x = 0; x < w; ++x) Put(dst + 4 * x, row[0][x], row[1][x], row[2][x]);
                break;
            case ColourModel::Cmyk:
                for (int x = 0; x < w; ++x) {
                    const int kk = row[3][x];
                    Put(dst + 4 * x, Ink(row[0][x], kk), Ink(row[1][x], kk), Ink(row[2][x], kk));
                }
                break;
            case ColourModel::Ycck:
                for (int x = 0; x < w; ++x) {
                    int r, g, b;
                    Ycc(row[0][x], row[1][x], row[2][x], r, g, b);
                    const int kk = row[3][x];
                    // Clamping comes before the inversion so that an ink stays within 0 to 255: r
                    // = -20 with kk = 128 gives 128, where an unclamped 275 would give 138.
                    Put(dst + 4 * x, Ink(255 - Clamp(r), kk), Ink(255 - Clamp(g), kk),
                        Ink(255 - Clamp(b), kk));
                }
                break;
        }
    }
}

}  // namespace jpeg::detail
