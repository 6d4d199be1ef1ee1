// Prefix-code tables of the lossless decoder: canonical codes from their
// lengths, a root table of 8 bits with second-level tables below it.
#include <algorithm>

#include "imaging/codecs/webp_lossless_internal.h"

namespace vp8l::detail {

namespace {

// Turns the code lengths of one alphabet into a look-up table appended to a shared pool, which
// ReadSymbol indexes with raw stream bits. BuildTable checks the lengths before it grows the pool,
// so a rejected code leaves the pool as it was. One pass then fills the root and notes the longest
// code under each 8-bit prefix; that sizes the second-level tables, which a last pass fills.
constexpr unsigned kMaxLength = 15;

inline std::uint32_t Entry(std::uint32_t length, std::uint32_t value) {
    return (length << 16) | value;
}

// Canonical codes are assigned from their top bit, but the reader takes bits from the low end, so
// 110 of length 3 becomes 011.
std::uint32_t Reverse(std::uint32_t code, unsigned length) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

}  // namespace

bool BuildTable(const std::uint8_t* lengths, std::uint32_t alphabet,
                std::vector<std::uint32_t>& pool, std::size_t& offset) {
    std::uint32_t count[kMaxLength + 1] = {};
    std::uint32_t used = 0, only = 0;
    for (std::uint32_t s = 0; s < alphabet; ++s) {
        if (lengths[s] > kMaxLength) return false;
        ++count[lengths[s]];
        if (lengths[s] != 0) ++used, only = s;
    }
    offset = pool.size();
    const std::uint32_t rootSize = 1u << kRootBits;
    if (used == 0) return false;
    if (used == 1) {
        pool.resize(offset + rootSize, Entry(0, only));
        return true;
    }
    // Kraft's sum must fill the code space exactly.
    std::uint32_t left = 1;
    // `left` counts the codes still free at this length: for lengths 1, 2, 2 it goes 2 - 1 = 1,
    // then 2 - 2 = 0.
    for (unsigned len = 1; len <= kMaxLength; ++len) {
        left <<= 1;
        if (count[len] > left) return false;
        left -= count[len];
    }
    if (left != 0) return false;

    // The first code of each length, canonical order.
    std::uint32_t next[kMaxLength + 1] = {};
    for (unsigned len = 2; len <= kMaxLength; ++len)
        next[len] = (next[len - 1] + count[len - 1]) << 1;

    pool.resize(offset + rootSize, 0);
    std::uint8_t maxBelow[1u << kRootBits] = {};
    std::vector<std::uint32_t> reversed(alphabet);
    for (std::uint32_t s = 0; s < alphabet; ++s) {
        const unsigned len = lengths[s];
        if (len == 0) continue;
        const std::uint32_t rev = Reverse(next[len]++, len);
        reversed[s] = rev;
        if (len <= kRootBits) {
            // The index bits above the code belong to whatever follows it, so each of their values
            // gets a copy: length 2 with rev 1 fills 1, 5, 9 up to 253.
            for (std::uint32_t i = rev; i < rootSize; i += 1u << len) {
                pool[offset + i] = Entry(len, s);
            }
        } else {
            std::uint8_t& m = maxBelow[rev & (rootSize - 1)];
            m = std::max<std::uint8_t>(m, static_cast<std::uint8_t>(len));
        }
    }
    for (std::uint32_t prefix = 0; prefix < rootSize; ++prefix) {
        if (maxBelow[prefix] == 0) continue;
        // The longest code under the prefix sets the size: 11 gives 3 bits, so 8 entries.
        const unsigned subBits = maxBelow[prefix] - kRootBits;
        const std::size_t at = pool.size() - offset;
        pool[offset + prefix] = Entry(kRootBits + subBits, static_cast<std::uint32_t>(at));
        pool.resize(pool.size() + (std::size_t{1} << subBits), 0);
    }
    for (std::uint32_t s = 0; s < alphabet; ++s) {
        const unsigned len = lengths[s];
        if (len <= kRootBits) continue;
        const std::uint32_t rev = reversed[s];
        const std::uint32_t root = pool[offset + (rev & (rootSize - 1))];
        const std::size_t sub = offset + (root & 0xFFFF);
        const unsigned subBits = (root >> 16) - kRootBits;
        // With 8 entries, a code of length 10 steps by 4 and fills two.
        for (std::uint32_t i = rev >> kRootBits; i < (1u << subBits);
             i += 1u << (len - kRootBits)) {
            pool[sub + i] = Entry(len - kRootBits, s);
        }
    }
    return true;
}

}  // namespace vp8l::detail
