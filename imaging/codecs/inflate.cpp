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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    std::uint16_t lengths[std::size_t{1} << kLitLenBits];  // of whole matches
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
        PairLiterals(t.litLen, kLitLenBits);
        std::uint8_t dlens[32];
        std::fill(dlens, dlens + 32, 5);
        BuildTable(dlens, kSymbols.dist, kDistBits, t.dist, Completeness::Exact);
        PairMatches(t.litLen, kLitLenBits, t.dist, kDistBits, t.lengths);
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
inline void Store16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}

// Sixteen bytes at a time where SSE2 is there (always on x86-64), else two
// words.
#if defined(__SSE2__)
inline void Copy16(std::uint8_t* dst, const std::uint8_t* src) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
}
#else
inline void Copy16(std::uint8_t* dst, const std::uint8_t* src) {
    const std::uint64_t lo = Load64(src), hi = Load64(src + 8);
    Store64(dst, lo);
    Store64(dst + 8, hi);
}
#endif

// Copies a match of `len` bytes from `dist` back (RFC 1951 3.2.3: it may
// overlap its own output, a short distance repeating a pattern of that
// period). Up to kCopySlack bytes past the match may be written too
// (garbage that the next output overwrites) and up to 16 bytes past it read:
// the fast loop's margin keeps both inside the output. Overlapping matches
// repeat their first period from where it is, never reading what the copy
// itself has just stored (a load that straddles recent stores waits for
// them).
constexpr std::size_t kCopySlack = kScratchBytes;

// `n` bytes (n >= 1) from `src`, which ends at or before `dst`, in blocks
// of 16.
inline void CopyApart(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    Copy16(dst, src);
    for (std::size_t i = 16; i < n; i += 16) Copy16(dst + i, src + i);
}

