// FSH pixel formats to and from straight 8-bit BGRA: level sizes, palettes,
// the packed and indexed formats, and the mip box filter.
#include <algorithm>
#include <new>

#include "util/byte_reader.h"
#include "formats/fsh.h"
#include "formats/fsh_dxt.h"

namespace fsh {

namespace {

// Turns stored pixels into four-byte BGRA and shrinks BGRA images for mip levels. LevelBytes is
// the one source of level sizes: MipLevelsThatFit adds them up to see how many levels a block
// really holds, and DecodePixels checks its input against them before it reads. DXT codes then go
// to DecodeDxtLevel, and the other formats are converted pixel by pixel. DecodePalette yields the
// BGRA table that DecodePixels looks indexed pixels up in, so it has to run first for those.
// Narrow channels are widened by repeating their top bits, so that the largest value becomes 255:
// five bits of 16 give 128 + 4 = 132, and 31 gives 255.
uint8_t Expand(uint32_t value, int bits) {
    switch (bits) {
        case 1:
            return value ? 255 : 0;
        case 4:
            return static_cast<uint8_t>(value * 17);
        case 5:
            return static_cast<uint8_t>((value << 3) | (value >> 2));
        case 6:
            return static_cast<uint8_t>((value << 2) | (value >> 4));
        default:
            return static_cast<uint8_t>(value);
    }
}

void Put(uint8_t* q, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    q[0] = b;
    q[1] = g;
    q[2] = r;
    q[3] = a;
}

// A 16-bit LE pixel with the given field widths from the top bit down: A, R, G, B.
void Unpack16(uint16_t v, int aBits, int rBits, int gBits, int bBits, uint8_t* q) {
    // The fields are peeled off from the bottom bit up, each shift being the sum of the widths
    // below it. For 1, 5, 5, 5 blue starts at bit 0, green at 5, red at 10 and alpha at 15.
    const uint32_t b = v & ((1u << bBits) - 1);
    const uint32_t g = (v >> bBits) & ((1u << gBits) - 1);
    const uint32_t r = (v >> (bBits + gBits)) & ((1u << rBits) - 1);
    // A width of 0 means the format has no alpha, and the pixel becomes opaque.
    const uint32_t a = aBits ? (v >> (bBits + gBits + rBits)) & ((1u << aBits) - 1) : 0;
    Put(q, Expand(b, bBits), Expand(g, gBits), Expand(r, rBits), aBits ? Expand(a, aBits) : 255);
}

bool IsDxt(uint8_t code) {
    return code == kDxt1 || code == kDxt3 || code == kDxt5;
}

}  // namespace

util::Result<uint64_t, Error> LevelBytes(uint8_t code, uint32_t width, uint32_t height) {
    const uint64_t pixels = uint64_t{width} * height;
    switch (code) {
        case kArgb8888:
            return pixels * 4;
        case kRgb888:
            return pixels * 3;
        case kArgb1555:
        case kRgb565:
        case kArgb4444:
            return pixels * 2;
        case kIndexed8:
            return pixels;
        case kIndexed4LowFirst:
        case kIndexed4:
            // Two pixels share a byte across the whole level, with no padding at row ends: 3x3
            // takes (9 + 1) / 2 = 5 bytes.
            return (pixels + 1) / 2;
        case kDxt1:
        case kDxt3:
        case kDxt5: {
            // Partial blocks are stored whole, so 5x5 needs 2 * 2 = 4 blocks, 32 bytes in DXT1.
            // Small mip levels such as 2x1 still take one full block.
            const uint64_t blocks =
                uint64_t{std::max(1u, (width + 3) / 4)} * std::max(1u, (height + 3) / 4);
            return blocks * (code == kDxt1 ? 8 : 16);
        }
        default:
            return Error::UnsupportedFormat;
    }
}

util::Result<unsigned, Error> MipLevelsThatFit(const BitmapHeader& header, uint64_t available) {
    uint64_t total = 0;
    unsigned levels = 0;
    // Level 0 is counted as well, so a nibble of 0 still checks that the main image fits. For 8x8
    // in four bytes per pixel with a nibble of 3 and 330 bytes available, the running totals are
    // 256, 320 and 336; the third is too much, and the result is 1.
    for (unsigned level = 0; level <= header.MipNibble(); ++level) {
        auto bytes = LevelBytes(header.code, std::max(1u, uint32_t{header.width} >> level),
                                std::max(1u, uint32_t{header.height} >> level));
        if (!bytes) return bytes.error();
        total += *bytes;
        if (total > available) {
            // A missing smaller level only lowers the count, but without level 0 there is no
            // picture to decode.
            if (level == 0) return Error::PixelsTruncated;
            break;
        }
        levels = level;
    }
    return levels;
}

util::Result<std::vector<uint8_t>, Error> DecodePalette(const Block& block) {
    auto header = ReadBitmapHeader(block);  // same 16-byte shape; width = colours
    if (!header) return header.error();
    if (header->compressed) return Error::CompressedBlock;
    size_t entryBytes = 0;
    switch (header->code) {
        case 0x2A:
            entryBytes = 4;
            break;
        case 0x24:
        case 0x22:
            entryBytes = 3;
            break;
        case 0x2D:
        case 0x29:
            entryBytes = 2;
            break;
        default:
            return Error::UnsupportedFormat;
    }
    // The colour count comes from the width field alone; the height is not consulted.
    const size_t count = header->width;
    // The subtraction cannot wrap, since ReadBitmapHeader has already refused blocks shorter than
    // 16 bytes. 256 colours of three bytes need 768 bytes after the header.
    if (count * entryBytes > block.bytes.size() - 16) return Error::PaletteTruncated;
    try {
        std::vector<uint8_t> out(count * 4);
        const uint8_t* p = block.bytes.data() + 16;
        for (size_t i = 0; i < count; ++i, p += entryBytes) {
            uint8_t* q = out.data() + i * 4;
            switch (header->code) {
                case 0x2A:
                    Put(q, p[0], p[1], p[2], p[3]);
                    break;
                case 0x24:
                    Put(q, p[2], p[1], p[0], 255);
                    break;  // stored R, G, B
                case 0x22: {
                    // VGA DAC values: six bits per channel.
                    auto scale = [](uint8_t v) {
                        // Scales 0..63 to 0..255 with rounding: 63 gives 255 and 32 gives 8191 /
                        // 63 = 130. The mask drops the two upper bits, which would otherwise push
                        // the result past a byte.
                        return static_cast<uint8_t>(((v & 0x3F) * 255 + 31) / 63);
                    };
                    Put(q, scale(p[2]), scale(p[1]), scale(p[0]), 255);
                    break;
                }
                case 0x2D:
                    Unpack16(static_cast<uint16_t>(p[0] | (p[1] << 8)), 1, 5, 5, 5, q);
                    break;
                case 0x29:
                    Unpack16(static_cast<uint16_t>(p[0] | (p[1] << 8)), 0, 5, 6, 5, q);
                    break;
            }
        }
        return out;
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

util::Result<std::vector<uint8_t>, Error> DecodePixels(uint8_t code, uint32_t width,
                                                       uint32_t height,
                                                       std::span<const uint8_t> data,
                                                       std::span<const uint8_t> palette,
                                                       const Limits& limits) {
    if (width == 0 || height == 0) return Error::ZeroSize;
    auto need = LevelBytes(code, width, height);
    if (!need) return need.error();
    const uint64_t pixels = uint64_t{width} * height;
    // The limit is tested before the output is allocated, so a huge size in a header costs no
    // memory.
    if (pixels > limits.maxPixels) return Error::TooLarge;
    // This check covers every read below, none of which tests bounds again. Data beyond the level,
    // such as smaller mips, is allowed and ignored.
    if (*need > data.size()) return Error::PixelsTruncated;
    try {
        std::vector<uint8_t> out(static_cast<size_t>(pixels) * 4);
        if (IsDxt(code)) {
            DecodeDxtLevel(code, width, height, data, out);
            return out;
        }
        const size_t colours = palette.size() / 4;
        // An index may exceed the palette, as with a 16-colour palette under 8-bit pixels. With an
        // empty palette every index takes the black branch.
        auto index = [&](size_t i, uint8_t* q) {
            if (i < colours)
                std::copy_n(palette.data() + i * 4, 4, q);
            else
                Put(q, 0, 0, 0, 255);
        };
        const uint8_t* p = data.data();
        for (size_t i = 0; i < pixels; ++i) {
            uint8_t* q = out.data() + i * 4;
            switch (code) {
                case kArgb8888:
                    std::copy_n(p + i * 4, 4, q);
                    break;
                case kRgb888:
                    Put(q, p[i * 3], p[i * 3 + 1], p[i * 3 + 2], 255);
                    break;
                case kArgb1555:
                case kRgb565:
                case kArgb4444: {
                    const uint16_t v = static_cast<uint16_t>(p[i * 2] | (p[i * 2 + 1] << 8));
                    if (code == kArgb1555) Unpack16(v, 1, 5, 5, 5, q);
                    if (code == kRgb565) Unpack16(v, 0, 5, 6, 5, q);
                    if (code == kArgb4444) Unpack16(v, 4, 4, 4, 4, q);
                    break;
                }
                case kIndexed8:
                    index(p[i], q);
                    break;
                case kIndexed4:
                case kIndexed4LowFirst: {
                    const bool highFirst = code == kIndexed4;
                    // For high-first data even pixels use the high nibble, for low-first data odd
                    // ones do. The pixel number runs on through the rows: in a 3-pixel-wide image
                    // the second row starts at pixel 3, in the second half of byte 1.
                    const bool high = (i % 2 == 0) == highFirst;
                    index(high ? p[i / 2] >> 4 : p[i / 2] & 0x0F, q);
                    break;
                }
            }
        }
        return out;
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

std::vector<uint8_t> HalveBgra(uint32_t width, uint32_t height, std::span<const uint8_t> bgra) {
    // Both input sides must be at least 1; with a side of 0 the loops below would collect no
    // samples and divide by n = 0.
    const uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
    std::vector<uint8_t> out(size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t sum[3] = {}, plain[3] = {}, alpha = 0, n = 0;
            // The upper bounds matter when a side is 1: a 1x4 image averages two pixels per result
            // instead of four, and n counts how many were really read.
            for (uint32_t sy = 2 * y; sy < std::min(height, 2 * y + 2); ++sy) {
                for (uint32_t sx = 2 * x; sx < std::min(width, 2 * x + 2); ++sx) {
                    const uint8_t* p = bgra.data() + (size_t{sy} * width + sx) * 4;
                    for (int c = 0; c < 3; ++c) {
                        // Four samples add up to at most 4 * 255 * 255 = 260100, well within 32
                        // bits.
                        sum[c] += p[c] * p[3];
                        plain[c] += p[c];
                    }
                    alpha += p[3];
                    ++n;
                }
            }
            uint8_t* q = out.data() + (size_t{y} * w + x) * 4;
            // Dividing by the summed alpha undoes the weighting. One opaque pixel of value 200
            // beside three transparent ones stays 200, while the alpha becomes (255 + 2) / 4 = 64.
            // If all are transparent the plain average is used, which avoids dividing by zero and
            // keeps a colour under the zero alpha.
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<uint8_t>(alpha ? (sum[c] + alpha / 2) / alpha
                                                  : (plain[c] + n / 2) / n);
            q[3] = static_cast<uint8_t>((alpha + n / 2) / n);
        }
    }
    return out;
}

}  // namespace fsh
