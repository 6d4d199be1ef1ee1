// PNG samples to pixels: every colour type and depth into premultiplied
// blue-green-red-alpha, written straight into the image's rows. 8-bit true
// colour with and without alpha, the common photographs, take several pixels
// a step (SSE2; the byte shuffle of true colour with SSSE3 when the processor
// has it).
#include <cstring>

#include "imaging/codecs/png_decode.h"
#include "imaging/codecs/premultiply_sse2.h"
#include "imaging/codecs/png_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace png::rows {

namespace {

// The copy through memcpy lets p have any alignment. On the little-endian processors SSE2 runs on,
// the low byte lands first, so memory reads blue, green, red, alpha.
inline void Store(std::uint8_t* p, std::uint32_t bgra) {
    std::memcpy(p, &bgra, 4);
}

// Each argument must already be within 0 to 255: nothing is masked here, so a larger value would
// spill into the neighbouring channel.
inline std::uint32_t Bgra(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return b | (g << 8) | (r << 16) | (a << 24);
}

// Alpha 0 is four zero bytes, 255 the colour as it is, anything between
// each colour x alpha / 255, truncated. (x + 1 + (x >> 8)) >> 8 is x / 255
// for every x = colour x alpha, so one formula serves all three.
inline std::uint32_t Premultiply(std::uint32_t c, std::uint32_t a) {
    // Colour 200 at alpha 128 gives x = 25600, then (25600 + 1 + 100) >> 8 = 100, which is 100.39
    // truncated. At alpha 255, x = 51000 and (51000 + 1 + 199) >> 8 = 200, the colour unchanged.
    const std::uint32_t x = c * a;
    return (x + 1 + (x >> 8)) >> 8;
}
inline std::uint32_t Premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                   std::uint32_t a) {
    return Bgra(Premultiply(r, a), Premultiply(g, a), Premultiply(b, a), a);
}

bool Indexed8(const Converter& c, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
              std::size_t step) {
    // With 256 valid entries no byte can be out of range, so the test per pixel is dropped.
    if (c.valid == 256) {
        for (std::size_t x = 0; x < count; ++x, out += step) Store(out, c.lookup[src[x]]);
        return true;
    }
    for (std::size_t x = 0; x < count; ++x, out += step) {
        const int s = src[x];
        // The row stops at the first bad index; pixels before it have already been written to the
        // output.
        if (s >= c.valid) return false;
        Store(out, c.lookup[s]);
    }
    return true;
}

// Narrower samples, most significant bits first.
bool IndexedNarrow(const Converter& c, const std::uint8_t* src, std::size_t count,
                   std::uint8_t* out, std::size_t step) {
    const int depth = c.info->header.bitDepth;
    const int mask = (1 << depth) - 1;
    for (std::size_t x = 0; x < count; ++x, out += step) {
        // At depth 2, sample 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, then
        // masked with 3. Depths 1, 2 and 4 divide 8, so a sample lies within one byte and a single
        // read is enough.
        const std::size_t bit = x * depth;
        const int s = (src[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
        if (s >= c.valid) return false;
        Store(out, c.lookup[s]);
    }
    return true;
}

bool Grey16(const Converter& c, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
            std::size_t step) {
    // Samples are big-endian, so src[0] and trns[0] are the high bytes, and src[1] is passed over.
    // The flag is needed beside the key because a key byte of 0 is also a legitimate black.
    const bool keyed = c.info->transKey != -1;
    const std::uint8_t key = c.info->trns[0];
    for (std::size_t x = 0; x < count; ++x, src += 2, out += step) {
        const std::uint32_t v = src[0];
        Store(out, keyed && v == key ? 0 : Bgra(v, v, v, 255));
    }
    return true;
}

bool Rgb8(const Converter&, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
          std::size_t step) {
    for (std::size_t x = 0; x < count; ++x, src += 3, out += step) {
        Store(out, Bgra(src[0], src[1], src[2], 255));
    }
    return true;
}

#if defined(__SSE2__)
// Four pixels a step: twelve bytes of red-green-blue shuffled into sixteen
// of blue-green-red with alpha 255. Reads up to four bytes past the last
// pixel it takes whole, which the row buffer's slack covers.
__attribute__((target("ssse3"))) bool Rgb8Shuffle(const Converter& c, const std::uint8_t* src,
                                                  std::size_t count, std::uint8_t* out,
                                                  std::size_t step) {
    // The wide store covers four adjacent pixels. In an interlaced pass with a larger step it
    // would overwrite pixels that belong to other passes, so those rows go one pixel at a time.
    if (step != 4) return Rgb8(c, src, count, out, step);
    // An index of -1 makes the shuffle write a zero byte, which leaves room for the alpha to be
    // merged in by the OR.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4, src += 12, out += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_shuffle_epi8(v, order), alpha));
    }
    for (; x < count; ++x, src += 3, out += 4) Store(out, Bgra(src[0], src[1], src[2], 255));
    return true;
}
#endif

#if defined(__SSE2__)
// 8-bit grey without a transparent level: sixteen pixels a step, each level
// spread to blue, green and red beside alpha 255.
bool Grey8(const Converter& c, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
           std::size_t step) {
    // As in the true colour shuffle, sixteen adjacent pixels are stored at once, which is right
    // only when output pixels touch.
    if (step != 4) return Indexed8(c, src, count, out, step);
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
    std::size_t x = 0;
    for (; x + 16 <= count; x += 16, src += 16, out += 64) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        // First pairs of level and level, and of level and 255, are made; interleaving those pairs
        // as 16-bit units gives four bytes per pixel. A level of 0x40 becomes 40 40 40 FF.
        const __m128i vv0 = _mm_unpacklo_epi8(v, v), vv1 = _mm_unpackhi_epi8(v, v);
        const __m128i va0 = _mm_unpacklo_epi8(v, opaque), va1 = _mm_unpackhi_epi8(v, opaque);
        auto* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(vv0, va0));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(vv0, va0));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(vv1, va1));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(vv1, va1));
    }
    // The last 0 to 15 pixels come from the lookup table, so the table must be built even when
    // this converter is chosen. For unkeyed 8-bit grey it holds the same opaque levels as the wide
    // loop produces.
    return Indexed8(c, src, count - x, out, step);
}
#endif

