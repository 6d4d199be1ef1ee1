// Hand-made deflate streams for the inflater tests: a bit writer (least
// significant bit first, Huffman codes most significant bit first, RFC 1951
// 3.1.1) and the fixed codes of RFC 1951 3.2.6.
#pragma once

#include <cstdint>
#include <vector>

namespace deflate_bits {

class Writer {
   public:
    // Starts with a zlib header (deflate, 32K window, no dictionary).
    explicit Writer(bool zlibHeader = true) {
        if (zlibHeader) bytes_ = {0x78, 0x9C};
    }

    void Bits(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // A Huffman code, most significant bit first.
    void Code(std::uint32_t code, unsigned length) {
        for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1);
    }
    void Header(bool final, unsigned type) {
        Bits(final ? 1 : 0, 1);
        Bits(type, 2);
    }
    void AlignToByte() { used_ = 0; }
    void Byte(std::uint8_t b) {
        AlignToByte();
        bytes_.push_back(b);
    }
    void Stored(bool final, const std::vector<std::uint8_t>& data, bool goodNlen = true) {
        Header(final, 0);
        AlignToByte();
        const std::uint16_t len = static_cast<std::uint16_t>(data.size());
        const std::uint16_t nlen = static_cast<std::uint16_t>(goodNlen ? ~len : len);
        for (std::uint8_t b : {len & 0xFF, len >> 8, nlen & 0xFF, nlen >> 8})
            Byte(static_cast<std::uint8_t>(b));
        for (std::uint8_t b : data) Byte(b);
    }

    // Fixed codes.
    void FixedSymbol(unsigned sym) {
        if (sym < 144)
            Code(0x30 + sym, 8);
        else if (sym < 256)
            Code(0x190 + sym - 144, 9);
        else if (sym < 280)
            Code(sym - 256, 7);
        else
            Code(0xC0 + sym - 280, 8);
    }
    void FixedDistance(unsigned sym) { Code(sym, 5); }
    void FixedLiterals(const std::vector<std::uint8_t>& data) {
        for (std::uint8_t b : data) FixedSymbol(b);
    }
    // A length of 3..10 (symbols 257..264, no extra bits) and a distance of
    // 1..4 (symbols 0..3, no extra bits).
    void FixedShortMatch(unsigned length, unsigned distance) {
        FixedSymbol(254 + length);
        FixedDistance(distance - 1);
    }
    void EndOfBlock() { FixedSymbol(256); }

    // A dynamic block header (RFC 1951 3.2.7) for the given code lengths,
    // written with a code-length code of 16 four-bit codes for lengths 0..15
    // (no repeat codes), unless `firstSymbol16` puts a repeat code first.
    void DynamicHeader(bool final, const std::vector<std::uint8_t>& litLens,
                       const std::vector<std::uint8_t>& distLens, bool firstSymbol16 = false) {
        Header(final, 2);
        Bits(static_cast<std::uint32_t>(litLens.size() - 257), 5);
        Bits(static_cast<std::uint32_t>(distLens.size() - 1), 5);
        Bits(19 - 4, 4);
        static const unsigned kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::vector<std::uint8_t> pre(19, 0);
        if (firstSymbol16) {
            pre[16] = 1;
            pre[8] = 1;
        } else {
            for (unsigned s = 0; s < 16; ++s) pre[s] = 4;
        }
        for (unsigned i = 0; i < 19; ++i) Bits(pre[kOrder[i]], 3);
        const std::vector<std::uint32_t> codes = CanonicalCodes(pre);
        if (firstSymbol16) {
            Code(codes[16], pre[16]);
            Bits(0, 2);
            return;
        }
        for (std::uint8_t l : litLens) Code(codes[l], 4);
        for (std::uint8_t l : distLens) Code(codes[l], 4);
    }

    // RFC 1951 3.2.2: codes from code lengths.
    static std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lens) {
        unsigned count[16] = {};
        for (std::uint8_t l : lens) ++count[l];
        count[0] = 0;
        std::uint32_t next[16] = {};
        std::uint32_t code = 0;
        for (unsigned bits = 1; bits < 16; ++bits) {
            code = (code + count[bits - 1]) << 1;
            next[bits] = code;
        }
        std::vector<std::uint32_t> codes(lens.size(), 0);
        for (std::size_t s = 0; s < lens.size(); ++s) {
            if (lens[s] != 0) codes[s] = next[lens[s]]++;
        }
        return codes;
    }

    std::vector<std::uint8_t> Take() { return bytes_; }

   private:
    void Bit(unsigned b) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(b << used_);
        used_ = (used_ + 1) & 7;
    }
    std::vector<std::uint8_t> bytes_;
    unsigned used_ = 0;
};

}  // namespace deflate_bits
