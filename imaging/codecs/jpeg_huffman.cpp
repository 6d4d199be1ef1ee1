// Huffman tables of the JPEG writer: built from a picture's own symbol
// frequencies by the procedure of T.81 Annex K.2 (Figures K.1 to K.4), and
// turned into codes by T.81 Annex C.2.
#include <limits>

#include "imaging/codecs/jpeg_encode.h"

namespace jpeg {

HuffmanTable BuildHuffmanTable(std::span<const std::uint32_t, 256> counts) {
    // Symbol 256 is the reserved code point: with frequency 1 it takes one of
    // the longest codes, which is then dropped, so that no code is all ones.
    constexpr int kSymbols = 257;
    std::array<std::uint64_t, kSymbols> freq{};
    for (int i = 0; i < 256; ++i) freq[i] = counts[i];
    freq[256] = 1;
    std::array<int, kSymbols> codeSize{};
    std::array<int, kSymbols> others;
    others.fill(-1);

    // Figure K.1: join the two least frequent entries (the larger symbol on
    // ties) until one is left.
    for (;;) {
        int v1 = -1, v2 = -1;
        std::uint64_t f1 = std::numeric_limits<std::uint64_t>::max(), f2 = f1;
        for (int i = 0; i < kSymbols; ++i) {
            if (freq[i] == 0) continue;
            if (freq[i] <= f1) {
                v2 = v1;
                f2 = f1;
                v1 = i;
                f1 = freq[i];
            } else if (freq[i] <= f2) {
                v2 = i;
                f2 = freq[i];
            }
        }
        if (v2 < 0) break;
        freq[v1] += freq[v2];
        freq[v2] = 0;
        for (++codeSize[v1]; others[v1] >= 0; ++codeSize[v1]) v1 = others[v1];
        others[v1] = v2;
        for (++codeSize[v2]; others[v2] >= 0; ++codeSize[v2]) v2 = others[v2];
    }

    // Figure K.2: codes of each size. A size can reach the number of symbols.
    std::array<int, kSymbols + 1> bits{};
    for (int i = 0; i < kSymbols; ++i) {
        if (codeSize[i] != 0) ++bits[codeSize[i]];
    }
    // Figure K.3: no code longer than 16 bits, then the reserved one dropped.
    for (int i = kSymbols; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
    int longest = 16;
    while (longest > 0 && bits[longest] == 0) --longest;
    if (longest > 0) bits[longest] -= 1;

    HuffmanTable table;
    for (int i = 1; i <= 16; ++i) table.counts[i - 1] = static_cast<std::uint8_t>(bits[i]);
    // Figure K.4: symbols by code size, then by value.
    for (int size = 1; size <= kSymbols; ++size) {
        for (int s = 0; s < 256; ++s) {
            if (codeSize[s] == size)
                table.symbols[table.symbolCount++] = static_cast<std::uint8_t>(s);
        }
    }
    return table;
}

bool MakeHuffmanCodes(const HuffmanTable& table, HuffmanCodes& codes) {
    codes = {};
    std::size_t total = 0;
    for (std::uint8_t c : table.counts) total += c;
    if (total != table.symbolCount || total > 256) return false;
    std::uint32_t code = 0;
    std::size_t k = 0;
    for (std::uint32_t length = 1; length <= 16; ++length) {
        for (std::uint8_t n = 0; n < table.counts[length - 1]; ++n, ++k) {
            const std::uint8_t symbol = table.symbols[k];
            if (codes.size[symbol] != 0) return false;  // a symbol given twice
            codes.size[symbol] = static_cast<std::uint8_t>(length);
            codes.code[symbol] = static_cast<std::uint16_t>(code++);
        }
        // The next code must still fit: no code runs out of its length, and
        // the last one of a length is never all ones.
        if (code >= (1u << length)) return false;
        code <<= 1;
    }
    return true;
}

}  // namespace jpeg
