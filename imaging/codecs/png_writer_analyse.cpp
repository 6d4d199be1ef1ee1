// Colour model of the PNG writer: palette when the picture has at most 256
// distinct pixel values (grey when they are all grey), else true colour,
// with an alpha channel only when a single transparent colour key cannot do.
// Premultiplied colours are written straight, rounded up: (component x 255 +
// alpha - 1) \ alpha, the one straight value that the reader's premultiplying
// (straight x alpha \ 255, truncated) turns back into the stored component,
// so a picture survives any number of loads and saves unchanged.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "imaging/codecs/png_writer_encode.h"
#include "imaging/codecs/straight_alpha.h"
#include "imaging/codecs/sorted_list.h"

namespace png_write {

namespace {

constexpr std::int32_t kNoAlpha = 0;
constexpr std::size_t kMaxEntries = 256;

// A pixel as one 32-bit value: blue in the low byte, alpha in the high one.
inline std::int32_t PixelValue(const std::uint8_t* px) {
    std::uint32_t v;
    std::memcpy(&v, px, 4);
    return static_cast<std::int32_t>(v);
}

inline std::uint8_t Channel(std::int32_t value, int shift) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift);
}

using straight_alpha::Unpremultiply;

struct Palette {
    std::array<std::int32_t, kMaxEntries> values{};  // ascending as signed values
    std::int32_t count = 0;
};

// Values already met, so that a pixel costs a binary search only the first
// time its value turns up; afterwards each slot also keeps the value's byte
// in the rows. Open addressing over twice the most entries there can be.
class SeenValues {
   public:
    static constexpr std::size_t kSlots = 1024;

    // The value's slot: `found` tells whether it holds the value already or
    // is the free slot where it belongs.
    std::size_t Slot(std::int32_t v, bool& found) const {
        std::size_t i = (static_cast<std::uint32_t>(v) * 2654435761u) >> 22;
        while (used_[i]) {
            if (values_[i] == v) {
                found = true;
                return i;
            }
            i = (i + 1) & (kSlots - 1);
        }
        found = false;
        return i;
    }
    void Add(std::size_t slot, std::int32_t v) {
        used_[slot] = true;
        values_[slot] = v;
    }
    // For every value met, its byte from the sorted position.
    template <class ByteOf>
    void AssignBytes(ByteOf byteOf) {
        for (std::size_t i = 0; i < kSlots; ++i)
            if (used_[i]) bytes_[i] = byteOf(values_[i]);
    }
    std::uint8_t Byte(std::size_t slot) const { return bytes_[slot]; }

   private:
    std::array<std::int32_t, kSlots> values_{};
    std::array<bool, kSlots> used_{};
    std::array<std::uint8_t, kSlots> bytes_{};
};
static_assert(SeenValues::kSlots == 1u << 10 && SeenValues::kSlots >= 2 * kMaxEntries);

// Distinct pixel values, sorted; false at the 257th.
bool CollectDistinct(const Picture& p, Palette& pal, SeenValues& seen) {
    const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
    const std::uint8_t* px = p.bits;
    std::int32_t last = PixelValue(px) ^ 1;  // differs from the first pixel
    for (std::size_t i = 0; i < pixels; ++i, px += 4) {
        const std::int32_t v = PixelValue(px);
        if (v == last) continue;  // runs cost nothing
        last = v;
        bool found = false;
        const std::size_t slot = seen.Slot(v, found);
        if (found) continue;
        if (pal.count == static_cast<std::int32_t>(kMaxEntries)) return false;
        seen.Add(slot, v);
        bool notFound = false;
        const std::int32_t pos =
            sorted_list::FindSortedPosition(pal.values, v, pal.count, notFound);
        std::int32_t* at = pal.values.data() + (pos - 1);
        std::memmove(at + 1, at, static_cast<std::size_t>(pal.count - (pos - 1)) * 4);
        *at = v;
        ++pal.count;
    }
    return true;
}

