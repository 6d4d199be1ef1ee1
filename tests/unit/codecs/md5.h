// MD5 of a byte string as 32 lower-case hex digits: the form in which the
// WebP conformance set lists its reference outputs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testmd5 {

// Pads a copy of the message to whole 64-byte blocks, then runs 64 rounds per block over four
// words carried in h, so blocks must be taken in order. The caller's vector is left untouched, and
// an empty message still makes one block.
inline std::string Hex(const std::vector<std::uint8_t>& message) {
    static const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    std::uint32_t k[64];
    for (int i = 0; i < 64; ++i) {
        // The angle is in radians: k[0] is floor(|sin 1| x 2^32) = 0xd76aa478.
        k[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    }
    std::vector<std::uint8_t> m = message;
    const std::uint64_t bits = std::uint64_t{message.size()} * 8;
    // The 0x80 goes in even when the length already fits: 56 bytes become 57, so zeros run on to
    // 120 and the message takes two blocks.
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    for (int i = 0; i < 8; ++i) m.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (std::size_t off = 0; off < m.size(); off += 64) {
        std::uint32_t w[16];
        std::memcpy(w, &m[off], 64);  // little-endian words on every host we build for
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d), g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d, g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d), g = (7 * i) % 16;
            }
            // The old d must be kept before the words shift along, since it becomes the next a.
            const std::uint32_t t = d;
            d = c;
            c = b;
            const std::uint32_t x = a + f + k[i] + w[g];
            // Rotates x left; shifts run from 4 to 23, so neither half shifts by 32.
            b = b + ((x << kShift[i]) | (x >> (32 - kShift[i])));
            a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (std::uint32_t v : h) {
        for (int i = 0; i < 4; ++i) {
            // Low byte first: 0x67452301 would print as 01234567.
            const std::uint8_t byte = static_cast<std::uint8_t>(v >> (8 * i));
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
    }
    return out;
}

}  // namespace testmd5
