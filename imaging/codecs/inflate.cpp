// The inflater's decoder: block headers, stored blocks and the Huffman symbol
// loop. A 64-bit bit buffer is refilled a word at a time while the input
// piece and the output have room to spare (the fast loop); near either end a
// careful loop takes over that reads byte by byte (on into the next piece),
// counts the bytes it pretended to read past the input and writes nothing
// past the capacity. Streaming, the output window slides when it fills: its
// new bytes are handed on and the last 64 KiB stay for the matches.
#include "imaging/codecs/inflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "imaging/codecs/inflate_huffman.h"

namespace inflater {

static_assert(std::endian::native == std::endian::little,
              "the bit reader loads little-endian words");

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "None";
        case Error::InputOverrun:
            return "InputOverrun";
        case Error::BadBlockType:
            return "BadBlockType";
        case Error::StoredLength:
            return "StoredLength";
        case Error::OutputOverrun:
            return "OutputOverrun";
        case Error::BadCode:
            return "BadCode";
        case Error::BadRepeat:
            return "BadRepeat";
        case Error::InvalidSymbol:
            return "InvalidSymbol";
        case Error::DistanceTooFar:
            return "DistanceTooFar";
        case Error::Stopped:
            return "Stopped";
    }
    return "?";
}

namespace {

using entry::Symbol;

// RFC 1951 3.2.5: length symbols 257..285.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// RFC 1951 3.2.5: distance symbols 0..29, and two more past 32768 that this
// inflater accepts (the output start still bounds every distance).
constexpr std::uint16_t kDistBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                         17,   25,   33,   49,    65,    97,    129,   193,
                                         257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                         4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// RFC 1951 3.2.7: order of the code-length code lengths.
constexpr std::uint8_t kPrecodeOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

struct SymbolEntries {
    std::uint32_t litLen[288];
    std::uint32_t dist[32];
    std::uint32_t precode[19];
};

constexpr SymbolEntries MakeSymbolEntries() {
    SymbolEntries s{};
    for (std::uint32_t i = 0; i < 256; ++i) s.litLen[i] = Symbol(i, 0, entry::kLiteral);
    s.litLen[256] = entry::kEndOfBlock | entry::kExceptional;
    for (std::uint32_t i = 0; i < 29; ++i)
        s.litLen[257 + i] = Symbol(kLengthBase[i], kLengthExtra[i], 0);
    s.litLen[286] = s.litLen[287] = entry::kInvalid;  // they have fixed codes but no meaning
    for (std::uint32_t i = 0; i < 32; ++i) s.dist[i] = Symbol(kDistBase[i], kDistExtra[i], 0);
    for (std::uint32_t i = 0; i < 19; ++i) s.precode[i] = Symbol(i, 0, 0);
    return s;
}
constexpr SymbolEntries kSymbols = MakeSymbolEntries();

struct FixedTables {
    std::uint32_t litLen[std::size_t{1} << kLitLenBits];
    std::uint32_t dist[std::size_t{1} << kDistBits];
};

// The fixed codes of RFC 1951 3.2.6, built once for the life of the program
// (so at most once per decode) and shared read-only afterwards.
const FixedTables& Fixed() {
    static const FixedTables tables = [] {
        FixedTables t{};
        std::uint8_t lens[288];
        std::fill(lens, lens + 144, 8);
        std::fill(lens + 144, lens + 256, 9);
        std::fill(lens + 256, lens + 280, 7);
        std::fill(lens + 280, lens + 288, 8);
        BuildTable(lens, kSymbols.litLen, kLitLenBits, t.litLen, Completeness::Exact);
        std::uint8_t dlens[32];
        std::fill(dlens, dlens + 32, 5);
        BuildTable(dlens, kSymbols.dist, kDistBits, t.dist, Completeness::Exact);
        return t;
    }();
    return tables;
}

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store64(std::uint8_t* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}
inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Copies a match whose source starts at least 8 bytes back, writing exactly
// `len` bytes (bytes past the end of the output must stay as they were).
inline void CopyFar(std::uint8_t* dst, std::size_t dist, std::size_t len) {
    const std::uint8_t* src = dst - dist;
    if (len >= 8) {
        std::uint8_t* const end = dst + len;
        do {
            Store64(dst, Load64(src));
            dst += 8;
            src += 8;
        } while (end - dst > 8);
        Store64(end - 8, Load64(end - 8 - dist));
    } else if (len >= 4) {
        Store32(dst, Load32(src));
        Store32(dst + len - 4, Load32(src + len - 4));
    } else {
        for (std::size_t i = 0; i < len; ++i) dst[i] = src[i];
    }
}

// A match may overlap its own output (RFC 1951 3.2.3): a short distance
// repeats a pattern of that period.
inline void CopyMatch(std::uint8_t* dst, std::size_t dist, std::size_t len) {
    if (dist >= 8) {
        CopyFar(dst, dist, len);
    } else if (dist == 1) {
        std::memset(dst, dst[-1], len);
    } else {
        // Lay down the pattern bytewise up to a whole number of periods of at
        // least 8 bytes, then copy from that far back a word at a time.
        const std::size_t step = dist * ((8 + dist - 1) / dist);
        const std::size_t head = std::min(len, step);
        const std::uint8_t* src = dst - dist;
        for (std::size_t i = 0; i < head; ++i) dst[i] = src[i];
        if (len > head) CopyFar(dst + head, step, len - head);
    }
}

class Decoder {
   public:
    // Flat: the whole input at once, the output buffer of fixed capacity.
    Decoder(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
        : p_(in.data()),
          end_(in.data() + in.size()),
          outBegin_(out.data()),
          out_(out.data()),
          outEnd_(out.data() + out.size()),
          windowEnd_(outEnd_),
          capacity_(out.size()) {}
    // Streaming: input piece by piece, output through a sliding window.
    Decoder(Input& input, Output& output, std::uint64_t capacity, std::span<std::uint8_t> window)
        : input_(&input),
          output_(&output),
          outBegin_(window.data()),
          out_(window.data()),
          outEnd_(window.data() + std::min<std::uint64_t>(window.size(), capacity)),
          windowEnd_(window.data() + window.size()),
          capacity_(capacity) {}

    Result Run();
    std::uint64_t Produced() const { return base_ + static_cast<std::uint64_t>(out_ - outBegin_); }

   private:
    // Fast loop margins: each fast refill reads one word and a fast step
    // refills at most twice; a step writes at most one match of 258 bytes or
    // three literals.
    static constexpr std::ptrdiff_t kInMargin = 32;
    static constexpr std::ptrdiff_t kOutMargin = 260;

    Input* const input_ = nullptr;
    Output* const output_ = nullptr;
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint8_t* const outBegin_;
    std::uint8_t* out_;
    std::uint8_t* outEnd_;  // the window's end, or where the capacity is reached
    std::uint8_t* const windowEnd_;
    std::uint8_t* handedOn_ = outBegin_;  // output before it went to output_
    std::uint64_t base_ = 0;              // bytes produced before outBegin_
    const std::uint64_t capacity_;
    std::uint64_t buf_ = 0;
    unsigned bits_ = 0;      // valid bits in buf_; bits above them are 0 or the next input bits
    unsigned overread_ = 0;  // zero bytes appended past the end of the input
    bool stopped_ = false;   // output_ refused a piece

    const std::uint32_t* litLen_ = nullptr;
    const std::uint32_t* dist_ = nullptr;
    std::uint32_t dynLitLen_[kLitLenEnough];
    std::uint32_t dynDist_[kDistEnough];

    // The next non-empty input piece; false at the end of the input.
    bool NextPiece() {
        if (input_ == nullptr) return false;
        for (;;) {
            const std::span<const std::uint8_t> piece = input_->Next();
            if (piece.data() == nullptr) return false;
            if (piece.empty()) continue;
            p_ = piece.data();
            end_ = piece.data() + piece.size();
            return true;
        }
    }
    void RefillSlow() {
        while (bits_ <= 55) {
            if (p_ != end_ || (overread_ == 0 && NextPiece())) {
                buf_ |= std::uint64_t{*p_++} << bits_;
            } else {
                ++overread_;
            }
            bits_ += 8;
        }
    }
    void Drop(unsigned n) {
        buf_ >>= n;
        bits_ -= n;
    }
    std::uint32_t Peek(unsigned n) const {
        return static_cast<std::uint32_t>(buf_) & ((std::uint32_t{1} << n) - 1);
    }
    // True once a bit that lies beyond the input has been consumed.
    bool Overran() const { return bits_ < overread_ * 8; }
    bool ReadBits(unsigned n, std::uint32_t& v) {
        RefillSlow();
        v = Peek(n);
        Drop(n);
        return !Overran();
    }

    // Hands the new output on and keeps the history at the window's start.
    // False when the receiver refused it.
    bool Slide() {
        if (!HandOn()) return false;
        const std::size_t used = static_cast<std::size_t>(out_ - outBegin_);
        const std::size_t keep = std::min(used, kHistoryBytes);
        std::memmove(outBegin_, out_ - keep, keep);
        base_ += used - keep;
        out_ = outBegin_ + keep;
        handedOn_ = out_;
        const std::uint64_t left = capacity_ - Produced();
        outEnd_ =
            out_ + std::min<std::uint64_t>(static_cast<std::uint64_t>(windowEnd_ - out_), left);
        return true;
    }
    bool HandOn() {
        if (output_ == nullptr || out_ == handedOn_) return true;
        if (!output_->Take({handedOn_, static_cast<std::size_t>(out_ - handedOn_)})) {
            stopped_ = true;
            return false;
        }
        handedOn_ = out_;
        return true;
    }
    // Room for `n` more bytes: slides the window when the capacity allows.
    Error MakeRoom(std::size_t n) {
        if (n <= static_cast<std::size_t>(outEnd_ - out_)) return Error::None;
        if (outEnd_ != windowEnd_ || output_ == nullptr) return Error::OutputOverrun;
        if (!Slide()) return Error::Stopped;
        return n <= static_cast<std::size_t>(outEnd_ - out_) ? Error::None : Error::OutputOverrun;
    }

    std::uint32_t LookupLitLen() const {
        std::uint32_t e = litLen_[buf_ & ((1u << kLitLenBits) - 1)];
        if (e & entry::kSubtable) {
            e = litLen_[entry::Value(e) +
                        ((buf_ >> kLitLenBits) & ((1u << entry::SubtableBits(e)) - 1))];
        }
        return e;
    }
    std::uint32_t LookupDist() const {
        std::uint32_t e = dist_[buf_ & ((1u << kDistBits) - 1)];
        if (e & entry::kSubtable) {
            e = dist_[entry::Value(e) +
                      ((buf_ >> kDistBits) & ((1u << entry::SubtableBits(e)) - 1))];
        }
        return e;
    }

    Error FastLoop(bool& endOfBlock);
    Error StoredBlock();
    Error DynamicHeader();
    Error HuffmanBlock();
};

Error Decoder::StoredBlock() {
    // Drop the rest of the partial byte; the whole bytes still held come
    // first, then the input.
    Drop(bits_ & 7);
    std::uint32_t len, nlen;
    if (!ReadBits(16, len) || !ReadBits(16, nlen)) return Error::InputOverrun;
    if (len != (~nlen & 0xFFFF)) return Error::StoredLength;
    if (len > capacity_ - Produced()) return Error::OutputOverrun;
    while (len > 0) {
        const Error room = MakeRoom(1);
        if (room != Error::None) return room;
        std::size_t n = std::min<std::size_t>(len, static_cast<std::size_t>(outEnd_ - out_));
        if (bits_ >= 8) {
            *out_++ = static_cast<std::uint8_t>(buf_);
            Drop(8);
            if (Overran()) return Error::InputOverrun;
            --len;
            continue;
        }
        if (p_ == end_ && !NextPiece()) return Error::InputOverrun;
        n = std::min(n, static_cast<std::size_t>(end_ - p_));
        std::memcpy(out_, p_, n);
        out_ += n;
        p_ += n;
        len -= static_cast<std::uint32_t>(n);
    }
    return Error::None;
}

Error Decoder::DynamicHeader() {
    std::uint32_t hlit, hdist, hclen;
    if (!ReadBits(5, hlit) || !ReadBits(5, hdist) || !ReadBits(4, hclen))
        return Error::InputOverrun;
    hlit += 257;
    hdist += 1;
    hclen += 4;

    std::uint8_t preLens[19] = {};
    for (std::uint32_t i = 0; i < hclen; ++i) {
        std::uint32_t v;
        if (!ReadBits(3, v)) return Error::InputOverrun;
        preLens[kPrecodeOrder[i]] = static_cast<std::uint8_t>(v);
    }
    std::uint32_t precode[kPrecodeEnough];
    if (!BuildTable(preLens, kSymbols.precode, kPrecodeBits, precode, Completeness::Exact)) {
        return Error::BadCode;
    }

    std::uint8_t lens[288 + 32];
    const std::uint32_t total = hlit + hdist;
    std::uint32_t i = 0;
    while (i < total) {
        RefillSlow();
        const std::uint32_t e = precode[buf_ & ((1u << kPrecodeBits) - 1)];
        Drop(entry::TotalBits(e));
        if (Overran()) return Error::InputOverrun;
        const std::uint32_t sym = entry::Value(e);
        if (sym < 16) {
            lens[i++] = static_cast<std::uint8_t>(sym);
            continue;
        }
        std::uint8_t value = 0;
        std::uint32_t repeat;
        if (sym == 16) {
            if (i == 0) return Error::BadRepeat;
            value = lens[i - 1];
            if (!ReadBits(2, repeat)) return Error::InputOverrun;
            repeat += 3;
        } else if (sym == 17) {
            if (!ReadBits(3, repeat)) return Error::InputOverrun;
            repeat += 3;
        } else {
            if (!ReadBits(7, repeat)) return Error::InputOverrun;
            repeat += 11;
        }
        if (repeat > total - i) return Error::BadRepeat;
        std::memset(lens + i, value, repeat);
        i += repeat;
    }

    if (!BuildTable({lens, hlit}, kSymbols.litLen, kLitLenBits, dynLitLen_, Completeness::Exact) ||
        !BuildTable({lens + hlit, hdist}, kSymbols.dist, kDistBits, dynDist_,
                    Completeness::AllowSingleOneBitCode)) {
        return Error::BadCode;
    }
    litLen_ = dynLitLen_;
    dist_ = dynDist_;
    return Error::None;
}

// The fast loop works on local copies of the reader and writer state: the
// byte stores of the output may alias anything, and members would be
// reloaded after each of them.
Error Decoder::FastLoop(bool& endOfBlock) {
    const std::uint8_t* p = p_;
    std::uint8_t* out = out_;
    std::uint64_t buf = buf_;
    unsigned bits = bits_;
    const std::uint8_t* const end = end_;
    std::uint8_t* const outEnd = outEnd_;
    const std::uint32_t* const litLen = litLen_;
    const std::uint32_t* const dist = dist_;
    constexpr std::uint64_t kLitMask = (1u << kLitLenBits) - 1;
    constexpr std::uint64_t kDistMask = (1u << kDistBits) - 1;
    Error err = Error::None;

    auto refill = [&] {
        buf |= Load64(p) << bits;
        p += (63 - bits) >> 3;
        bits |= 56;
    };
    // Code lengths sit in the low bits of an entry and never exceed 15, so
    // `e & 63` is the length and lets the shift take the entry as it is.
    auto drop = [&](std::uint32_t n) {
        buf >>= (n & 63);
        bits -= (n & 63);
    };
    auto lookup = [&](const std::uint32_t* table, std::uint64_t mask, unsigned rootBits) {
        std::uint32_t e = table[buf & mask];
        if (e & entry::kSubtable) {
            e = table[entry::Value(e) + ((buf >> rootBits) & ((1u << entry::SubtableBits(e)) - 1))];
        }
        return e;
    };

    endOfBlock = false;
    if (end - p < kInMargin || outEnd - out < kOutMargin) return err;
    // Each turn starts with 56 bits or more in the buffer and the entry of
    // the next symbol already looked up: a length and a distance with all
    // their extra bits fit (20 + 29), and so do three literals. Looking the
    // next symbol up before a match is copied keeps the decoding going
    // while the copy waits for its source bytes.
    refill();
    std::uint32_t e = lookup(litLen, kLitMask, kLitLenBits);
    while (end - p >= kInMargin && outEnd - out >= kOutMargin) {
        if (e & entry::kLiteral) {
            drop(e);
            *out++ = static_cast<std::uint8_t>(entry::Value(e));
            // A symbol that is not a literal is looked up again after the
            // refill, where its extra bits are sure to be there.
            e = lookup(litLen, kLitMask, kLitLenBits);
            if (e & entry::kLiteral) {
                drop(e);
                *out++ = static_cast<std::uint8_t>(entry::Value(e));
                e = lookup(litLen, kLitMask, kLitLenBits);
                if (e & entry::kLiteral) {
                    drop(e);
                    *out++ = static_cast<std::uint8_t>(entry::Value(e));
                }
            }
            refill();
            e = lookup(litLen, kLitMask, kLitLenBits);
            continue;
        }
        if (e & entry::kExceptional) {
            if (e & entry::kEndOfBlock) {
                drop(e);
                endOfBlock = true;
            } else {
                err = Error::InvalidSymbol;
            }
            break;
        }
        std::uint64_t before = buf;
        drop(e);
        const std::size_t length = entry::Value(e) + entry::ExtraValue(before, e);
        const std::uint32_t d = lookup(dist, kDistMask, kDistBits);
        if (d & entry::kExceptional) {
            err = Error::InvalidSymbol;
            break;
        }
        before = buf;
        drop(d);
        const std::size_t distance = entry::Value(d) + entry::ExtraValue(before, d);
        refill();
        e = lookup(litLen, kLitMask, kLitLenBits);
        if (distance > static_cast<std::size_t>(out - outBegin_)) {
            err = Error::DistanceTooFar;
            break;
        }
        CopyMatch(out, distance, length);
        out += length;
    }
    p_ = p;
    out_ = out;
    buf_ = buf;
    bits_ = bits;
    return err;
}

Error Decoder::HuffmanBlock() {
    for (;;) {
        bool endOfBlock;
        const Error err = FastLoop(endOfBlock);
        if (err != Error::None) return err;
        if (endOfBlock) return Error::None;
        // The window is nearly full: hand its bytes on and go on fast.
        if (outEnd_ == windowEnd_ && output_ != nullptr && outEnd_ - out_ < kOutMargin &&
            capacity_ - Produced() > static_cast<std::uint64_t>(outEnd_ - out_)) {
            if (!Slide()) return Error::Stopped;
            continue;
        }

        // Near the end of an input piece or of the output: one symbol, every
        // bound checked.
        RefillSlow();
        const std::uint32_t e = LookupLitLen();
        std::uint64_t before = buf_;
        Drop(entry::TotalBits(e));
        if (Overran()) return Error::InputOverrun;
        if (e & entry::kLiteral) {
            const Error room = MakeRoom(1);
            if (room != Error::None) return room;
            *out_++ = static_cast<std::uint8_t>(entry::Value(e));
            continue;
        }
        if (e & entry::kExceptional) {
            if (e & entry::kEndOfBlock) return Error::None;
            return Error::InvalidSymbol;
        }
        const std::size_t length = entry::Value(e) + entry::ExtraValue(before, e);
        RefillSlow();
        const std::uint32_t d = LookupDist();
        if (d & entry::kExceptional) return Error::InvalidSymbol;
        before = buf_;
        Drop(entry::TotalBits(d));
        const std::size_t distance = entry::Value(d) + entry::ExtraValue(before, d);
        if (Overran()) return Error::InputOverrun;
        if (distance > static_cast<std::size_t>(out_ - outBegin_)) return Error::DistanceTooFar;
        const Error room = MakeRoom(length);
        if (room != Error::None) return room;
        const std::uint8_t* src = out_ - distance;
        for (std::size_t i = 0; i < length; ++i) out_[i] = src[i];
        out_ += length;
    }
}

Result Decoder::Run() {
    // The two zlib header bytes are skipped unchecked.
    std::uint32_t header;
    if (!ReadBits(16, header)) return {Error::InputOverrun, 0};
    for (;;) {
        std::uint32_t final, type;
        if (!ReadBits(1, final) || !ReadBits(2, type)) return {Error::InputOverrun, 0};
        Error err = Error::None;
        if (type == 0) {
            err = StoredBlock();
        } else if (type == 1) {
            litLen_ = Fixed().litLen;
            dist_ = Fixed().dist;
            err = HuffmanBlock();
        } else if (type == 2) {
            err = DynamicHeader();
            if (err == Error::None) err = HuffmanBlock();
        } else {
            err = Error::BadBlockType;
        }
        if (stopped_) err = Error::Stopped;
        if (err != Error::None) return {err, 0};
        if (final) break;
    }
    // The Adler-32 trailer is not read.
    if (!HandOn()) return {Error::Stopped, 0};
    return {Error::None, static_cast<std::size_t>(Produced())};
}

}  // namespace

Result Inflate(std::span<const std::uint8_t> zlibStream, std::span<std::uint8_t> out) {
    Decoder d(zlibStream, out);
    return d.Run();
}

Result InflateStream(Input& input, Output& output, std::uint64_t capacity,
                     std::span<std::uint8_t> window) {
    if (window.size() < kMinWindowBytes && window.size() < capacity) {
        return {Error::OutputOverrun, 0};
    }
    Decoder d(input, output, capacity, window);
    return d.Run();
}

bool InflateData(std::span<const std::uint8_t> input, std::uint8_t* output, std::size_t capacity) {
    return Inflate(input, {output, capacity}).error == Error::None;
}

}  // namespace inflater