// Rows of one byte per pixel: each value's byte by its sorted position.
void MapPaletteRows(const Picture& p, const Palette& pal,
                    const std::array<std::uint8_t, kMaxEntries>& byteOf, SeenValues& seen,
                    ColourModel& m) {
    seen.AssignBytes([&](std::int32_t v) {
        bool notFound = false;
        const std::int32_t pos =
            sorted_list::FindSortedPosition(pal.values, v, pal.count, notFound);
        return byteOf[static_cast<std::size_t>(pos - 1)];
    });
    const std::size_t w = p.width;
    for (std::size_t y = 0; y < p.height; ++y) {
        const std::uint8_t* px = p.bits + (p.height - 1 - y) * w * 4;
        std::uint8_t* out = m.rows.data() + y * w;
        std::int32_t last = PixelValue(px) ^ 1;
        std::uint8_t lastByte = 0;
        for (std::size_t x = 0; x < w; ++x, px += 4) {
            const std::int32_t v = PixelValue(px);
            if (v != last) {
                last = v;
                bool found = false;
                lastByte = seen.Byte(seen.Slot(v, found));
            }
            out[x] = lastByte;
        }
    }
}

// Grey key: 0 when no visible pixel is black, else the lowest level from 1
// to count - 1 that no visible pixel uses; -1 when none is free.
std::int32_t ChooseGreyKey(const Palette& pal) {
    std::array<bool, 256> used{};
    for (std::int32_t i = 0; i < pal.count; ++i) {
        if (Channel(pal.values[i], 24) != 0) used[Channel(pal.values[i], 0)] = true;
    }
    if (!used[0]) return 0;
    for (std::int32_t level = 1; level <= pal.count - 1 && level < 256; ++level) {
        if (!used[static_cast<std::size_t>(level)]) return level;
    }
    return -1;
}

Error PaletteModel(const Picture& p, const Palette& pal, SeenValues& seen, ColourModel& m) {
    std::array<std::uint8_t, kMaxEntries> alpha{};
    std::int32_t translucent = 0;
    bool allGrey = true;
    bool onlyClear = true;  // every entry that is not opaque is fully transparent
    for (std::int32_t i = 0; i < pal.count; ++i) {
        const std::int32_t v = pal.values[i];
        alpha[i] = p.alphaKind == kNoAlpha ? 255 : Channel(v, 24);
        if (alpha[i] != 255) {
            ++translucent;
            if (alpha[i] != 0) onlyClear = false;
        }
        if (Channel(v, 0) != Channel(v, 8) || Channel(v, 0) != Channel(v, 16)) allGrey = false;
    }

    const std::size_t w = p.width;
    m.rowBytes = w;
    m.rows.resize(w * p.height);

    // The grey form drops a partly transparent entry's alpha; such pictures
    // keep the palette, whose tRNS carries it.
    if (allGrey && translucent <= 1 && onlyClear) {
        m.colourType = kGrey;
        m.key = p.alphaKind == kNoAlpha ? -1 : ChooseGreyKey(pal);
        // Pixels of alpha 0 take the key; without one (no alpha kind) they
        // keep their grey level as the palette form would.
        for (std::size_t y = 0; y < p.height; ++y) {
            const std::uint8_t* px = p.bits + (p.height - 1 - y) * w * 4;
            std::uint8_t* out = m.rows.data() + y * w;
            for (std::size_t x = 0; x < w; ++x, px += 4) {
                out[x] = px[3] != 0 || m.key < 0 ? px[0] : static_cast<std::uint8_t>(m.key);
            }
        }
        return Error::None;
    }

    m.colourType = kPalette;
    // In sorted order; with transparency the entries that are not opaque
    // lead (so tRNS covers exactly them) and the opaque ones fill the
    // indexes from the top down.
    std::array<std::uint8_t, kMaxEntries> indexOf{};
    std::int32_t low = 0, high = pal.count - 1;
    for (std::int32_t i = 0; i < pal.count; ++i) {
        indexOf[i] = static_cast<std::uint8_t>(translucent == 0  ? i
                                               : alpha[i] != 255 ? low++
                                                                 : high--);
    }
    m.palette.assign(static_cast<std::size_t>(pal.count) * 3, 0);
    m.alphas.assign(static_cast<std::size_t>(translucent), 0);
    for (std::int32_t i = 0; i < pal.count; ++i) {
        const std::int32_t v = pal.values[i];
        const std::uint8_t a = alpha[i];
        std::uint8_t* rgb = m.palette.data() + indexOf[i] * 3;
        if (a == 255) {
            rgb[0] = Channel(v, 16);
            rgb[1] = Channel(v, 8);
            rgb[2] = Channel(v, 0);
        } else {
            m.alphas[indexOf[i]] = a;
            if (a != 0 && !(Unpremultiply(Channel(v, 16), a, rgb[0]) &&
                            Unpremultiply(Channel(v, 8), a, rgb[1]) &&
                            Unpremultiply(Channel(v, 0), a, rgb[2]))) {
                return Error::NotPremultiplied;
            }
        }
    }
    MapPaletteRows(p, pal, indexOf, seen, m);
    return Error::None;
}

