// Huffman decoding tables of the inflater: a wide first level indexed by the
// next bits of the stream (least significant bit first, so codes are stored
// bit-reversed), with second-level subtables for the rare longer codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace inflater {

// One table entry, 32 bits:
//   bits 0..7   code length in bits (the whole code, also in subtables)
//   bits 8..11  extra bits that follow the code (lengths, distances), or the
//               index width of the subtable an entry points to
//   bits 12..15 kind flags below
//   bits 16..31 value: literal byte, length or distance base, code-length
//               symbol, or the start of a subtable
namespace entry {
constexpr std::uint32_t kEndOfBlock = 0x1000;
constexpr std::uint32_t kSubtable = 0x2000;
constexpr std::uint32_t kExceptional = 0x4000;  // end of block, subtable or invalid
constexpr std::uint32_t kLiteral = 0x8000;
constexpr std::uint32_t kInvalid = kExceptional;

constexpr std::uint32_t Make(std::uint32_t value, std::uint32_t extraBits, std::uint32_t flags) {
    return value << 16 | extraBits << 8 | flags;
}
constexpr std::uint32_t CodeLength(std::uint32_t e) { return e & 0xFF; }
constexpr std::uint32_t ExtraBits(std::uint32_t e) { return (e >> 8) & 0xF; }
constexpr std::uint32_t Value(std::uint32_t e) { return e >> 16; }
}  // namespace entry

constexpr unsigned kMaxCodeLength = 15;

// First-level widths, and the table sizes that hold every complete code of
// that alphabet (worst case over all length sets, as zlib's `enough` counts
// them: 288 symbols at 11 bits, 32 at 8, 19 at 7).
constexpr unsigned kLitLenBits = 11;
constexpr unsigned kDistBits = 8;
constexpr unsigned kPrecodeBits = 7;
constexpr std::size_t kLitLenEnough = 2342;
constexpr std::size_t kDistEnough = 402;
constexpr std::size_t kPrecodeEnough = 128;

enum class Completeness { Exact, AllowSingleOneBitCode };

// Builds a table from code lengths. `symbolEntries[s]` is the entry of
// symbol s without its code length. Refuses (false) a code that
// over-subscribes the code space or leaves part of it unused, except a single
// one-bit code when allowed, whose unused half decodes as invalid.
bool BuildTable(std::span<const std::uint8_t> lengths, const std::uint32_t* symbolEntries,
                unsigned rootBits, std::span<std::uint32_t> table, Completeness completeness);

}  // namespace inflater
