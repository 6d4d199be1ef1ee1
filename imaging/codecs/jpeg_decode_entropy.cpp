// The JPEG reader's entropy decoding: Huffman tables with one-look-up
// decoding of short codes, sequential blocks (straight into the sample
// rings when the scan holds every component, into the stored coefficients
// otherwise), the four kinds of progressive scan, and restart intervals with
// their resynchronisation after damage.
#include <algorithm>

#include "imaging/codecs/jpeg_decode_internal.h"

#define PW_REFINE_TARGET
#include "imaging/codecs/jpeg_decode_refine.h"

namespace jpeg::detail {

const std::uint8_t kNatural[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

const std::uint8_t kZigzag[64 + 16] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
    40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,
    60, 61, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

bool BuildHuffTable(const std::uint8_t counts[16], const std::uint8_t* symbols, int n, bool dc,
                    HuffTable& t) {
    std::memset(t.fast, 0, sizeof t.fast);
    std::memset(t.fastAc, 0, sizeof t.fastAc);
    std::memcpy(t.symbols, symbols, static_cast<std::size_t>(n));
    std::uint32_t code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        const int c = counts[len - 1];
        t.offset[len] = k - static_cast<int>(code);
        for (int i = 0; i < c; ++i, ++k, ++code) {
            if (code >= (1u << len)) return false;  // more codes than the length has
            if (len <= kFastBits) {
                const int shift = kFastBits - len;
                const std::uint8_t sym = symbols[k];
                for (std::uint32_t j = 0; j < (1u << shift); ++j) {
                    const std::uint32_t idx = code << shift | j;
                    t.fast[idx] = static_cast<std::uint16_t>(len << 8 | sym);
                    const int run = sym >> 4, size = sym & 15;
                    // A DC difference of 0 has no magnitude bits but is a value.
                    if ((size != 0 || dc) && len + size <= kFastBits) {
                        const std::uint32_t bits = (idx >> (shift - size)) & ((1u << size) - 1);
                        const int value = size != 0 ? Extend(bits, size) : 0;
                        t.fastAc[idx] = static_cast<std::int32_t>(
                            static_cast<std::uint32_t>(value) << 16 |
                            static_cast<std::uint32_t>(run << 8 | (len + size)));
                    } else if (!dc) {
                        // The code alone: its symbol and length, flagged.
                        t.fastAc[idx] = sym << 8 | 0x80 | len;
                    }
                }
            }
        }
        t.maxCode[len] = code << (16 - len);
        code <<= 1;
    }
    t.maxCode[17] = 0xFFFFFFFFu;
    t.defined = true;
    return true;
}

namespace {

// A DC difference added to the prediction; false for a code the table does
// not have. At least 32 bits must be in the reader.
inline bool DecodeDc(BitReader& br, const HuffTable& dc, int& pred) {
    const std::int32_t f = dc.fastAc[br.Peek(kFastBits)];
    if (f != 0) {
        br.Skip(f & 0xFF);
        pred += f >> 16;
        return true;
    }
    const int s = DecodeSymbol(br, dc);
    if (s < 0 || s > 15) return false;
    if (s != 0) pred += Extend(br.Take(s), s);
    return true;
}

// One sequential block: its coefficients (in `order`, unquantized) over
// `coef`, which is zero but for a component scanned again. Returns the
// zigzag index of the last non-zero coefficient, or -1 for a code the
// tables do not have.
inline int DecodeBlock(BitReader& br, const HuffTable& dc, const HuffTable& ac, int& pred,
                       std::int16_t* coef, const std::uint8_t* order) {
    if (br.count < 32) br.Refill();
    if (!DecodeDc(br, dc, pred)) return -1;
    coef[0] = static_cast<std::int16_t>(pred);
    int last = 0;
    int k = 1;
    while (k < 64) {
        if (br.count < 32) br.Refill();
        const std::int32_t f = ac.fastAc[br.Peek(kFastBits)];
        int rs;
        if ((f & 0x80) == 0) {
            if (f != 0) {
                br.Skip(f & 0xFF);
                k += (f >> 8) & 0xFF;
                coef[order[k]] = static_cast<std::int16_t>(f >> 16);
                last = k++;
                continue;
            }
            rs = DecodeSymbol(br, ac);  // a code longer than the look-up
            if (rs < 0) return -1;
        } else {
            br.Skip(f & 0x7F);
            rs = (f >> 8) & 0xFF;
        }
        const int r = rs >> 4, size = rs & 15;
        if (size == 0) {
            if (r != 15) break;
            k += 16;
            continue;
        }
        k += r;
        coef[order[k]] = static_cast<std::int16_t>(Extend(br.Take(size), size));
        last = k++;
    }
    // A run past the block's end lands on its last coefficient, as common
    // decoders take it, rather than losing the rest of the interval.
    return last > 63 ? 63 : last;
}

// DecodeBlock for the streamed blocks, out of the scan loop: on its own the
// decoding keeps the reader, the table and the block in registers, where
// inside the loop it spilled them to memory on every coefficient.
__attribute__((noinline)) int DecodeStreamBlock(BitReader& br, const HuffTable& dc,
                                                const HuffTable& ac, int& pred,
                                                std::int16_t* coef) {
    BitReader local = br;
    int p = pred;
    const int last = DecodeBlock(local, dc, ac, p, coef, kNatural);
    br = local;
    pred = p;
    return last;
}

bool DecodeDcFirst(BitReader& br, const HuffTable& dc, int& pred, int al, std::int16_t* coef) {
    if (br.count < 32) br.Refill();
    if (!DecodeDc(br, dc, pred)) return false;
    coef[0] = static_cast<std::int16_t>(static_cast<unsigned>(pred) << al);
    return true;
}

void DecodeDcRefine(BitReader& br, int al, std::int16_t* coef) {
    if (br.Bits(1)) coef[0] = static_cast<std::int16_t>(coef[0] | (1 << al));
}

bool DecodeAcFirst(BitReader& br, const HuffTable& ac, int ss, int se, int al, int& eobrun,
                   std::int16_t* coef) {
    if (eobrun > 0) {
        --eobrun;
        return true;
    }
    for (int k = ss; k <= se; ++k) {
        if (br.count < 32) br.Refill();
        // A short code and its magnitude bits in one look-up where they fit.
        const std::int32_t f = ac.fastAc[br.Peek(kFastBits)];
        if ((f & 0x80) == 0 && f != 0) {
            br.Skip(f & 0xFF);
            k += (f >> 8) & 0xFF;
            coef[k > 63 ? 63 : k] = static_cast<std::int16_t>(static_cast<unsigned>(f >> 16) << al);
            if (k > se) break;
            continue;
        }
        const int rs = SymbolOf(br, ac, f);
        if (rs < 0) return false;
        const int r = rs >> 4, size = rs & 15;
        if (size == 0) {
            if (r < 15) {
                eobrun = (1 << r) - 1;
                if (r != 0) eobrun += static_cast<int>(br.Take(r));
                return true;
            }
            k += 15;
            continue;
        }
        k += r;
        // A run past the band's end: the value lands on the coefficient
        // after the run (the last one past the block's end) and ends the
        // block, as common decoders take it.
        coef[k > 63 ? 63 : k] =
            static_cast<std::int16_t>(static_cast<unsigned>(Extend(br.Take(size), size)) << al);
        if (k > se) break;
    }
    return true;
}

}  // namespace

bool AcRefinePlain(BitReader& br, const HuffTable& ac, int ss, int se, int al, int& eobrun,
                   std::int16_t* coef) {
    // The zero coefficient r places on, by clearing the lower ones.
    const auto select = [](std::uint64_t zeros, int r) {
        for (int i = 0; i < r && zeros != 0; ++i) zeros &= zeros - 1;
        return zeros;
    };
    // Each correction bit on its coefficient as it comes.
    auto fix = [](BitReader& b, std::uint64_t mask, int, std::int16_t* c, int p1) {
        Correct(b, mask, c, p1);
    };
    return RefineBlock(br, ac, ss, se, al, eobrun, coef, NonzeroPlain(coef), select, fix);
}

namespace {

// Where the entropy data stopped: the marker at or after the reader, with
// the bytes the reader holds but did not use passed over.
std::size_t FindMarker(const State& s, const BitReader& br) {
    const std::uint8_t* d = s.data.data();
    const std::size_t size = s.data.size();
    std::size_t p = br.pos;
    while (p < size) {
        if (d[p] == 0xFF && p + 1 < size && d[p + 1] != 0 && d[p + 1] != 0xFF) return p;
        if (d[p] == 0xFF && p + 1 >= size) return size;
        ++p;
    }
    return size;
}

// The kinds of scan, each decoded by its own instance of the scan loop.
enum { kStream, kSequential, kDcFirst, kDcRefine, kAcFirst, kAcRefine };

struct ScanRun {
    State& s;
    BitReader br;
    const KernelSet& k;
    int eobrun = 0;
    IdctQueue queue;

