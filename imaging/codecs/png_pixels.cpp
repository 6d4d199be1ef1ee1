// PNG rows to pixels: unfiltering (PNG 9.2), the Adam7 passes (PNG 8.2) and
// the conversion of every colour type and depth into premultiplied BGRA,
// written straight into the image's bottom-up rows. Each row is unfiltered
// and converted before the next, while it is still in the cache.
#include <cstring>

#include "imaging/codecs/png_decode.h"

namespace png {

namespace {

inline std::uint8_t PaethPredictor(int a, int b, int c) {
    // PNG 9.4: the nearest of left, up, upper-left to a + b - c, ties in that order.
    int pa = b - c < 0 ? c - b : b - c;
    int pb = a - c < 0 ? c - a : a - c;
    int pc = a + b - 2 * c;
    pc = pc < 0 ? -pc : pc;
    if (pb < pa) {
        a = b;
        pa = pb;
    }
    return static_cast<std::uint8_t>(pc < pa ? c : a);
}

template <std::size_t Bpp>
void UnfilterPaeth(std::uint8_t* row, const std::uint8_t* prev, std::size_t n) {
    for (std::size_t i = 0; i < Bpp && i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
    for (std::size_t i = Bpp; i < n; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] +
                                           PaethPredictor(row[i - Bpp], prev[i], prev[i - Bpp]));
    }
}

template <std::size_t Bpp>
void UnfilterAverage(std::uint8_t* row, const std::uint8_t* prev, std::size_t n) {
    for (std::size_t i = 0; i < Bpp && i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (prev[i] >> 1));
    for (std::size_t i = Bpp; i < n; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - Bpp] + prev[i]) >> 1));
    }
}

template <std::size_t Bpp>
void UnfilterSub(std::uint8_t* row, std::size_t n) {
    for (std::size_t i = Bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - Bpp]);
}

template <std::size_t Bpp>
void Unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prev, std::size_t n) {
    switch (type) {
        case 1:
            UnfilterSub<Bpp>(row, n);
            break;
        case 2:
            if (prev != nullptr) {
                for (std::size_t i = 0; i < n; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
            }
            break;
        case 3:
            if (prev != nullptr) {
                UnfilterAverage<Bpp>(row, prev, n);
            } else {
                for (std::size_t i = Bpp; i < n; ++i) {
                    row[i] = static_cast<std::uint8_t>(row[i] + (row[i - Bpp] >> 1));
                }
            }
            break;
        case 4:
            // With no row above, the predictor is always the left byte.
            if (prev != nullptr) {
                UnfilterPaeth<Bpp>(row, prev, n);
            } else {
                UnfilterSub<Bpp>(row, n);
            }
            break;
        default:
            break;
    }
}

inline void Store(std::uint8_t* p, std::uint32_t bgra) {
    std::memcpy(p, &bgra, 4);
}

inline std::uint32_t Bgra(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return b | (g << 8) | (r << 16) | (a << 24);
}

// Alpha 0 is four zero bytes, 255 the colour as it is, anything between
// each colour x alpha / 255, truncated.
inline std::uint32_t Premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                   std::uint32_t a) {
    if (a == 255) return Bgra(r, g, b, 255);
    if (a == 0) return 0;
    return Bgra(r * a / 255, g * a / 255, b * a / 255, a);
}

// Where one pass row goes: the image row's first pixel for the pass and the
// distance between the pass's pixels.
struct Target {
    std::uint8_t* first;
    std::size_t stepBytes;
};

// Grey at 1 to 8 bits and palette images: every sample value maps to a
// finished pixel through a table; `valid` entries exist for the palette.
struct Lookup {
    std::uint32_t pixel[256];
    int valid;
};

