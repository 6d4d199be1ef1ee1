// What the VP8 decoder's files share: the boolean decoder, the frame header,
// the decoded frame's planes and the stages' entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "imaging/codecs/webp_vp8.h"

namespace vp8 {

// Frame tag (3), start code (3), width (2), height (2).
inline constexpr std::size_t kKeyFrameHeaderBytes = 10;

inline constexpr int kSubModes = 10;
inline constexpr int kBlockTypes = 4;
inline constexpr int kBands = 8;
inline constexpr int kContexts = 3;
inline constexpr int kTokenProbs = 11;

extern const std::uint8_t kSubModeProbs[kSubModes][kSubModes][kSubModes - 1];
extern const std::uint8_t kDefaultCoeffProbs[kBlockTypes][kBands][kContexts][kTokenProbs];
extern const std::uint8_t kCoeffUpdateProbs[kBlockTypes][kBands][kContexts][kTokenProbs];
extern const std::uint8_t kDcSteps[128];
extern const std::uint16_t kAcSteps[128];

struct FrameTag {
    std::uint32_t firstPartSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Error ReadTag(std::span<const std::uint8_t> payload, FrameTag& tag);
std::uint64_t WorkBytes(std::uint32_t width, std::uint32_t height);

// The boolean entropy decoder with a 64-bit window: `value` holds the coded
// bits not yet consumed, the current 8-bit window at `bits` and below it
// `bits` bits read ahead, so most decisions cost no memory access.
class BoolDecoder {
   public:
    void Init(const std::uint8_t* data, std::size_t size) {
        p_ = data;
        end_ = data + size;
        value_ = 0;
        bits_ = -8;
        range_ = 254;
        zeros_ = 0;
        Refill();
    }

    int Bit(int prob) {
        if (bits_ < 0) Refill();
        // range_ holds the range less one, which keeps an addition off the
        // path from one decision to the next (split is the split less one).
        const std::uint32_t split = (range_ * static_cast<std::uint32_t>(prob)) >> 8;
        int bit;
        std::uint32_t range;
        if ((value_ >> bits_) > split) {
            range = range_ - split;
            value_ -= static_cast<std::uint64_t>(split + 1) << bits_;
            bit = 1;
        } else {
            range = split + 1;
            bit = 0;
        }
        const int shift = 7 ^ (31 ^ __builtin_clz(range));
        range_ = (range << shift) - 1;
        bits_ -= shift;
        return bit;
    }

    // A bit that becomes part of a value rather than a choice of path (the
    // extra bits of large coefficients, signs): without a branch, since no
    // predictor learns these.
    int ValueBit(int prob) {
        if (bits_ < 0) Refill();
        const std::uint32_t split = (range_ * static_cast<std::uint32_t>(prob)) >> 8;
        const std::uint32_t mask = 0 - static_cast<std::uint32_t>((value_ >> bits_) > split);
        value_ -= (static_cast<std::uint64_t>(split + 1) << bits_) &
                  (0 - static_cast<std::uint64_t>(mask & 1));
        const std::uint32_t range = split + 1 + ((range_ - 2 * split - 1) & mask);
        const int shift = 7 ^ (31 ^ __builtin_clz(range));
        range_ = (range << shift) - 1;
        bits_ -= shift;
        return static_cast<int>(mask & 1);
    }

    // v, negated on an even-odds bit.
    int ApplySign(int v) {
        const int m = -ValueBit(128);
        return (v ^ m) - m;
    }

    // An even-odds bit, for signs and literals.
    int Flag() { return Bit(128); }

    std::uint32_t Literal(int n) {
        std::uint32_t v = 0;
        while (n-- > 0) v = (v << 1) | static_cast<std::uint32_t>(Flag());
        return v;
    }

    // A magnitude of n bits, then its sign.
    int Signed(int n) {
        const int v = static_cast<int>(Literal(n));
        return Flag() ? -v : v;
    }

    // A flag, and when it is set a signed value of n bits (else 0).
    int OptionalSigned(int n) { return Flag() ? Signed(n) : 0; }

    // True once the decoder has consumed more than `slackBytes` bytes of the
    // zeros it reads past the end of its data.
    bool Overrun(int slackBytes) const {
        return zeros_ * 8 > static_cast<std::int64_t>(bits_) + 8 + slackBytes * 8;
    }

   private:
    void Refill() {
        if (end_ - p_ >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p_, 8);
            w = __builtin_bswap64(w) >> 8;
            value_ = (value_ << 56) | w;
            p_ += 7;
            bits_ += 56;
            return;
        }
        while (bits_ < 40) {
            value_ <<= 8;
            if (p_ < end_) {
                value_ |= *p_++;
            } else {
                ++zeros_;
            }
            bits_ += 8;
        }
    }

    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint64_t value_ = 0;
    int bits_ = 0;
    std::uint32_t range_ = 254;
    std::int64_t zeros_ = 0;
};

inline constexpr int kMaxPartitions = 8;

struct FrameHeader {
    FrameHeader() = default;
    // bandProbs point into the header itself.
    FrameHeader(const FrameHeader&) = delete;
    FrameHeader& operator=(const FrameHeader&) = delete;