bool Rgb8Keyed(const Converter& c, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
               std::size_t step) {
    // The key holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Turning it once
    // into an opaque output pixel reduces the test to one 32-bit comparison per pixel.
    const std::int32_t key = c.info->transKey;
    const std::uint32_t keyBgra = Bgra((key >> 16) & 255, (key >> 8) & 255, key & 255, 255);
    for (std::size_t x = 0; x < count; ++x, src += 3, out += step) {
        const std::uint32_t p = Bgra(src[0], src[1], src[2], 255);
        Store(out, p == keyBgra ? 0 : p);
    }
    return true;
}

bool Rgb16(const Converter& c, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
           std::size_t step) {
    const bool keyed = c.info->transKey != -1;
    const std::uint8_t* t = c.info->trns;
    for (std::size_t x = 0; x < count; ++x, src += 6, out += step) {
        // Offsets 0, 2 and 4 are the high bytes of red, green and blue in both the pixel and the
        // tRNS colour; all three must match for the pixel to become clear.
        const bool clear = keyed && src[0] == t[0] && src[2] == t[2] && src[4] == t[4];
        Store(out, clear ? 0 : Bgra(src[0], src[2], src[4], 255));
    }
    return true;
}

// Stride is the bytes per source pixel and AlphaAt the offset of the alpha byte: 2 and 1 for 8-bit
// samples, 4 and 2 for 16-bit ones, where both offsets pick high bytes.
template <int Stride, int AlphaAt>
bool GreyAlpha(const Converter&, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
               std::size_t step) {
    for (std::size_t x = 0; x < count; ++x, src += Stride, out += step) {
        const std::uint32_t v = src[0];
        Store(out, Premultiplied(v, v, v, src[AlphaAt]));
    }
    return true;
}

