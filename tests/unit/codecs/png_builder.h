// Builds small PNG files for the reader's tests: chunks with correct (or
// chosen) CRCs, zlib data from raw rows, and the Adam7 split of a picture.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    std::string type;
    Bytes data;
    std::optional<std::uint32_t> crc;  // a stored CRC other than the right one
};

inline void PutBe32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

inline Bytes Build(const std::vector<Chunk>& chunks) {
    Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const Chunk& c : chunks) {
        PutBe32(out, static_cast<std::uint32_t>(c.data.size()));
        Bytes typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        const auto right =
            static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
        PutBe32(out, c.crc.value_or(right));
    }
    return out;
}

inline Bytes Ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type,
                  std::uint8_t interlace = 0) {
    Bytes d;
    PutBe32(d, w);
    PutBe32(d, h);
    d.insert(d.end(), {depth, type, 0, 0, interlace});
    return d;
}

inline Bytes Zlib(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// Rows of `rowBytes` each, filter type 0 before each.
inline Bytes Unfiltered(const Bytes& pixels, std::size_t rowBytes) {
    Bytes out;
    for (std::size_t pos = 0; pos < pixels.size(); pos += rowBytes) {
        out.push_back(0);
        out.insert(out.end(), pixels.begin() + pos, pixels.begin() + pos + rowBytes);
    }
    return out;
}

// A whole PNG of one IDAT from raw rows (filter bytes included).
inline Bytes Simple(const Bytes& ihdr, const Bytes& rawRows, const std::vector<Chunk>& extra = {}) {
    std::vector<Chunk> chunks = {{"IHDR", ihdr, {}}};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back({"IDAT", Zlib(rawRows), {}});
    chunks.push_back({"IEND", {}, {}});
    return Build(chunks);
}

// The Adam7 rows (filter 0) of an 8-bit picture of `bpp` bytes per pixel.
inline Bytes Adam7Rows(const Bytes& pixels, int w, int h, int bpp) {
    static const int kPass[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                    {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
    Bytes out;
    for (const auto& p : kPass) {
        for (int y = p[0]; y < h; y += p[2]) {
            if (p[1] >= w) break;
            out.push_back(0);
            for (int x = p[1]; x < w; x += p[3]) {
                const std::uint8_t* px = &pixels[(static_cast<std::size_t>(y) * w + x) * bpp];
                out.insert(out.end(), px, px + bpp);
            }
        }
    }
    return out;
}

}  // namespace pngtest