    explicit ScanRun(State& st) : s(st), k(Active()), queue(k) {}

    void ResetInterval() {
        for (int i = 0; i < s.scanComps; ++i) s.comp[s.scanIndex[i]].dcPred = 0;
        eobrun = 0;
    }

    // A sequential block into component `c`'s ring at block (bx, by) of MCU row `row`.
    bool StreamBlock(Component& c, std::uint8_t* dst) {
        std::int16_t* block = queue.Block();
        const int last = DecodeStreamBlock(br, s.dc[c.td], s.ac[c.ta], c.dcPred, block);
        if (last < 0) {
            std::memset(block, 0, 128);
            return false;
        }
        if (last == 0) {
            FillDc(DcSample(block[0] * c.q()[0]), dst, c.stride);
            block[0] = 0;
        } else {
            queue.Push(c.q(), dst, c.stride);
        }
        return true;
    }

    // One block of a scan of kind K at block (x, y) of its component.
    template <int K>
    bool Block(Component& c, int x, int y, int by) {
        if constexpr (K == kStream) {
            // From the MCU row's first sample row, worked out once per row.
            return StreamBlock(c, c.mcuRow + static_cast<std::size_t>(by) * 8 * c.stride +
                                      static_cast<std::size_t>(x) * 8);
        } else {
            const std::size_t at = static_cast<std::size_t>(y) * c.bw + x;
            if constexpr (K == kDcFirst) {
                return DecodeDcFirst(br, s.dc[c.td], c.dcPred, s.al, c.dcs + at);
            } else if constexpr (K == kDcRefine) {
                DecodeDcRefine(br, s.al, c.dcs + at);
                return true;
            }
            std::int16_t* coef = c.coefs + at * 64;
            if constexpr (K == kSequential) {
                // Stored coefficients start at zero. A component scanned
                // again keeps what the later scan leaves zero, as common
                // decoders have it.
                const bool ok =
                    DecodeBlock(br, s.dc[c.td], s.ac[c.ta], c.dcPred, coef, kZigzag) >= 0;
                c.dcs[at] = coef[0];
                coef[0] = 0;
                return ok;
            } else if constexpr (K == kAcFirst) {
                return DecodeAcFirst(br, s.ac[c.ta], s.ss, s.se, s.al, eobrun, coef);
            } else {
                return k.acRefine(br, s.ac[c.ta], s.ss, s.se, s.al, eobrun, coef);
            }
        }
    }

