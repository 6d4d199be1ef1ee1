// What the pieces of the JPEG reader share: the state of one decode (tables,
// components, their sample rows and coefficients), the bit reader over
// entropy-coded data, and the routines that have vector variants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "imaging/codecs/jpeg_decode.h"

namespace jpeg::detail {

inline constexpr int kMaxComponents = 4;
// A file with more scans than this is refused: each scan walks every block
// of its components, so their number bounds the work of a hostile file.
// Encoders write a dozen or two.
inline constexpr int kMaxScans = 256;

// Natural (row-major) index of the coefficient at zigzag position k; the
// 16 entries past 63 let a run that overshoots land harmlessly before the
// check that refuses it.
extern const std::uint8_t kNatural[64 + 16];
// The same for coefficients kept in zigzag order (the stored ones, so that
// a refinement scan finds the non-zero ones of a band as a run of bits).
extern const std::uint8_t kZigzag[64 + 16];

// Codes of up to kFastBits bits are decoded with one look-up.
inline constexpr int kFastBits = 10;

struct HuffTable {
    bool defined = false;
    // (length << 8) | symbol for codes of up to kFastBits; 0 for longer ones.
    std::uint16_t fast[1 << kFastBits];
    // A code and its magnitude bits in one look-up: value << 16 | run << 8 |
    // total length. For AC codes where they do not fit, or without magnitude
    // bits (the end of a block, a run of 16 zeros), the code alone: symbol
    // << 8 | 0x80 | length. 0 for longer codes (and DC ones that do not fit).
    std::int32_t fastAc[1 << kFastBits];
    // Longest code of each length (left-aligned to 16 bits, plus one), with
    // the offset from a code to its symbol's index.
    std::uint32_t maxCode[18];
    std::int32_t offset[17];
    std::uint8_t symbols[256];
};

// Counts of codes per length and the symbols in code order, as DHT has
// them; false when they do not form a prefix code.
bool BuildHuffTable(const std::uint8_t counts[16], const std::uint8_t* symbols, int n, bool dc,
                    HuffTable& t);

// Entropy-coded data: a 64-bit buffer whose top `count` bits are the next
// ones. A marker or the end of the data stops the reading; from there on
// zero bits are fed, counted in `fake`, so a decode never reads past the
// data and can tell afterwards whether it ran into them.
struct BitReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;  // the next byte to read
    std::uint64_t buf = 0;
    int count = 0;
    int fake = 0;
    bool stopped = false;  // at a marker (at `pos`) or the end

    void Start(const std::uint8_t* d, std::size_t n, std::size_t at) {
        data = d;
        size = n;
        pos = at;
        buf = 0;
        count = 0;
        fake = 0;
        stopped = false;
    }

    static bool HasFF(std::uint64_t x) {
        const std::uint64_t v = ~x;
        return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
    }

    void RefillSlow() {
        while (count <= 56) {
            if (!stopped && pos < size) {
                const std::uint8_t b = data[pos];
                if (b == 0xFF) {
                    // FF 00 is a data byte FF, and so is FF FF ... 00: fill
                    // bytes lead up to a marker, never to a stuffed zero,
                    // so common decoders read that run as one FF.
                    std::size_t q = pos + 1;
                    while (q < size && data[q] == 0xFF) ++q;
                    if (q < size && data[q] == 0) {
                        pos = q + 1;
                    } else {
                        stopped = true;
                        continue;
                    }
                } else {
                    ++pos;
                }
                buf |= std::uint64_t{b} << (56 - count);
                count += 8;
            } else {
                stopped = true;
                count += 8;
                fake += 8;
            }
        }
    }

    // At least 57 bits afterwards.
    void Refill() {
        if (pos + 8 <= size && !stopped) {
            std::uint64_t x;
            std::memcpy(&x, data + pos, 8);
            x = __builtin_bswap64(x);
            if (!HasFF(x)) {
                const int k = (64 - count) >> 3;
                const std::uint64_t taken = k == 8 ? x : x & ~(~0ull >> (8 * k));
                buf |= taken >> count;
                count += 8 * k;
                pos += static_cast<std::size_t>(k);
                return;
            }
        }
        RefillSlow();
    }

    std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(buf >> (64 - n)); }
    void Skip(int n) {
        buf <<= n;
        count -= n;
    }
    // n of 1 ... 16 bits, after a refill that left at least n.
    std::uint32_t Take(int n) {
        const std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    std::uint32_t Bits(int n) {
        if (count < n) Refill();
        return Take(n);
    }
    // Read into the zero bits fed past a marker or the end.
    bool Overrun() const { return count < fake; }
};

// The signed value of s magnitude bits (s of 1 ... 16). Without a branch:
// the sign of a coefficient is as good as random.
inline int Extend(std::uint32_t v, int s) {
    const int negative = static_cast<int>((v >> (s - 1)) & 1) ^ 1;
    return static_cast<int>(v) - (negative << s) + negative;
}

