// Canonical Huffman codes (RFC 1951 3.2.2) turned into two-level lookup tables.
#include "imaging/codecs/inflate_huffman.h"

#include <algorithm>

namespace inflater {

namespace {

// Example: code 110 of length 3 comes out as 011. The stream is read from its least significant
// bit, so the first bit of a code has to be the lowest bit of the table index.
std::uint32_t ReverseBits(std::uint32_t code, unsigned length) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < length; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

}  // namespace

// A false return can come after entries were written, so the table is usable only after true.
// symbolEntries needs an entry for each symbol with a non-zero length.
bool BuildTable(std::span<const std::uint8_t> lengths, const std::uint32_t* symbolEntries,
                unsigned rootBits, std::span<std::uint32_t> table, Completeness completeness) {
    unsigned count[kMaxCodeLength + 1] = {};
    for (std::uint8_t len : lengths) {
        if (len > kMaxCodeLength) return false;
        ++count[len];
    }
    count[0] = 0;

    // Kraft sum: the code space left after each length; below zero the code
    // is over-subscribed, above zero at the end it is incomplete.
    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        // Lengths 1, 2, 2 give 2 - 1 = 1, then 2 - 2 = 0, and zero stays zero up to length 15.
        left = left * 2 - static_cast<int>(count[len]);
        if (left < 0) return false;
    }
    unsigned maxLen = kMaxCodeLength;
    while (maxLen > 0 && count[maxLen] == 0) --maxLen;
    const bool incomplete = left != 0;
    // A set without a single code also ends here, since maxLen is then 0.
    if (incomplete &&
        !(completeness == Completeness::AllowSingleOneBitCode && maxLen == 1 && count[1] == 1)) {
        return false;
    }

    const std::size_t rootSize = std::size_t{1} << rootBits;
    if (table.size() < rootSize) return false;
    // A complete code overwrites every root slot, so only the single one-bit code needs this: it
    // fills the even indexes and the odd ones stay invalid.
    if (incomplete) std::fill_n(table.begin(), rootSize, entry::kInvalid);

    // Symbols in canonical order: by length, then by symbol.
    unsigned offset[kMaxCodeLength + 2] = {};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) offset[len + 1] = offset[len] + count[len];
    std::uint16_t sorted[320];
    if (lengths.size() > std::size(sorted)) return false;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }

    unsigned remaining[kMaxCodeLength + 1];
    std::copy(std::begin(count), std::end(count), remaining);
    const std::uint32_t rootMask = static_cast<std::uint32_t>(rootSize - 1);
    std::size_t tableEnd = rootSize;
    // No masked prefix can equal this value, so the first long code opens a subtable.
    std::uint32_t currentPrefix = ~0u;
    std::size_t subStart = 0;
    unsigned subBits = 0;
    std::uint32_t code = 0;
    unsigned next = 0;
    // The shift after each length yields the next length's first code: lengths 1, 2, 2 get 0, 10
    // and 11.
    for (unsigned len = 1; len <= maxLen; ++len, code <<= 1) {
        for (unsigned k = 0; k < count[len]; ++k, ++code) {
            const unsigned symbol = sorted[next++];
            const std::uint32_t se = symbolEntries[symbol];
            // A 7-bit length code with 2 extra bits stores 7 in bits 8..11 and 9 in the low bits.
            const std::uint32_t e = (se & entry::kLiteral) != 0
                                        ? (se & ~0xFFFu) | 1u << 8 | len
                                        : (se & ~0xFFFu) | len << 8 | (len + (se & 0xFF));
            const std::uint32_t rev = ReverseBits(code, len);
            if (len <= rootBits) {
                // The bits above the code may be anything, so its entry repeats at every 2^len:
                // reversed code 3 of length 3 fills 3, 11, 19 and so on.
                for (std::size_t i = rev; i < rootSize; i += std::size_t{1} << len) table[i] = e;
            } else {
                // Codes sharing their first rootBits bits are contiguous in
                // canonical order, so each prefix gets one subtable, sized to
                // hold every remaining code that starts with it.
                const std::uint32_t prefix = rev & rootMask;
                // The subtable widens until the codes left fill it. With an 11-bit root, one
                // 12-bit code left and then two of 13 bits, avail goes 2, 1, 2, 0, giving 2 index
                // bits.
                if (prefix != currentPrefix) {
                    subBits = len - rootBits;
                    int avail = 1 << subBits;
                    while (rootBits + subBits < maxLen) {
                        avail -= static_cast<int>(remaining[rootBits + subBits]);
                        if (avail <= 0) break;
                        ++subBits;
                        avail <<= 1;
                    }
                    const std::size_t subSize = std::size_t{1} << subBits;
                    // tableEnd never passes the table size, so the subtraction cannot wrap.
                    if (subSize > table.size() - tableEnd) return false;
                    table[prefix] = static_cast<std::uint32_t>(tableEnd) << 16 | subBits << 8 |
                                    entry::kSubtable | entry::kExceptional;
                    subStart = tableEnd;
                    tableEnd += subSize;
                    currentPrefix = prefix;
                }
                const std::size_t subSize = std::size_t{1} << subBits;
                for (std::size_t i = rev >> rootBits; i < subSize;
                     i += std::size_t{1} << (len - rootBits)) {
                    table[subStart + i] = e;
                }
            }
            // Lowered only after the sizing above, which must still count the current code.
            --remaining[len];
        }
    }
    return true;
}

