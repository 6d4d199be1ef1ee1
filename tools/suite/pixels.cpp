#include "tools/suite/pixels.h"

#include <algorithm>

namespace suite {

uint8_t Premultiply(uint8_t c, uint8_t a) {
    return static_cast<uint8_t>(c * a / 255);
}

uint8_t Unpremultiply(uint8_t p, uint8_t a) {
    if (a == 0) return 0;
    // Every straight value in [lo, hi] premultiplies to p; the middle one is
    // the best guess and survives the way back unchanged.
    const unsigned lo = (p * 255u + a - 1) / a;
    const unsigned hi = std::min(255u, (p * 255u + 254u) / a);
    if (lo > 255) return 255;  // p above a: not a premultiplied value
    return static_cast<uint8_t>((lo + std::max(lo, hi)) / 2);
}

namespace {

// A row's pixels that are not opaque (few in a background) made straight.
void MakeStraight(uint8_t* row, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 4) {
        const unsigned a = row[i + 3];
        if (a == 255) continue;  // the same both ways
        if (a == 0) {
            std::fill_n(row + i, 3, uint8_t{0});
            continue;
        }
        for (int c = 0; c < 3; ++c) row[i + c] = Unpremultiply(row[i + c], a);
    }
}

}  // namespace

fsh::Picture FromPremultipliedBottomUp(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> bgra) {
    fsh::Picture out;
    const size_t row = size_t{width} * 4;
    if (width == 0 || height == 0 || bgra.size() / row < height) return out;
    out.width = width;
    out.height = height;
    // Each row copied whole, then mended: one pass, and no zeros written first.
    out.bgra.reserve(row * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = bgra.data() + size_t{height - 1 - y} * row;
        out.bgra.insert(out.bgra.end(), src, src + row);
        MakeStraight(out.bgra.data() + size_t{y} * row, row);
    }
    return out;
}

fsh::Picture FromPremultipliedBottomUpInPlace(uint32_t width, uint32_t height,
                                              std::vector<uint8_t>&& bgra) {
    fsh::Picture out;
    const size_t row = size_t{width} * 4;
    if (width == 0 || height == 0 || bgra.size() / row < height) return out;
    out.width = width;
    out.height = height;
    for (uint32_t top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
        uint8_t* a = bgra.data() + size_t{top} * row;
        uint8_t* b = bgra.data() + size_t{bottom} * row;
        if (a != b) {
            std::swap_ranges(a, a + row, b);
            MakeStraight(b, row);
        }
        MakeStraight(a, row);
        if (bottom == 0) break;
    }
    bgra.resize(row * height);
    out.bgra = std::move(bgra);
    return out;
}

std::vector<uint8_t> ToPremultipliedBottomUp(const fsh::PictureView& picture) {
    const size_t row = size_t{picture.width} * 4;
    std::vector<uint8_t> out(row * picture.height);
    if (picture.bgra.size() < out.size()) return {};
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* src = picture.bgra.data() + size_t{y} * row;
        uint8_t* dst = out.data() + size_t{picture.height - 1 - y} * row;
        for (size_t i = 0; i < row; i += 4) {
            const unsigned a = src[i + 3];
            for (int c = 0; c < 3; ++c) dst[i + c] = Premultiply(src[i + c], a);
            dst[i + 3] = static_cast<uint8_t>(a);
        }
    }
    return out;
}

}  // namespace suite