// A symbol of a table; -1 for a code that is not in it. At least 16 bits
// must be in the reader.
inline int DecodeSymbol(BitReader& br, const HuffTable& t) {
    const std::uint32_t e = t.fast[br.Peek(kFastBits)];
    if (e != 0) {
        br.Skip(static_cast<int>(e >> 8));
        return static_cast<int>(e & 0xFF);
    }
    const std::uint32_t code = br.Peek(16);
    int len = kFastBits + 1;
    while (code >= t.maxCode[len]) ++len;
    if (len > 16) return -1;
    br.Skip(len);
    return t.symbols[static_cast<int>(code >> (16 - len)) + t.offset[len]];
}

// The symbol of an AC look-up entry that holds no value: a code alone
// (flagged), or 0 for a code longer than the look-up, decoded the long way.
// -1 for a code that is not in the table.
inline int SymbolOf(BitReader& br, const HuffTable& t, std::int32_t entry) {
    if (entry == 0) return DecodeSymbol(br, t);
    br.Skip(entry & 0x7F);
    return (entry >> 8) & 0xFF;
}

struct Component {
    std::uint8_t id = 0, h = 1, v = 1, tq = 0;
    std::uint8_t td = 0, ta = 0;  // the tables of the current scan
    int bw = 0, bh = 0;           // blocks across and down, whole MCUs
    int cw = 0, ch = 0;           // samples of the component's picture
    int dcPred = 0;
    // The quantization table, taken at the component's first scan.
    std::uint16_t qv[64];
    bool qLatched = false;
    const std::uint16_t* q() const { return qv; }
    std::int8_t approx[64];         // progressive: last Al per coefficient, -1 none
    std::int16_t* coefs = nullptr;  // bw x bh blocks of 64, zigzag order, the DC term zero
    std::int16_t* dcs = nullptr;    // the blocks' DC terms
    std::uint8_t* ring = nullptr;
    std::uint8_t* mcuRow = nullptr;  // streaming: the current MCU row's first row in the ring   //
                                     // three MCU rows of samples
    int ringRows = 0;                // 3 x v x 8
    std::size_t stride = 0;          // bytes per sample row, bw x 8 + padding
    std::uint8_t* RingRow(int r) const {
        return ring + static_cast<std::size_t>(r % ringRows) * stride;
    }
};

// The routines with vector variants.
struct KernelSet {
    // Dequantizes and inverse-transforms one block (natural order) into 8
    // rows of 8 samples, and clears the block.
    void (*idct)(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out, std::size_t stride);
    // The same for two blocks.
    void (*idct2)(std::int16_t* ca, const std::uint16_t* qa, std::uint8_t* oa, std::size_t sa,
                  std::int16_t* cb, const std::uint16_t* qb, std::uint8_t* ob, std::size_t sb);
    // Y, Cb, Cr rows to blue, green, red, alpha.
    void (*ycc)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                std::uint8_t* bgra, int n);
    // Grey rows to blue, green, red, alpha.
    void (*grey)(const std::uint8_t* y, std::uint8_t* bgra, int n);
    // Triangle filter across: n samples to 2n.
    void (*h2v1)(const std::uint8_t* in, std::uint8_t* out, int n);
    // Triangle filter both ways: n samples of the nearer and farther rows to 2n.
    void (*h2v2)(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, int n,
                 std::uint16_t* scratch);
    // Bit k set where coefficient k is not zero.
    std::uint64_t (*nonzero)(const std::int16_t* coef);
    // A block of a refinement scan of AC coefficients (zigzag order).
    bool (*acRefine)(BitReader& br, const HuffTable& ac, int ss, int se, int al, int& eobrun,
                     std::int16_t* coef);
};
const KernelSet& Active();

void IdctPairPlain(std::int16_t* ca, const std::uint16_t* qa, std::uint8_t* oa, std::size_t sa,
                   std::int16_t* cb, const std::uint16_t* qb, std::uint8_t* ob, std::size_t sb);
// Blocks for the transform, two at a time where the vector units take two.
class IdctQueue {
   public:
    explicit IdctQueue(const KernelSet& k) : k_(k) {}
    ~IdctQueue() { Flush(); }
    // A zeroed block to fill.
    std::int16_t* Block() { return blocks_[next_]; }
    // Transforms the block Block() gave, now or with the next one.
    void Push(const std::uint16_t* q, std::uint8_t* out, std::size_t stride) {
        if (waiting_) {
            k_.idct2(blocks_[next_ ^ 1], q_, out_, stride_, blocks_[next_], q, out, stride);
            waiting_ = false;
        } else {
            q_ = q;
            out_ = out;
            stride_ = stride;
            waiting_ = true;
            next_ ^= 1;
        }
    }
    void Flush() {
        if (waiting_) k_.idct(blocks_[next_ ^ 1], q_, out_, stride_);
        waiting_ = false;
    }