    bool segmentation = false;
    bool updateMap = false;
    bool absoluteSegments = false;
    std::int8_t segmentQuant[4] = {};
    std::int8_t segmentFilter[4] = {};
    std::uint8_t segmentProbs[3] = {255, 255, 255};
    bool simpleFilter = false;
    int filterLevel = 0;
    int sharpness = 0;
    bool filterDeltas = false;
    std::int8_t refDelta[4] = {};
    std::int8_t modeDelta[4] = {};
    int partitions = 1;
    int baseQ = 0;
    int qDelta[5] = {};  // Y DC, Y2 DC, Y2 AC, chroma DC, chroma AC
    bool skipEnabled = false;
    std::uint8_t skipProb = 0;
    std::uint8_t coeffProbs[kBlockTypes][kBands][kContexts][kTokenProbs];
    // Per block type and coefficient position, its band's probabilities.
    const std::uint8_t* bandProbs[kBlockTypes][17];
};

// The band of each coefficient position (and of the one past the last).
inline constexpr std::uint8_t kBandOf[17] = {0, 1, 2, 3, 6, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6, 7, 0};

// Reads the key frame header from the first partition (whose decoder is
// left at the first macroblock's modes).
Error ReadFrameHeader(BoolDecoder& br, FrameHeader& h);

// Dequantisation steps of one segment: [0] DC, [1] AC.
struct Quant {
    int y1[2], y2[2], uv[2];
};

// Per macroblock, what the loop filter needs once the frame is built.
struct FilterParams {
    std::uint8_t level = 0;  // 0: not filtered
    std::uint8_t interior = 0;
    std::uint8_t hevThreshold = 0;
    std::uint8_t inner = 0;  // sub-block edges too
};

// The decoded frame: three planes of whole macroblocks, each with a border
// row above and border columns either side (the edge values predictions
// read), rows top-down.
struct Frame {
    std::uint32_t width = 0, height = 0;
    int mbw = 0, mbh = 0;
    std::unique_ptr<std::uint8_t[]> memory;
    std::uint8_t* y = nullptr;
    std::uint8_t* u = nullptr;
    std::uint8_t* v = nullptr;
    std::ptrdiff_t yStride = 0, uvStride = 0;
};

// Columns of border left and right of each plane.
inline constexpr int kBorderColumns = 32;

// Decodes the payload into `frame` (planes allocated here). `rowsDone`, when
// given, hears of each band of rows [from, to) as it becomes final, so that
// the caller converts them while they are still in the cache.
Error DecodeToFrame(std::span<const std::uint8_t> payload, const FrameInfo& info,
                    const codec::Limits& limits, Frame& frame,
                    const std::function<void(int from, int to)>& rowsDone = {});

// Coefficients of one macroblock, 16 per block: Y 0..15, U 16..19, V 20..23,
// then the Y2 block; and which blocks have any (bit per block).
struct Residual {
    alignas(16) std::int16_t coeffs[25 * 16];
    std::uint32_t nonzero = 0;  // bit b: block b has any AC (or a DC-only block: see dcOnly)
    std::uint32_t dcOnly = 0;   // bit b: only its DC is non-zero
};

// Intra prediction and reconstruction of one macroblock in place.
enum LumaMode : std::uint8_t { kDcPred, kVPred, kHPred, kTmPred, kBPred };
enum SubMode : std::uint8_t {
    kBDc,
    kBTm,
    kBVe,
    kBHe,
    kBLd,
    kBRd,
    kBVr,
    kBVl,
    kBHd,
    kBHu,
};

struct MacroblockModes {
    std::uint8_t luma = kDcPred;
    std::uint8_t chroma = kDcPred;
    std::uint8_t sub[16] = {};
};

// What the token reader hands the builder per macroblock, and how many
// macroblock rows of them are in flight when the two run on two threads.
struct MacroblockRecord {
    MacroblockModes modes;
    Residual res;
};
inline constexpr int kRowSlots = 6;

void ReconstructMacroblock(Frame& f, int mbx, int mby, const MacroblockModes& modes,
                           const Residual& res);

// Loop filter over one macroblock row (the rows above it done before).
void FilterRow(Frame& f, const FrameHeader& h, const FilterParams* rowParams, int mby);

// Inverse transforms, adding into the prediction at dst.
void AddInverseDct(const std::int16_t* in, std::uint8_t* dst, std::ptrdiff_t stride);
void AddDcOnly(const std::int16_t* in, std::uint8_t* dst, std::ptrdiff_t stride);
void InverseWht(const std::int16_t* in, std::int16_t* out);

// The SIMD paths are used wherever the processor has them unless this is
// set; the tests run both.
// Also keeps the decode on one thread.
bool PlainPathOnly();
void SetPlainPathOnly(bool plain);
// Frames of this many macroblocks or more are decoded on two threads (the
// token reader and the builder), where the processor has two.
void SetThreadedFrom(int macroblocks);

// YUV to premultiplied BGRA, rows [from, to) of the picture, into `out`
// (rows bottom-up).
// `scratch` holds ConvertScratchSize(width) values.
std::size_t ConvertScratchSize(std::uint32_t width);
void ConvertRows(const Frame& f, codec::PixelSpan out, std::span<const std::uint8_t> alpha,
                 std::int16_t* scratch, int from, int to);

}  // namespace vp8

namespace vp8 {

// The first partition's per-macroblock fields: segment, skip flag, modes.
// `aboveSub` holds the bottom row of sub-block modes of the macroblock above
// (4), `leftSub` the right column of the one to the left.
struct MacroblockHeader {
    MacroblockModes modes;
    int segment = 0;
    bool skip = false;
};
void ReadMacroblockHeader(BoolDecoder& br, const FrameHeader& h, std::uint8_t* aboveSub,
                          std::uint8_t* leftSub, MacroblockHeader& mb);

// The coefficient tokens of one macroblock, dequantised, into `res` (which
// must come in zeroed). `aboveNz` and `leftNz` are the 9 neighbour flags
// (Y 0..3, U 4..5, V 6..7, Y2 8). Returns whether any block had a token.
bool ReadResidual(BoolDecoder& br, const FrameHeader& h, const Quant& q, bool hasY2,
                  std::uint8_t* aboveNz, std::uint8_t* leftNz, Residual& res);

}  // namespace vp8