    // One MCU at (col, row) of the scan's grid; false on a bad code.
    template <int K>
    bool Mcu(int col, int row) {
        if (s.scanComps == 1) return Block<K>(s.comp[s.scanIndex[0]], col, row, 0);
        for (int i = 0; i < s.scanComps; ++i) {
            Component& c = s.comp[s.scanIndex[i]];
            for (int by = 0; by < c.v; ++by)
                for (int bx = 0; bx < c.h; ++bx)
                    if (!Block<K>(c, col * c.h + bx, row * c.v + by, by)) return false;
        }
        return true;
    }

    // Grey samples for an MCU the data could not give (streaming only:
    // stored coefficients simply keep what they had).
    void GreyMcu(int col, int row) {
        if (!s.streaming) return;
        for (int i = 0; i < s.scanComps; ++i) {
            Component& c = s.comp[s.scanIndex[i]];
            const int h = s.scanComps == 1 ? 1 : c.h, v = s.scanComps == 1 ? 1 : c.v;
            for (int by = 0; by < v; ++by)
                for (int bx = 0; bx < h; ++bx)
                    FillDc(128, c.RingRow((row * v + by) * 8) + std::size_t(col * h + bx) * 8,
                           c.stride);
        }
    }
};

// The MCUs of the scan in order, with the restart intervals and what to do
// after damage.
template <int K>
DecodeError Loop(State& s, ScanRun& run, int mx, int my, std::size_t& pos) {
    BitReader& br = run.br;
    const int interval = s.restartInterval;
    const long total = static_cast<long>(mx) * my;
    long resumeAt = 0;      // MCUs before this one are grey: their data was lost
    bool greyRest = false;  // the rest of the scan is lost
    int nextRst = 0;

    // The marker that ends the data of the interval the reader is in, read
    // with the index of the interval boundary it stands for. Returns false
    // when it is no restart marker (the rest of the scan is lost).
    const auto resync = [&](long boundary) {
        // Bytes left unread before the marker are passed over: the
        // interval's MCUs were all there.
        const std::size_t m = FindMarker(s, br);
        if (m >= s.data.size()) {
            s.cutShort = true;
            return false;
        }
        const std::uint8_t code = s.data[m + 1];
        if (interval == 0 || code < 0xD0 || code > 0xD7) {
            s.damaged = true;
            return false;
        }
        const int ahead = (code - 0xD0 - nextRst) & 7;
        if (ahead != 0) s.damaged = true;
        resumeAt = boundary + static_cast<long>(ahead) * interval;
        nextRst = (code - 0xD0 + 1) & 7;
        br.Start(s.data.data(), s.data.size(), m + 2);
        return true;
    };

    long i = 0;
    for (int row = 0; row < my; ++row) {
        if constexpr (K == kStream) {
            for (int j = 0; j < s.scanComps; ++j) {
                Component& c = s.comp[s.scanIndex[j]];
                c.mcuRow = c.RingRow(row * (s.scanComps == 1 ? 1 : c.v) * 8);
            }
        }
        for (int col = 0; col < mx; ++col, ++i) {
            if (interval != 0 && i > 0 && i % interval == 0) {
                run.ResetInterval();
                if (!greyRest && i > resumeAt) greyRest = !resync(i);
            }
            if (greyRest || i < resumeAt) {
                run.GreyMcu(col, row);
                continue;
            }
            if (!run.Mcu<K>(col, row) || br.Overrun()) {
                // Codes the tables do not have, or data that ends at a
                // marker within the MCU; data that just stops is cut short.
                if (FindMarker(s, br) < s.data.size()) s.damaged = true;
                run.GreyMcu(col, row);
                const long boundary = interval == 0 ? total : (i / interval + 1) * interval;
                if (!resync(boundary)) greyRest = true;
                if (resumeAt > total) greyRest = true;
            }
        }
        if (K == kStream) run.queue.Flush();
        if (K == kStream && row > 0) EmitMcuRow(s, row - 1);
    }
    if (K == kStream) EmitMcuRow(s, my - 1);
    // Bytes left over after the scan's last MCU are passed over: every
    // block was decoded, so the picture is whole.
    pos = FindMarker(s, br);
    if (pos >= s.data.size()) s.cutShort = true;
    return DecodeError::None;
}

}  // namespace

DecodeError DecodeScan(State& s, std::size_t& pos) {
    ScanRun run(s);
    BitReader& br = run.br;
    br.Start(s.data.data(), s.data.size(), pos);
    run.ResetInterval();
    for (int i = 0; i < s.scanComps; ++i) {
        Component& c = s.comp[s.scanIndex[i]];
        if (!c.qLatched) {
            std::memcpy(c.qv, s.qt[c.tq], sizeof c.qv);
            c.qLatched = true;
        }
    }

    int mx = s.mcux, my = s.mcuy;
    if (s.scanComps == 1) {
        const Component& c = s.comp[s.scanIndex[0]];
        mx = (c.cw + 7) / 8;
        my = (c.ch + 7) / 8;
    }
    switch (!s.progressive ? (s.streaming ? kStream : kSequential)
            : s.ss == 0    ? (s.ah == 0 ? kDcFirst : kDcRefine)
                           : (s.ah == 0 ? kAcFirst : kAcRefine)) {
        case kStream:
            return Loop<kStream>(s, run, mx, my, pos);
        case kSequential:
            return Loop<kSequential>(s, run, mx, my, pos);
        case kDcFirst:
            return Loop<kDcFirst>(s, run, mx, my, pos);
        case kDcRefine:
            return Loop<kDcRefine>(s, run, mx, my, pos);
        case kAcFirst:
            return Loop<kAcFirst>(s, run, mx, my, pos);
        default:
            return Loop<kAcRefine>(s, run, mx, my, pos);
    }
}

}  // namespace jpeg::detail
