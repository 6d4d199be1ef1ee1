// Huffman decoding tables of the inflater: a wide first level indexed by the
// next bits of the stream (least significant bit first, so codes are stored
// bit-reversed), with second-level subtables for the rare longer codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace inflater {

// One table entry, 32 bits:
//   bits 0..5   bits to consume: the code length, plus for a length or a
//               distance the extra bits that follow the code, so that a
//               symbol and its extra bits leave the bit buffer in one shift
//               (for a pair of literals both code lengths, for a whole
//               match all its codes and extra bits)
//   bit 7       a whole match: a length with its extra bits and the code of
//               the distance, all within the first level's bits
//   bits 8..11  the code length alone (for a whole match, the bits before
//               the distance's extra bits), for literals the number of
//               literals (1, or 2 for a pair), or for a subtable pointer the
//               index width of the subtable
//   bits 12..15 kind flags below
//   bits 16..31 value: literal byte (a pair: the first in bits 16..23, the
//               second in 24..31), length or distance base (for a whole
//               match the distance base; its length is in a table beside),
//               code-length symbol, or the start of a subtable
// The symbol entries handed to BuildTable carry the extra-bit count in bits
// 0..7 instead; the builder adds the code length.
namespace entry {
constexpr std::uint32_t kEndOfBlock = 0x1000;
constexpr std::uint32_t kSubtable = 0x2000;
constexpr std::uint32_t kExceptional = 0x4000;  // end of block, subtable or invalid
constexpr std::uint32_t kLiteral = 0x8000;
constexpr std::uint32_t kWholeMatch = 0x80;
constexpr std::uint32_t kInvalid = kExceptional;

constexpr std::uint32_t Symbol(std::uint32_t value, std::uint32_t extraBits, std::uint32_t flags) {
    return value << 16 | flags | extraBits;
}
constexpr std::uint32_t TotalBits(std::uint32_t e) {
    return e & 0x3F;
}
constexpr std::uint32_t CodeLength(std::uint32_t e) {
    return (e >> 8) & 0xF;
}
constexpr std::uint32_t SubtableBits(std::uint32_t e) {
    return (e >> 8) & 0xF;
}
constexpr std::uint32_t Value(std::uint32_t e) {
    return e >> 16;
}
constexpr std::uint32_t LiteralCount(std::uint32_t e) {
    return (e >> 8) & 3;
}
// The value of a length or distance symbol's extra bits, from the bit
// buffer as it was before the symbol was consumed. Such an entry has no kind
// flags, so its low six bits are TotalBits and those of e >> 8 CodeLength:
// the shifts take the entry as it is (bit 7 of a whole match is past them).
inline std::uint32_t ExtraValue(std::uint64_t before, std::uint32_t e) {
    return static_cast<std::uint32_t>((before & ~(~std::uint64_t{0} << (e & 63))) >>
                                      ((e >> 8) & 63));
}
}  // namespace entry

constexpr unsigned kMaxCodeLength = 15;

// First-level widths (chosen by measurement on PNG image data and text), and
// table sizes that hold every complete code of each alphabet. A subtable
// belongs to a root prefix whose codes are all longer than the root width;
// a complete code puts at least two codes under such a prefix, and a
// subtable has at most 2^(15 - root) entries. So: root + (symbols / 2) x
// 2^(15 - root). The builder still checks every subtable against the size.
constexpr unsigned kLitLenBits = 11;
constexpr unsigned kDistBits = 8;
constexpr unsigned kPrecodeBits = 7;
constexpr std::size_t kLitLenEnough = (1u << 11) + 144 * (1u << 4);
constexpr std::size_t kDistEnough = (1u << 8) + 16 * (1u << 7);
constexpr std::size_t kPrecodeEnough = 1u << 7;  // lengths of at most 7 bits: no subtables

enum class Completeness { Exact, AllowSingleOneBitCode };

// Builds a table from code lengths. `symbolEntries[s]` is the entry of
// symbol s without its code length. Refuses (false) a code that
// over-subscribes the code space or leaves part of it unused, except a single
// one-bit code when allowed, whose unused half decodes as invalid.
bool BuildTable(std::span<const std::uint8_t> lengths, const std::uint32_t* symbolEntries,
                unsigned rootBits, std::span<std::uint32_t> table, Completeness completeness);

// Turns every first-level entry of a literal that the next literal's whole
// code follows within the first level's bits into one entry for both, so
// that literal-heavy data (PNG's filtered rows) takes one look-up for two.
void PairLiterals(std::span<std::uint32_t> table, unsigned rootBits);

// Turns every first-level entry of a length whose extra bits and the code
// of the distance after it fall within the first level's bits into one
// entry for the whole match (kWholeMatch): the distance's entry, with all
// the bits before its extra bits counted in, and the length in `lengths`
// at the same index. Distance codes without a first-level entry of their
// own (subtables, the unused half of a one-bit code) are left as they are.
void PairMatches(std::span<std::uint32_t> litLen, unsigned rootBits,
                 std::span<const std::uint32_t> dist, unsigned distBits,
                 std::span<std::uint16_t> lengths);

}  // namespace inflater
