// Builds small pictures of every format the header probe knows, for its
// tests and its fuzzer's seeds: PNG (whole, or a header and a little image
// data when large), GIF, ICO / CUR with bitmap and PNG entries, BMP with info
// and core headers, TGA.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/codecs/bmp_decode.h"
#include "tests/unit/codecs/png_builder.h"

namespace picturetest {

using Bytes = std::vector<std::uint8_t>;

inline void Le(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Head(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// ---- PNG ----

inline Bytes PngFile(std::uint32_t w, std::uint32_t h, std::uint8_t depth = 8,
                     std::uint8_t type = 6) {
    if (std::uint64_t{w} * h <= 4096) {
        const std::size_t rowBytes = (std::size_t{w} * depth * (type == 6 ? 4 : 1) + 7) / 8;
        return pngtest::Simple(pngtest::Ihdr(w, h, depth, type),
                               pngtest::Unfiltered(Bytes(rowBytes * h, 0x5A), rowBytes));
    }
    // Too large to build whole: the header and a little image data.
    return pngtest::Build({{"IHDR", pngtest::Ihdr(w, h, depth, type), {}},
                           {"IDAT", pngtest::Zlib(Bytes(64, 0)), {}},
                           {"IEND", {}, {}}});
}

// ---- GIF: one image, a global table of two colours, LZW data of one pixel
// (the rest take index 0) ----

inline Bytes GifFile(std::uint16_t screenW, std::uint16_t screenH, std::uint16_t w, std::uint16_t h,
                     std::uint8_t screenPacked = 0x80) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Le(b, screenW, 2);
    Le(b, screenH, 2);
    b.insert(b.end(), {screenPacked, 0, 0});
    if (screenPacked & 0x80) b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.push_back(0x2C);
    Le(b, 0, 4);
    Le(b, w, 2);
    Le(b, h, 2);
    // Code size 2: clear (4), index 0, end (5) in 3-bit codes.
    b.insert(b.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return b;
}

// ---- ICO / CUR ----

struct IconImage {
    std::uint8_t dirWidth, dirHeight;  // as the directory says (0 for 256)
    Bytes bytes;
};

// A 32-bit bitmap entry of w x h: its header, pixels and mask.
inline IconImage Bitmap32(int w, int h) {
    Bytes b;
    Le(b, 40, 4);
    Le(b, static_cast<std::uint32_t>(w), 4);
    Le(b, static_cast<std::uint32_t>(h * 2), 4);
    Le(b, 1, 2);
    Le(b, 32, 2);
    b.resize(40, 0);
    b.resize(b.size() + static_cast<std::size_t>(w) * h * 4, 0x80);
    const std::size_t maskRow = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    b.resize(b.size() + maskRow * static_cast<std::size_t>(h), 0);
    return {static_cast<std::uint8_t>(w & 255), static_cast<std::uint8_t>(h & 255), b};
}

inline Bytes IconFile(std::uint16_t type, const std::vector<IconImage>& images) {
    Bytes b;
    Le(b, 0, 2);
    Le(b, type, 2);
    Le(b, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const IconImage& i : images) {
        b.insert(b.end(), {i.dirWidth, i.dirHeight, 0, 0});
        Le(b, 1, 2);
        Le(b, 32, 2);
        Le(b, static_cast<std::uint32_t>(i.bytes.size()), 4);
        Le(b, offset, 4);
        offset += static_cast<std::uint32_t>(i.bytes.size());
    }
    for (const IconImage& i : images) b.insert(b.end(), i.bytes.begin(), i.bytes.end());
    return b;
}

// ---- BMP ----

inline Bytes BmpFile(std::int32_t w, std::int32_t h, std::uint16_t bits, bool withRows = true,
                     std::uint32_t compression = 0) {
    const std::uint64_t stride =
        (std::uint64_t(static_cast<std::uint32_t>(w)) * bits + 31) / 32 * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(h < 0 ? -std::int64_t{h} : h);
    const auto pixelBytes = static_cast<std::uint32_t>(withRows ? stride * rows : 0);
    std::uint8_t header[54];
    bmp::WriteHeader(header, w, h, bits, pixelBytes);
    Bytes b(54 + std::size_t{pixelBytes}, 0x33);
    std::copy(header, header + 54, b.begin());
    for (int i = 0; i < 4; ++i) b[30 + i] = static_cast<std::uint8_t>(compression >> (8 * i));
    return b;
}

inline Bytes CoreBmpFile(std::uint16_t w, std::uint16_t h, bool withRows = true) {
    const std::size_t stride = (std::size_t{w} * 24 + 31) / 32 * 4;
    Bytes b = {'B', 'M'};
    Le(b, 0, 4);
    Le(b, 0, 4);
    Le(b, 26, 4);
    Le(b, 12, 4);
    Le(b, w, 2);
    Le(b, h, 2);
    Le(b, 1, 2);
    Le(b, 24, 2);
    if (withRows) b.resize(b.size() + stride * h, 0x44);
    return b;
}

// ---- TGA ----

inline Bytes TgaFile(std::uint8_t type, std::uint16_t w, std::uint16_t h, const Bytes& body,
                     std::uint8_t idLength = 0, std::uint8_t mapType = 0) {
    Bytes b = {idLength, mapType, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Le(b, w, 2);
    Le(b, h, 2);
    b.insert(b.end(), {24, 0});
    b.resize(b.size() + idLength, 0);
    return Cat(b, body);
}

// A simple lossless WebP of w x h (1 to 16384) whose `VP8L` chunk holds
// its header alone: a reader that got past the header would find it cut.
inline Bytes WebpLosslessHeader(std::uint32_t w, std::uint32_t h, bool alpha = false) {
    Bytes b = {'R', 'I', 'F', 'F'};
    Le(b, 4 + 8 + 5 + 1, 4);  // "WEBP", the chunk's header, its 5 bytes and the pad byte
    b.insert(b.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    Le(b, 5, 4);
    b.push_back(0x2F);
    Le(b, (w - 1) | (h - 1) << 14 | std::uint32_t{alpha} << 28, 4);
    b.push_back(0);
    return b;
}

}  // namespace picturetest