bool Rgba8(const Converter&, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
           std::size_t step) {
    std::size_t x = 0;
#if defined(__SSE2__)
    if (step == 4) {
        // Four pixels a step in 16-bit lanes: each colour times its alpha
        // (the alpha lane times 255), divided by 255 exactly, red and blue
        // swapped.
        const __m128i zero = _mm_setzero_si128();
        auto half = [](__m128i px) {
            const __m128i q = premultiply::TwoPixels(px);
            const __m128i swapped = _mm_shufflelo_epi16(q, _MM_SHUFFLE(3, 0, 1, 2));
            return _mm_shufflehi_epi16(swapped, _MM_SHUFFLE(3, 0, 1, 2));
        };
        for (; x + 4 <= count; x += 4, src += 16, out += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            const __m128i lo = half(_mm_unpacklo_epi8(v, zero));
            const __m128i hi = half(_mm_unpackhi_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; x < count; ++x, src += 4, out += step) {
        Store(out, Premultiplied(src[0], src[1], src[2], src[3]));
    }
    return true;
}

bool Rgba16(const Converter&, const std::uint8_t* src, std::size_t count, std::uint8_t* out,
            std::size_t step) {
    for (std::size_t x = 0; x < count; ++x, src += 8, out += step) {
        Store(out, Premultiplied(src[0], src[2], src[4], src[6]));
    }
    return true;
}

bool HasSsse3() {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    // A static local, so the processor is asked once and later calls reuse the answer.
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

// Grey and palette images: the palette entry (or grey level) of each
// sample value, premultiplied by its tRNS alpha.
void BuildLookup(const Info& info, Converter& c) {
    const Header& h = info.header;
    if (h.colorType == kGrey) {
        // The default grey palette: level (255 / (2^depth - 1)) x sample.
        const int depth = h.bitDepth;
        const int top = (1 << depth) - 1;
        // Depth 1 gives a level of 255, depth 2 gives 85 (0, 85, 170, 255), depth 4 gives 17 and
        // depth 8 gives 1. The divisions are exact, so the top sample is full white.
        const int level = 255 / top;
        for (int s = 0; s < 256; ++s) {
            const std::uint32_t v = s <= top ? static_cast<std::uint32_t>(level * s) : 0;
            // For grey the key is compared with the sample value before scaling. Without
            // transparency it is -1, which matches no entry.
            c.lookup[s] = s == info.transKey ? 0 : Bgra(v, v, v, 255);
        }
        // Narrow samples are masked to the range the table covers, so grey rows can't fail the
        // index test.
        c.valid = 256;
        return;
    }
    if (info.paletteEntries == 0) {
        // No PLTE: 256 black entries, white as entry 1 at depth 1.
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t v = h.bitDepth == 1 && i == 1 ? 255 : 0;
            // Here the key serves only as a flag that transparency exists; the alpha itself is
            // looked up by index.
            const std::uint32_t a = info.transKey != -1 ? info.trns[i] : 255;
            c.lookup[i] = Premultiplied(v, v, v, a);
        }
        c.valid = 256;
        return;
    }
    // Entries from this count upward are not filled in, and the converters refuse an index that
    // reaches them.
    c.valid = info.paletteEntries;
    for (int i = 0; i < c.valid; ++i) {
        const std::uint32_t a = info.transKey != -1 ? info.trns[i] : 255;
        const std::uint8_t* rgb = &info.palette[i * 3];
        c.lookup[i] = Premultiplied(rgb[0], rgb[1], rgb[2], a);
    }
}

}  // namespace

// The choice is made once per image, so the row loops carry no tests of colour type or depth.
Error MakeConverter(const Info& info, Converter& c) {
    const Header& h = info.header;
    // This comes first because the table building divides by a value derived from the depth, and
    // the narrow converter relies on depths below 8. On refusal c is left untouched.
    if (!PairingAllowed(h)) return Error::BadPairing;
    c = Converter{};
    // Only the address is kept, so info must outlive the converter and stay unchanged while rows
    // are converted.
    c.info = &info;
    const bool wide = h.bitDepth == 16;
    switch (h.colorType) {
        case kGrey:
            if (wide) {
                c.convert = Grey16;
                break;
            }
            BuildLookup(info, c);
            c.convert = h.bitDepth == 8 ? Indexed8 : IndexedNarrow;
#if defined(__SSE2__)
            // Replaces the table converter chosen just above. With a transparent level the table
            // must stay in use, since the wide loop writes alpha 255 for every pixel.
            if (h.bitDepth == 8 && info.transKey == -1) c.convert = Grey8;
#endif
            break;
        case kPalette:
            BuildLookup(info, c);
            c.convert = h.bitDepth == 8 ? Indexed8 : IndexedNarrow;
            break;
        case kTrueColor:
            if (wide) {
                c.convert = Rgb16;
            } else if (info.transKey != -1) {
                // A key rules out the shuffle converter, which has no comparison and makes every
                // pixel opaque.
                c.convert = Rgb8Keyed;
            } else {
                c.convert = Rgb8;
#if defined(__SSE2__)
                if (HasSsse3()) c.convert = Rgb8Shuffle;
#endif
            }
            break;
        case kGreyAlpha:
            c.convert = wide ? GreyAlpha<4, 2> : GreyAlpha<2, 1>;
            break;
        case kTrueColorAlpha:
            c.convert = wide ? Rgba16 : Rgba8;
            break;
        default:
            return Error::BadHeader;
    }
    return Error::None;
}

}  // namespace png::rows