Lookup BuildLookup(const Gathered& g) {
    Lookup lut{};
    const std::vector<std::uint8_t>& pal = g.palette;
    if (g.header.colorType == kGrey) {
        for (int s = 0; s < 256; ++s) {
            const std::uint32_t v = pal[s * 3];
            lut.pixel[s] = s == g.transKey ? 0 : Bgra(v, v, v, 255);
        }
        lut.valid = 256;
        return lut;
    }
    lut.valid = static_cast<int>(pal.size() / 3);
    if (lut.valid > 256) lut.valid = 256;
    for (int i = 0; i < lut.valid; ++i) {
        std::uint32_t a = 255;
        if (g.transKey != -1) a = i < static_cast<int>(g.trns.size()) ? g.trns[i] : 255;
        lut.pixel[i] = Premultiplied(pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2], a);
    }
    return lut;
}

bool ConvertIndexed(const Gathered& g, const Lookup& lut, const std::uint8_t* src,
                    std::int64_t count, Target t) {
    const int depth = g.header.bitDepth;
    std::uint8_t* out = t.first;
    if (depth == 8) {
        for (std::int64_t x = 0; x < count; ++x, out += t.stepBytes) {
            const int s = src[x];
            if (s >= lut.valid) return false;
            Store(out, lut.pixel[s]);
        }
        return true;
    }
    // Narrower samples, most significant bits first.
    const int mask = (1 << depth) - 1;
    for (std::int64_t x = 0; x < count; ++x, out += t.stepBytes) {
        const std::int64_t bit = x * depth;
        const int s = (src[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
        if (s >= lut.valid) return false;
        Store(out, lut.pixel[s]);
    }
    return true;
}

bool ConvertRow(const Gathered& g, const Lookup& lut, const std::uint8_t* src, std::int64_t count,
                Target t) {
    const Header& h = g.header;
    const bool wide = h.bitDepth == 16;
    const std::int32_t key = g.transKey;
    std::uint8_t* out = t.first;
    switch (h.colorType) {
        case kGrey:
            if (!wide) return ConvertIndexed(g, lut, src, count, t);
            for (std::int64_t x = 0; x < count; ++x, src += 2, out += t.stepBytes) {
                const std::uint32_t v = src[0];
                Store(out, key != -1 && v == g.trns[0] ? 0 : Bgra(v, v, v, 255));
            }
            return true;
        case kPalette:
            return ConvertIndexed(g, lut, src, count, t);
        case kTrueColor:
            if (!wide) {
                if (key == -1) {
                    for (std::int64_t x = 0; x < count; ++x, src += 3, out += t.stepBytes) {
                        Store(out, Bgra(src[0], src[1], src[2], 255));
                    }
                } else {
                    const std::uint32_t keyBgra =
                        Bgra((key >> 16) & 255, (key >> 8) & 255, key & 255, 255);
                    for (std::int64_t x = 0; x < count; ++x, src += 3, out += t.stepBytes) {
                        const std::uint32_t p = Bgra(src[0], src[1], src[2], 255);
                        Store(out, p == keyBgra ? 0 : p);
                    }
                }
            } else {
                for (std::int64_t x = 0; x < count; ++x, src += 6, out += t.stepBytes) {
                    const bool clear = key != -1 && src[0] == g.trns[0] && src[2] == g.trns[2] &&
                                       src[4] == g.trns[4];
                    Store(out, clear ? 0 : Bgra(src[0], src[2], src[4], 255));
                }
            }
            return true;
        case kGreyAlpha: {
            const int stride = wide ? 4 : 2;
            const int alphaAt = wide ? 2 : 1;
            for (std::int64_t x = 0; x < count; ++x, src += stride, out += t.stepBytes) {
                const std::uint32_t v = src[0];
                Store(out, Premultiplied(v, v, v, src[alphaAt]));
            }
            return true;
        }
        case kTrueColorAlpha:
            if (!wide) {
                for (std::int64_t x = 0; x < count; ++x, src += 4, out += t.stepBytes) {
                    Store(out, Premultiplied(src[0], src[1], src[2], src[3]));
                }
            } else {
                for (std::int64_t x = 0; x < count; ++x, src += 8, out += t.stepBytes) {
                    Store(out, Premultiplied(src[0], src[2], src[4], src[6]));
                }
            }
            return true;
        default:
            return false;
    }
}

using UnfilterFn = void (*)(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t);

UnfilterFn UnfilterFor(std::size_t bpp) {
    switch (bpp) {
        case 1:
            return Unfilter<1>;
        case 2:
            return Unfilter<2>;
        case 3:
            return Unfilter<3>;
        case 4:
            return Unfilter<4>;
        case 6:
            return Unfilter<6>;
        default:
            return Unfilter<8>;
    }
}

}  // namespace

bool UnfilterRow(std::uint8_t filterType, std::uint8_t* row, const std::uint8_t* previous,
                 std::size_t rowBytes, std::size_t bytesPerPixel) {
    if (filterType > 4) return false;
    UnfilterFor(bytesPerPixel)(filterType, row, previous, rowBytes);
    return true;
}

Error DecodePixels(const Gathered& g, std::span<std::uint8_t> inflated, std::uint8_t* pixels) {
    const Header& h = g.header;
    if (!g.headerSeen || CheckHeader(h) != Error::None) return Error::BadHeader;
    if (!PairingAllowed(h)) return Error::BadPairing;
    if (g.expectedSize < 0 || inflated.size() < static_cast<std::uint64_t>(g.expectedSize)) {
        return Error::InflateFailed;
    }
    const bool keyedWide =
        g.transKey != -1 && h.bitDepth == 16 && (h.colorType == kGrey || h.colorType == kTrueColor);
    if (keyedWide && g.trns.size() < (h.colorType == kGrey ? 2u : 6u)) return Error::BadHeader;

    Lookup lut{};
    if (h.colorType == kPalette || (h.colorType == kGrey && h.bitDepth <= 8)) {
        if (g.palette.size() < (h.colorType == kGrey ? 768u : 0u)) return Error::BadHeader;
        lut = BuildLookup(g);
    }

    const std::size_t bitsPerPixel = std::size_t{h.bitDepth} * Channels(h.colorType);
    const std::size_t bpp = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
    const UnfilterFn unfilter = UnfilterFor(bpp);
    const std::size_t imageRowBytes = static_cast<std::size_t>(h.width) * 4;
    const bool interlaced = h.interlace == 1;

    std::uint8_t* data = inflated.data();
    const int firstPass = interlaced ? 0 : kWholeImagePass;
    const int lastPass = interlaced ? 6 : kWholeImagePass;
    for (int p = firstPass; p <= lastPass; ++p) {
        const Pass& pass = kPasses[p];
        const std::int64_t cols = PassExtent(h.width, pass.colStart, pass.colStep);
        const std::int64_t rows = PassExtent(h.height, pass.rowStart, pass.rowStep);
        if (cols == 0 || rows == 0) continue;  // takes no bytes, not even filter bytes
        const std::size_t rowBytes = static_cast<std::size_t>(RowBytes(cols, h));
        const std::uint8_t* prev = nullptr;
        for (std::int64_t r = 0; r < rows; ++r) {
            const std::uint8_t filter = data[0];
            std::uint8_t* row = data + 1;
            if (filter > 4) {
                if (interlaced) return Error::BadFilter;
            } else {
                unfilter(filter, row, prev, rowBytes);
            }
            const std::int64_t y = pass.rowStart + r * pass.rowStep;
            std::uint8_t* imageRow =
                pixels + static_cast<std::size_t>(h.height - 1 - y) * imageRowBytes;
            const Target t{imageRow + std::size_t(pass.colStart) * 4,
                           std::size_t(pass.colStep) * 4};
            if (!ConvertRow(g, lut, row, cols, t)) return Error::PaletteIndex;
            prev = row;
            data += rowBytes + 1;
        }
    }
    return Error::None;
}

}  // namespace png
