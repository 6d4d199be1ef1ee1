// The entropy-coded parts of a macroblock: its modes from the first
// partition and its coefficient tokens from a token partition.
#include <cstring>

#include "imaging/codecs/webp_vp8_internal.h"

// Inlined into their callers, so that the decoder's state stays in
// registers throughout a macroblock.
#define VP8_INLINE inline __attribute__((always_inline))

namespace vp8 {
namespace {

constexpr std::uint8_t kLumaProbs[4] = {145, 156, 163, 128};
constexpr std::uint8_t kChromaProbs[3] = {142, 114, 183};

// The sub-block mode tree, one branch site per node.
VP8_INLINE int ReadSubMode(BoolDecoder& br, const std::uint8_t* p) {
    if (!br.Bit(p[0])) return kBDc;
    if (!br.Bit(p[1])) return kBTm;
    if (!br.Bit(p[2])) return kBVe;
    if (!br.Bit(p[3])) {
        if (!br.Bit(p[4])) return kBHe;
        return br.Bit(p[5]) ? kBVr : kBRd;
    }
    if (!br.Bit(p[6])) return kBLd;
    if (!br.Bit(p[7])) return kBVl;
    return br.Bit(p[8]) ? kBHu : kBHd;
}

// Sub-block modes implied by a whole-block luma mode, for the neighbours'
// contexts.
constexpr std::uint8_t kImpliedSub[4] = {kBDc, kBVe, kBHe, kBTm};

constexpr std::uint8_t kZigzag[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};

constexpr std::uint8_t kCat3[] = {173, 148, 140, 0};
constexpr std::uint8_t kCat4[] = {176, 155, 140, 135, 0};
constexpr std::uint8_t kCat5[] = {180, 157, 141, 134, 130, 0};
constexpr std::uint8_t kCat6[] = {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129, 0};
constexpr const std::uint8_t* kCatProbs[4] = {kCat3, kCat4, kCat5, kCat6};
constexpr int kCatBase[4] = {11, 19, 35, 67};

// Per position, its band's probabilities: one look-up on the path from one
// token to the next.
using BandProbs = const std::uint8_t* const*;

// The magnitude of a token past "one" (p: the token probabilities).
VP8_INLINE int ReadLarge(BoolDecoder& br, const std::uint8_t* p) {
    if (!br.Bit(p[3])) {
        if (!br.Bit(p[4])) return 2;
        return 3 + br.ValueBit(p[5]);
    }
    if (!br.Bit(p[6])) {
        if (!br.Bit(p[7])) return 5 + br.ValueBit(159);
        const int hi = br.ValueBit(165);
        return 7 + 2 * hi + br.ValueBit(145);
    }
    int cat;
    if (!br.Bit(p[8])) {
        cat = br.Bit(p[9]);
    } else {
        cat = 2 + br.Bit(p[10]);
    }
    int extra = 0;
    for (const std::uint8_t* c = kCatProbs[cat]; *c; ++c) extra = (extra << 1) | br.ValueBit(*c);
    return kCatBase[cat] + extra;
}

// One block's tokens from position `first`; returns the position after the
// last token (0 when the first token ends the block).
VP8_INLINE int ReadBlock(BoolDecoder& br, BandProbs probs, int ctx, int first, const int* dq,
                         std::int16_t* out) {
    int i = first;
    const std::uint8_t* p = probs[i] + ctx * kTokenProbs;
    if (!br.Bit(p[0])) return 0;
    for (;;) {
        if (!br.Bit(p[1])) {
            // A zero: the next token cannot end the block.
            if (++i == 16) return 16;
            p = probs[i];
            continue;
        }
        int v;
        int next;
        if (!br.Bit(p[2])) {
            v = 1;
            next = 1;
        } else {
            v = ReadLarge(br, p);
            next = 2;
        }
        v = br.ApplySign(v);
        // Stored in 16 bits as VP8's own decoder keeps them, wrapping alike
        // on streams that overflow.
        out[kZigzag[i]] = static_cast<std::int16_t>(v * dq[i > 0]);
        if (++i == 16) return 16;
        p = probs[i] + next * kTokenProbs;
        if (!br.Bit(p[0])) return i;
    }
}

}  // namespace

void ReadMacroblockHeader(BoolDecoder& partition, const FrameHeader& h, std::uint8_t* aboveSub,
                          std::uint8_t* leftSub, MacroblockHeader& mb) {
    // A copy in registers: the byte stores of the modes could alias it.
    BoolDecoder br = partition;
    if (h.updateMap) {
        mb.segment =
            br.Bit(h.segmentProbs[0]) ? 2 + br.Bit(h.segmentProbs[2]) : br.Bit(h.segmentProbs[1]);
    } else {
        mb.segment = 0;
    }
    mb.skip = h.skipEnabled ? br.Bit(h.skipProb) != 0 : false;
    MacroblockModes& m = mb.modes;
    if (!br.Bit(kLumaProbs[0])) {
        m.luma = kBPred;
        for (int y = 0; y < 4; ++y) {
            int left = leftSub[y];
            for (int x = 0; x < 4; ++x) {
                const int mode = ReadSubMode(br, kSubModeProbs[aboveSub[x]][left]);
                m.sub[y * 4 + x] = static_cast<std::uint8_t>(mode);
                aboveSub[x] = static_cast<std::uint8_t>(mode);
                left = mode;
            }
            leftSub[y] = static_cast<std::uint8_t>(left);
        }
    } else {
        if (!br.Bit(kLumaProbs[1])) {
            m.luma = br.Bit(kLumaProbs[2]) ? kVPred : kDcPred;
        } else {
            m.luma = br.Bit(kLumaProbs[3]) ? kTmPred : kHPred;
        }
        const std::uint8_t implied = kImpliedSub[m.luma];
        std::memset(aboveSub, implied, 4);
        std::memset(leftSub, implied, 4);
    }
    if (!br.Bit(kChromaProbs[0])) {
        m.chroma = kDcPred;
    } else if (!br.Bit(kChromaProbs[1])) {
        m.chroma = kVPred;
    } else {
        m.chroma = br.Bit(kChromaProbs[2]) ? kTmPred : kHPred;
    }
    partition = br;
}

bool ReadResidual(BoolDecoder& partition, const FrameHeader& h, const Quant& q, bool hasY2,
                  std::uint8_t* aboveNz, std::uint8_t* leftNz, Residual& res) {
    // A copy the compiler can keep in registers (the coefficient stores
    // could otherwise alias it).
    BoolDecoder br = partition;
    bool any = false;
    int first = 0;
    BandProbs yProbs = h.bandProbs[3];
    if (hasY2) {
        std::int16_t* y2 = res.coeffs + 24 * 16;
        const int ctx = aboveNz[8] + leftNz[8];
        const int n = ReadBlock(br, h.bandProbs[1], ctx, 0, q.y2, y2);
        aboveNz[8] = leftNz[8] = n > 0;
        if (n > 0) {
            any = true;
            std::int16_t dc[16];
            InverseWht(y2, dc);
            std::memset(y2, 0, 32);
            for (int b = 0; b < 16; ++b) {
                res.coeffs[b * 16] = dc[b];
                if (dc[b]) res.dcOnly |= 1u << b;
            }
        }
        first = 1;
        yProbs = h.bandProbs[0];
    }
    for (int y = 0; y < 4; ++y) {
        int left = leftNz[y];
        for (int x = 0; x < 4; ++x) {
            const int b = y * 4 + x;
            const int n =
                ReadBlock(br, yProbs, aboveNz[x] + left, first, q.y1, res.coeffs + b * 16);
            left = n > 0;
            aboveNz[x] = static_cast<std::uint8_t>(left);
            if (n > 0) any = true;
            if (n > 1) {
                res.nonzero |= 1u << b;
            } else if (n == 1) {
                res.dcOnly |= 1u << b;
            }
        }
        leftNz[y] = static_cast<std::uint8_t>(left);
    }
    for (int plane = 0; plane < 2; ++plane) {
        for (int y = 0; y < 2; ++y) {
            int left = leftNz[4 + plane * 2 + y];
            for (int x = 0; x < 2; ++x) {
                const int b = 16 + plane * 4 + y * 2 + x;
                std::uint8_t& above = aboveNz[4 + plane * 2 + x];
                const int n =
                    ReadBlock(br, h.bandProbs[2], above + left, 0, q.uv, res.coeffs + b * 16);
                left = n > 0;
                above = static_cast<std::uint8_t>(left);
                if (n > 0) any = true;
                if (n > 1) {
                    res.nonzero |= 1u << b;
                } else if (n == 1) {
                    res.dcOnly |= 1u << b;
                }
            }
            leftNz[4 + plane * 2 + y] = static_cast<std::uint8_t>(left);
        }
    }
    partition = br;
    return any;
}

}  // namespace vp8