// Distances below 16, and overlapping ones: out of the fast loop's line.
[[gnu::noinline]] void CopyNear(std::uint8_t* dst, std::size_t dist, std::size_t len) {
    const std::uint8_t* src = dst - dist;
    std::uint8_t* const end = dst + len;
    if (len <= dist) {
        CopyApart(dst, src, len);
    } else if (dist >= 16) {
        // Whole periods, then the rest.
        while (static_cast<std::size_t>(end - dst) >= dist) {
            for (std::size_t i = 0; i + 16 < dist; i += 16) Copy16(dst + i, src + i);
            Copy16(dst + dist - 16, src + dist - 16);
            dst += dist;
        }
        if (dst < end) CopyApart(dst, src, static_cast<std::size_t>(end - dst));
    } else if (dist >= 8) {
        // Whole periods from two words, then the rest.
        const std::uint64_t head = Load64(src), tail = Load64(src + dist - 8);
        while (static_cast<std::size_t>(end - dst) >= dist) {
            Store64(dst, head);
            Store64(dst + dist - 8, tail);
            dst += dist;
        }
        Store64(dst, head);
        if (end - dst > 8) Store64(dst + 8, Load64(src + 8));
    } else if (dist == 1) {
        // A run of one byte.
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi8(static_cast<char>(*src));
        for (; dst < end; dst += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
#else
        const std::uint64_t v = 0x0101010101010101ull * *src;
        for (; dst < end; dst += 16) {
            Store64(dst, v);
            Store64(dst + 8, v);
        }
#endif
    } else {
        // A word of the pattern, its period repeated (2 to 7 bytes whole in
        // a word): stored again every whole number of periods.
        constexpr std::uint8_t kWordPeriods[8] = {0, 0, 8, 6, 8, 5, 6, 7};
        const unsigned bits = static_cast<unsigned>(dist) * 8;
        const std::uint64_t period = Load64(src) & ((std::uint64_t{1} << bits) - 1);
        std::uint64_t v = period | period << bits;
        if (dist < 4) v |= v << (2 * bits);
        const std::size_t step = kWordPeriods[dist];
        for (; dst < end; dst += step) Store64(dst, v);
    }
}

inline void CopyMatch(std::uint8_t* dst, std::size_t dist, std::size_t len) {
    if (dist >= 16 && len <= dist) {
        CopyApart(dst, dst - dist, len);
    } else {
        CopyNear(dst, dist, len);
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
    // Fast loop margins: a turn refills at most twice, each time reading
    // one word and moving on by at most seven bytes; it writes at most three
    // pairs of literals and then one match of 258 bytes (and the copy's
    // slack).
    static constexpr std::ptrdiff_t kInMargin = 16;
    static constexpr std::ptrdiff_t kOutMargin = 6 + 258 + kCopySlack;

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
    const std::uint16_t* lengths_ = nullptr;
    std::uint32_t dynLitLen_[kLitLenEnough];
    std::uint32_t dynDist_[kDistEnough];
    std::uint16_t dynLengths_[std::size_t{1} << kLitLenBits];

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
    PairLiterals(dynLitLen_, kLitLenBits);
    PairMatches(dynLitLen_, kLitLenBits, dynDist_, kDistBits, dynLengths_);
    litLen_ = dynLitLen_;
    dist_ = dynDist_;
    lengths_ = dynLengths_;
    return Error::None;
}

// The fast loop works on local copies of the reader and writer state: the
// byte stores of the output may alias anything, and members would be
// reloaded after each of them.
Error Decoder::FastLoop(bool& endOfBlock) {
    const std::uint8_t* p = p_;
    std::uint8_t* out = out_;
    std::uint64_t buf = buf_;
    // Only the low six bits count: whole entries are subtracted from it, and
    // their bits 0..7 are the bits they consume.
    std::uint32_t bits = bits_;
    endOfBlock = false;
    if (end_ - p < kInMargin || outEnd_ - out < kOutMargin) return Error::None;
    // The last places a turn may start from (within the buffers: the
    // margins are there).
    const std::uint8_t* const inLimit = end_ - kInMargin;
    std::uint8_t* const outLimit = outEnd_ - kOutMargin;
    const std::uint32_t* const litLen = litLen_;
    const std::uint32_t* const dist = dist_;
    const std::uint16_t* const lengths = lengths_;
    const std::uint8_t* const outStart = outBegin_;
    constexpr std::uint64_t kLitMask = (1u << kLitLenBits) - 1;
    constexpr std::uint64_t kDistMask = (1u << kDistBits) - 1;
    Error err = Error::None;

    // Tops the buffer up to 56 bits or more with one unaligned load.
    auto refill = [&] {
        buf |= Load64(p) << (bits & 63);
        p += 7 - ((bits >> 3) & 7);
        bits |= 56;
    };
    auto drop = [&](std::uint32_t e) {
        buf >>= (e & 63);
        bits -= e;
    };
    // A literal entry: one literal or a pair, two bytes written either way.
    auto literal = [&](std::uint32_t e) {
        Store16(out, static_cast<std::uint16_t>(e >> 16));
        out += entry::LiteralCount(e);
    };

    // Each turn starts with 56 bits or more in the buffer and the entry of
    // the next symbol looked up: a length and a distance with all their
    // extra bits fit (20 + 29), and so do three literal entries and the
    // first-level look-up after them (3 x 15 + 11). Refilling only adds bits
    // above those held, so an entry looked up stays valid across it.
    refill();
    std::uint32_t e = litLen[buf & kLitMask];
    do {
        if (e & entry::kLiteral) {
            literal(e);
            drop(e);
            e = litLen[buf & kLitMask];
            if (e & entry::kLiteral) {
                literal(e);
                drop(e);
                e = litLen[buf & kLitMask];
                if (e & entry::kLiteral) {
                    literal(e);
                    drop(e);
                    e = litLen[buf & kLitMask];
                }
            }
            refill();
            // A match next goes on in this turn.
            if (e & entry::kLiteral) continue;
        }
        if (e & entry::kExceptional) {
            if (e & entry::kSubtable) {
                e = litLen[entry::Value(e) +
                           ((buf >> kLitLenBits) & ((1u << entry::SubtableBits(e)) - 1))];
                continue;
            }
            if (e & entry::kEndOfBlock) {
                drop(e);
                endOfBlock = true;
            } else {
                err = Error::InvalidSymbol;
            }
            break;
        }
        std::size_t length, distance;
        if (e & entry::kWholeMatch) {
            // Length and distance code in one look-up: the same bits
            // index the lengths.
            length = lengths[buf & kLitMask];
            distance = entry::Value(e) + entry::ExtraValue(buf, e);
            drop(e);
        } else {
            length = entry::Value(e) + entry::ExtraValue(buf, e);
            drop(e);
            std::uint32_t d = dist[buf & kDistMask];
            if (d & entry::kExceptional) {
                if ((d & entry::kSubtable) == 0) {
                    err = Error::InvalidSymbol;
                    break;
                }
                d = dist[entry::Value(d) +
                         ((buf >> kDistBits) & ((1u << entry::SubtableBits(d)) - 1))];
                if (d & entry::kExceptional) {
                    err = Error::InvalidSymbol;
                    break;
                }
            }
            distance = entry::Value(d) + entry::ExtraValue(buf, d);
            drop(d);
        }
        // The next entry from the bits held, when they are enough for any
        // first-level code: the look-up need not wait for the refill,
        // which only adds bits above them.
        e = litLen[buf & kLitMask];
        const bool few = (bits & 63) < kLitLenBits;
        refill();
        if (few) e = litLen[buf & kLitMask];
        if (distance > static_cast<std::size_t>(out - outStart)) {
            err = Error::DistanceTooFar;
            break;
        }
        CopyMatch(out, distance, length);
        out += length;
    } while (p <= inLimit && out <= outLimit);
    p_ = p;
    out_ = out;
    buf_ = buf;
    bits_ = bits & 63;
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
            const Error room = MakeRoom(entry::LiteralCount(e));
            if (room != Error::None) return room;
            *out_++ = static_cast<std::uint8_t>(e >> 16);
            if (entry::LiteralCount(e) == 2) *out_++ = static_cast<std::uint8_t>(e >> 24);
            continue;
        }
        if (e & entry::kExceptional) {
            if (e & entry::kEndOfBlock) return Error::None;
            return Error::InvalidSymbol;
        }
        std::size_t length, distance;
        if (e & entry::kWholeMatch) {
            length = lengths_[before & ((1u << kLitLenBits) - 1)];
            distance = entry::Value(e) + entry::ExtraValue(before, e);
        } else {
            length = entry::Value(e) + entry::ExtraValue(before, e);
            RefillSlow();
            const std::uint32_t d = LookupDist();
            if (d & entry::kExceptional) return Error::InvalidSymbol;
            before = buf_;
            Drop(entry::TotalBits(d));
            distance = entry::Value(d) + entry::ExtraValue(before, d);
            if (Overran()) return Error::InputOverrun;
        }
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
            lengths_ = Fixed().lengths;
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
