// What the lossless decoder's files share: the bit reader, the prefix-code
// tables and the transforms' row pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/codecs/webp_lossless.h"

namespace vp8l::detail {

// Bits least significant first, refilled a whole word at a time while eight
// bytes remain. Past the end it feeds zeros and counts them, so a decode
// loop always ends and the caller tests Overrun() when it likes.
class BitReader {
   public:
    BitReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {
        Refill();
    }

    void Refill() {
        if (end_ - p_ >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p_, 8);
            buf_ |= w << count_;
            p_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            std::uint64_t b = 0;
            if (p_ < end_) {
                b = *p_++;
            } else {
                ++zeros_;
            }
            buf_ |= b << count_;
            count_ += 8;
        }
    }
    // At least 32 bits in the buffer afterwards (56 after Refill).
    void Fill() { FillFor(32); }
    void FillFor(unsigned n) {
        if (count_ < n) Refill();
    }
    std::uint64_t Peek() const { return buf_; }
    void Drop(unsigned n) {
        buf_ >>= n;
        count_ -= n;
    }
    // Up to 24 bits.
    std::uint32_t Read(unsigned n) {
        Fill();
        const std::uint32_t v = static_cast<std::uint32_t>(buf_) & ((1u << n) - 1);
        Drop(n);
        return v;
    }
    // True once a bit beyond the data has been taken.
    bool Overrun() const { return zeros_ * 8 > count_; }

   private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t buf_ = 0;
    unsigned count_ = 0;
    std::size_t zeros_ = 0;
};

// A prefix code as a look-up table: the low 8 bits of the stream index the
// root; an entry holds the symbol (bits 0-15) and its length (bits 16-23).
// A root entry longer than 8 points at a second-level table of 2^(length-8)
// entries (bits 0-15 its offset from the root), indexed by the next bits.
constexpr unsigned kRootBits = 8;

inline std::uint32_t ReadSymbol(const std::uint32_t* table, BitReader& br) {
    const std::uint64_t bits = br.Peek();
    std::uint32_t e = table[bits & ((1u << kRootBits) - 1)];
    std::uint32_t len = e >> 16;
    if (len > kRootBits) {
        br.Drop(kRootBits);
        e = table[(e & 0xFFFF) + ((bits >> kRootBits) & ((1u << (len - kRootBits)) - 1))];
        len = e >> 16;
    }
    br.Drop(len);
    return e & 0xFFFF;
}

// Builds the table of a code from its lengths (0: symbol unused) at the end
// of `pool`; `offset` tells where it starts. A code of one used symbol takes
// no bits. False for a code that is not complete or is over-subscribed.
bool BuildTable(const std::uint8_t* lengths, std::uint32_t alphabet,
                std::vector<std::uint32_t>& pool, std::size_t& offset);

enum class TransformType : std::uint8_t { Predictor, Color, SubtractGreen, ColorIndexing };

struct Transform {
    TransformType type{};
    std::uint32_t width = 0;  // the image width where it applies (before packing)
    unsigned bits = 0;        // block size bits, or the packing bits of colour indexing
    std::uint32_t blocksPerRow = 0;
    std::vector<std::uint32_t> data;  // the sub-image, or 256 palette entries
    std::vector<std::uint32_t> prev;  // the predictor's previous output row
};

// Undoes the transforms (the last read first) on row y, `row` holding the
// decoded row at the packed width and room for the full one. `plain` keeps
// to the one-pixel-at-a-time code the vector code is held against.
void InverseTransformsRow(std::vector<Transform>& transforms, std::uint32_t y, std::uint32_t* row,
                          bool plain = false);

}  // namespace vp8l::detail