// Without a partly transparent pixel: the smallest v such that (v, v, v) is
// no opaque pixel's colour, found through the blue, then green, then red
// values that opaque pixels leave unused; -1 when each channel takes all
// 256, and 1 in `partial` when a partly transparent pixel makes alpha needed.
std::int32_t SeekColourKey(const Picture& p, bool& partial) {
    std::array<std::array<bool, 256>, 3> used{};
    const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
    const std::uint8_t* px = p.bits;
    partial = false;
    for (std::size_t i = 0; i < pixels; ++i, px += 4) {
        const std::uint8_t a = px[3];
        if (a == 255) {
            used[0][px[0]] = true;
            used[1][px[1]] = true;
            used[2][px[2]] = true;
        } else if (a != 0) {
            partial = true;
            return -1;
        }
    }
    for (const auto& channel : used) {
        for (std::int32_t v = 0; v < 256; ++v) {
            if (!channel[static_cast<std::size_t>(v)]) return v;
        }
    }
    return -1;
}

Error TrueColourRows(const Picture& p, ColourModel& m) {
    const std::size_t w = p.width;
    const bool withAlpha = m.colourType == kTrueColourAlpha;
    const std::size_t step = withAlpha ? 4 : 3;
    m.rowBytes = w * step;
    m.rows.resize(m.rowBytes * p.height);
    // Fully transparent pixels: four zero bytes, or the key colour (white
    // without a key).
    const std::uint8_t clearLevel = m.key >= 0 ? static_cast<std::uint8_t>(m.key) : 255;
    for (std::size_t y = 0; y < p.height; ++y) {
        const std::uint8_t* px = p.bits + (p.height - 1 - y) * w * 4;
        std::uint8_t* out = m.rows.data() + y * m.rowBytes;
        for (std::size_t x = 0; x < w; ++x, px += 4, out += step) {
            const std::uint8_t a = px[3];
            if (a == 255) {
                out[0] = px[2];
                out[1] = px[1];
                out[2] = px[0];
            } else if (a == 0) {
                const std::uint8_t c = withAlpha ? 0 : clearLevel;
                out[0] = out[1] = out[2] = c;
            } else if (!(Unpremultiply(px[2], a, out[0]) && Unpremultiply(px[1], a, out[1]) &&
                         Unpremultiply(px[0], a, out[2]))) {
                return Error::NotPremultiplied;
            }
            if (withAlpha) out[3] = a;
        }
    }
    return Error::None;
}

}  // namespace

unsigned ColourModel::BytesPerPixel() const {
    switch (colourType) {
        case kTrueColour:
            return 3;
        case kTrueColourAlpha:
            return 4;
        default:
            return 1;
    }
}

Error Analyse(const Picture& p, ColourModel& m) {
    m = ColourModel{};
    if (p.bits == nullptr || p.width == 0 || p.height == 0) return Error::NoPicture;
    // The rows are indexed with size_t; 4 bytes a pixel must fit.
    if (p.width > SIZE_MAX / 4 / p.height) return Error::TooLarge;
    try {
        Palette pal;
        SeenValues seen;
        if (CollectDistinct(p, pal, seen)) return PaletteModel(p, pal, seen, m);

        if (p.alphaKind == kNoAlpha) {
            m.colourType = kTrueColour;
        } else {
            bool partial = false;
            m.key = SeekColourKey(p, partial);
            m.colourType = m.key >= 0 ? kTrueColour : kTrueColourAlpha;
        }
        return TrueColourRows(p, m);
    } catch (const std::bad_alloc&) {
        m = ColourModel{};
        return Error::OutOfMemory;
    }
}

}  // namespace png_write