// Run it once per built table: a second pass would take a pair for a single literal.
void PairLiterals(std::span<std::uint32_t> table, unsigned rootBits) {
    // Downwards, so that the entry of the bits after the first code (a
    // smaller index) is still the single literal's.
    for (std::size_t i = (std::size_t{1} << rootBits); i-- > 0;) {
        const std::uint32_t first = table[i];
        if ((first & entry::kLiteral) == 0) continue;
        const unsigned len = entry::TotalBits(first);
        if (len >= rootBits) continue;
        const std::uint32_t second = table[i >> len];
        // The shifted index has only rootBits - len real stream bits, with zeros above them, so a
        // longer second code would be a guess.
        if ((second & entry::kLiteral) == 0 || entry::TotalBits(second) > rootBits - len) continue;
        table[i] = (first & 0xFFFF0000u) | entry::Value(second) << 24 | entry::kLiteral | 2u << 8 |
                   (len + entry::TotalBits(second));
    }
}

// Needs 2^rootBits slots in lengths, and a freshly built table: a whole match has no kind flags,
// so a second pass would take it for a length.
void PairMatches(std::span<std::uint32_t> litLen, unsigned rootBits,
                 std::span<const std::uint32_t> dist, unsigned distBits,
                 std::span<std::uint16_t> lengths) {
    const std::uint32_t distMask = (1u << distBits) - 1;
    for (std::size_t i = 0; i < (std::size_t{1} << rootBits); ++i) {
        const std::uint32_t e = litLen[i];
        // A length: no kind flags.
        if ((e & 0xF000) != 0) continue;
        const unsigned lengthBits = entry::TotalBits(e);
        if (lengthBits >= rootBits) continue;
        const std::uint32_t d = dist[(i >> lengthBits) & distMask];
        // The distance's extra bits may lie beyond the index; only its code must fit in the known
        // bits.
        if ((d & entry::kExceptional) != 0 || entry::CodeLength(d) > rootBits - lengthBits) {
            continue;
        }
        // The index holds the same low bits as the stream, so it can stand in for the bit buffer
        // here.
        lengths[i] = static_cast<std::uint16_t>(entry::Value(e) + entry::ExtraValue(i, e));
        // A length taking 8 bits and a 3-bit distance code with 4 extra bits store 11 and 15, so
        // ExtraValue on this entry yields the distance's extra bits.
        litLen[i] = (d & 0xFFFF0000u) | (lengthBits + entry::CodeLength(d)) << 8 |
                    entry::kWholeMatch | (lengthBits + entry::TotalBits(d));
    }
}

}  // namespace inflater