   private:
    const KernelSet& k_;
    alignas(32) std::int16_t blocks_[2][64] = {};
    int next_ = 0;
    bool waiting_ = false;
    const std::uint16_t* q_ = nullptr;
    std::uint8_t* out_ = nullptr;
    std::size_t stride_ = 0;
};

// The transform of dequantized coefficients to samples with the level
// shift, before any clamping (for the accuracy test).
void IdctCore(const std::int32_t* in, std::int32_t* out);
void IdctPlain(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out, std::size_t stride);
void YccPlain(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
              std::uint8_t* bgra, int n);
std::uint64_t NonzeroPlain(const std::int16_t* coef);
bool AcRefinePlain(BitReader& br, const HuffTable& ac, int ss, int se, int al, int& eobrun,
                   std::int16_t* coef);
void GreyPlain(const std::uint8_t* y, std::uint8_t* bgra, int n);
void H2v1Plain(const std::uint8_t* in, std::uint8_t* out, int n);
void H2v2Plain(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, int n,
               std::uint16_t* scratch);
#if defined(__x86_64__)
void IdctSse2(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out, std::size_t stride);
void IdctPairSse2(std::int16_t* ca, const std::uint16_t* qa, std::uint8_t* oa, std::size_t sa,
                  std::int16_t* cb, const std::uint16_t* qb, std::uint8_t* ob, std::size_t sb);
void IdctPairAvx2(std::int16_t* ca, const std::uint16_t* qa, std::uint8_t* oa, std::size_t sa,
                  std::int16_t* cb, const std::uint16_t* qb, std::uint8_t* ob, std::size_t sb);
void Idct16Avx2(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out, std::size_t stride);
void YccAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
             std::uint8_t* bgra, int n);
std::uint64_t NonzeroAvx2(const std::int16_t* coef);
bool AcRefineAvx2(BitReader& br, const HuffTable& ac, int ss, int se, int al, int& eobrun,
                  std::int16_t* coef);
void GreyAvx2(const std::uint8_t* y, std::uint8_t* bgra, int n);
void H2v1Avx2(const std::uint8_t* in, std::uint8_t* out, int n);
void H2v2Avx2(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, int n,
              std::uint16_t* scratch);
#endif

// The value a DC-only block's samples all take.
inline std::uint8_t DcSample(int dcq) {
    const int v = ((dcq + 4) >> 3) + 128;
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
void FillDc(std::uint8_t v, std::uint8_t* out, std::size_t stride);

// One decode's state.
struct State {
    std::span<const std::uint8_t> data;
    codec::Limits limits;
    // The frame.
    std::uint32_t width = 0, height = 0;
    int ncomp = 0;
    bool progressive = false;
    bool frameSeen = false;
    int hmax = 1, vmax = 1;
    int mcux = 0, mcuy = 0;
    Component comp[kMaxComponents];
    ColourModel colour = ColourModel::YCbCr;
    bool jfif = false;
    int adobe = -1;  // the Adobe transform, -1 without APP14
    // Tables.
    std::uint16_t qt[4][64];  // natural order
    bool qtDefined[4] = {};
    HuffTable dc[4], ac[4];
    int restartInterval = 0;
    // The current scan.
    int scanComps = 0;
    int scanIndex[kMaxComponents] = {};
    int ss = 0, se = 63, ah = 0, al = 0;
    int scans = 0;
    // Where the first scan's entropy data starts.
    std::size_t firstScanData = 0;
    bool streaming = false;  // a sequential frame whose first scan holds every component
    // Buffers.
    std::unique_ptr<std::uint8_t[]> work;
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<void, Free> coefWork[kMaxComponents];
    std::uint8_t* upRows[kMaxComponents] = {};  // one upsampled row per component
    std::uint16_t* scratch = nullptr;
    codec::PixelSpan out;
    // What went wrong on the way, if anything.
    bool cutShort = false;
    bool damaged = false;

    std::uint64_t WorkBytes() const;
};

// Reads the segments from `pos` (just past SOI or the entropy data of the
// last scan) up to and including the next SOS, or to EOI or the end; sets
// `sawScan` when an SOS was read and `pos` to just past it.
DecodeError ReadSegments(State& s, std::size_t& pos, bool& sawScan, bool& sawEoi);
// Derives the MCU grid and the component sizes from the frame header.
DecodeError SetUpFrame(State& s);
// The colour model from the component count, ids and markers.
DecodeError PickColour(State& s);

// Decodes the current scan's entropy data from `pos`; leaves `pos` at the
// marker after it.
DecodeError DecodeScan(State& s, std::size_t& pos);
// The samples of MCU row k from the stored coefficients into the rings.
void TransformMcuRow(State& s, int k);
// Output rows of MCU row k (all rows of k + 1 must be in the rings too,
// unless k is the last).
void EmitMcuRow(State& s, int k);

}  // namespace jpeg::detail
