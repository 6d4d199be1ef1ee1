// Reversing PNG's row filters (PNG 9.2), from the inflated bytes into a row
// buffer. Sub, Average and Paeth depend on the pixel to the left, so they run
// pixel after pixel; for 3- and 4-byte pixels a pixel's bytes go together in
// one SSE2 register (always there on x86-64).
#include <cstring>

#include "imaging/codecs/png_decode.h"
#include "imaging/codecs/png_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace png {

namespace {

// PNG 9.4: the nearest of left (a), up (b), upper-left (c) to a + b - c,
// ties in that order.
inline std::uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pcs = a + b - 2 * c;
    const int pc = pcs < 0 ? -pcs : pcs;
    const int bc = pb <= pc ? b : c;
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : bc);
}

template <std::size_t Bpp>
void Sub(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    for (std::size_t i = 0; i < Bpp && i < n; ++i) dst[i] = src[i];
    for (std::size_t i = Bpp; i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[i] + dst[i - Bpp]);
}

void Up(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[i] + prev[i]);
}

template <std::size_t Bpp>
void Average(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev, std::size_t n) {
    for (std::size_t i = 0; i < Bpp && i < n; ++i)
        dst[i] = static_cast<std::uint8_t>(src[i] + (prev[i] >> 1));
    for (std::size_t i = Bpp; i < n; ++i)
        dst[i] = static_cast<std::uint8_t>(src[i] + ((dst[i - Bpp] + prev[i]) >> 1));
}

template <std::size_t Bpp>
void AverageFirstRow(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    for (std::size_t i = 0; i < Bpp && i < n; ++i) dst[i] = src[i];
    for (std::size_t i = Bpp; i < n; ++i)
        dst[i] = static_cast<std::uint8_t>(src[i] + (dst[i - Bpp] >> 1));
}

template <std::size_t Bpp>
void Paeth(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev, std::size_t n) {
    for (std::size_t i = 0; i < Bpp && i < n; ++i)
        dst[i] = static_cast<std::uint8_t>(src[i] + prev[i]);
    for (std::size_t i = Bpp; i < n; ++i) {
        dst[i] = static_cast<std::uint8_t>(src[i] +
                                           PaethPredictor(dst[i - Bpp], prev[i], prev[i - Bpp]));
    }
}

// One-byte pixels: the left byte and the upper-left one stay in registers,
// so that each byte waits only on the arithmetic of the one before, not on
// its store coming back (the rows may be one buffer).
void Sub1(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    std::uint8_t a = 0;
    for (std::size_t i = 0; i < n; ++i) dst[i] = a = static_cast<std::uint8_t>(src[i] + a);
}

void Average1(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev, std::size_t n) {
    unsigned a = 0;
    for (std::size_t i = 0; i < n; ++i) {
        a = static_cast<std::uint8_t>(src[i] + ((a + prev[i]) >> 1));
        dst[i] = static_cast<std::uint8_t>(a);
    }
}

// Paeth with b and c known first: with t = b - c and d = a - c, the
// predictor is a unless d lies strictly between two bounds that depend on t
// alone, and then c if d lies strictly between two more, else b. (For
// t >= 0, pa <= pb and pa <= pc fail exactly for -2t < d < t, and pc < pb
// holds for d < -t / 2; for t < 0 the same mirrored.) So each byte waits on
// the one before for only a subtraction, two range checks and the selects.
void Paeth1(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev, std::size_t n) {
    int a = 0, c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int b = prev[i];
        // Arithmetic, not branches, for the bounds as well.
        const int t = b - c;
        const int negative = t >> 31;  // all ones when t < 0
        const int m = (t ^ negative) - negative;
        const int nonzero = static_cast<int>(m != 0);
        const unsigned spanA = static_cast<unsigned>(3 * m - nonzero);
        const unsigned spanC = static_cast<unsigned>(2 * m - (m >> 1) - nonzero);
        const int fromA = 1 - 2 * m + (m & negative);
        const int fromC = 1 + ((-2 * m) & ~negative) + ((m >> 1) & negative);
        const int d = a - c;
        int notA = -static_cast<int>(static_cast<unsigned>(d - fromA) < spanA);
        const int toC = -static_cast<int>(static_cast<unsigned>(d - fromC) < spanC);
#if defined(__GNUC__)
        // Hidden from the optimiser, which would branch on it: which way a
        // byte goes is as good as random.
        asm("" : "+r"(notA));
#endif
        const int nearer = b ^ ((b ^ c) & toC);
        a = static_cast<std::uint8_t>(src[i] + (a ^ ((a ^ nearer) & notA)));
        dst[i] = static_cast<std::uint8_t>(a);
        c = b;
    }
}

#if defined(__SSE2__)

// One pixel of 3 or 4 bytes in the low lanes of a register. Loads take four
// bytes while a fourth one follows within the row (its lane is never
// stored), and the last pixel byte by byte, so nothing past the row is read
// and no load waits on a narrower store. Stores are exact: the row may be
// unfiltered in place. Lanes never mix, so the spare lane's garbage stays
// there.
template <std::size_t Bpp>
inline __m128i LoadPixel(const std::uint8_t* p, bool spareByte) {
    std::uint32_t v;
    if (Bpp == 4 || spareByte) {
        std::memcpy(&v, p, 4);
    } else {
        v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    }
    return _mm_cvtsi32_si128(static_cast<int>(v));
}
template <std::size_t Bpp>
inline void StorePixel(std::uint8_t* p, __m128i v) {
    const std::uint32_t x = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &x, Bpp);
}
inline __m128i Widen(__m128i v) {
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

template <std::size_t Bpp>
void SubSse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    __m128i left = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + Bpp <= n; i += Bpp) {
        left = _mm_add_epi8(LoadPixel<Bpp>(src + i, i + 4 <= n), left);
        StorePixel<Bpp>(dst + i, left);
    }
    for (; i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[i] + dst[i - Bpp]);
}

// The byte average rounded down: the rounded-up one less the odd bit.
template <std::size_t Bpp>
void AverageSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev,
                 std::size_t n) {
    const __m128i ones = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + Bpp <= n; i += Bpp) {
        const __m128i up = LoadPixel<Bpp>(prev + i, i + 4 <= n);
        const __m128i odd = _mm_and_si128(_mm_xor_si128(left, up), ones);
        const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(left, up), odd);
        left = _mm_add_epi8(LoadPixel<Bpp>(src + i, i + 4 <= n), avg);
        StorePixel<Bpp>(dst + i, left);
    }
    for (; i < n; ++i) {
        const int l = i >= Bpp ? dst[i - Bpp] : 0;
        dst[i] = static_cast<std::uint8_t>(src[i] + ((l + prev[i]) >> 1));
    }
}

template <std::size_t Bpp>
void PaethSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev,
               std::size_t n) {
    __m128i a = _mm_setzero_si128();  // left, 16-bit lanes
    __m128i c = _mm_setzero_si128();  // upper left
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    std::size_t i = 0;
    for (; i + Bpp <= n; i += Bpp) {
        const bool spare = i + 4 <= n;
        const __m128i b = Widen(LoadPixel<Bpp>(prev + i, spare));
        // The bounds of Paeth1, lane by lane: with t = b - c and m = |t|,
        // not a for d = a - c in (-2m, m) when t >= 0, (-m, 2m) when t < 0;
        // then c for d in (-2m, -m/2), (m/2, 2m). Empty when m = 0.
        const __m128i t = _mm_sub_epi16(b, c);
        const __m128i negative = _mm_srai_epi16(t, 15);
        const __m128i m = _mm_sub_epi16(_mm_xor_si128(t, negative), negative);
        const __m128i half = _mm_srli_epi16(m, 1);
        const __m128i twice = _mm_add_epi16(m, m);
        const __m128i minusTwice = _mm_sub_epi16(_mm_setzero_si128(), twice);
        const __m128i mIfNegative = _mm_and_si128(m, negative);
        const __m128i fromA = _mm_add_epi16(minusTwice, mIfNegative);
        const __m128i toA = _mm_add_epi16(m, mIfNegative);
        const __m128i fromC = Select(negative, half, minusTwice);
        const __m128i toC = Select(negative, twice, _mm_sub_epi16(_mm_setzero_si128(), half));
        const __m128i d = _mm_sub_epi16(a, c);
        const __m128i notA = _mm_and_si128(_mm_cmpgt_epi16(d, fromA), _mm_cmpgt_epi16(toA, d));
        const __m128i isC = _mm_and_si128(_mm_cmpgt_epi16(d, fromC), _mm_cmpgt_epi16(toC, d));
        const __m128i bc = Select(isC, c, b);
        const __m128i pred = Select(notA, bc, a);
        // The sum kept in 16-bit lanes, so the next pixel waits on one mask
        // rather than a pack and a widening.
        a = _mm_and_si128(_mm_add_epi16(Widen(LoadPixel<Bpp>(src + i, spare)), pred), lowBytes);
        StorePixel<Bpp>(dst + i, _mm_packus_epi16(a, a));
        c = b;
    }
    for (; i < n; ++i) {
        const int l = i >= Bpp ? dst[i - Bpp] : 0;
        const int ul = i >= Bpp ? prev[i - Bpp] : 0;
        dst[i] = static_cast<std::uint8_t>(src[i] + PaethPredictor(l, prev[i], ul));
    }
}

#endif  // __SSE2__

template <std::size_t Bpp>
void Unfilter(std::uint8_t type, std::uint8_t* dst, const std::uint8_t* src,
              const std::uint8_t* prev, std::size_t n) {
#if defined(__SSE2__)
    constexpr bool kVector = Bpp == 3 || Bpp == 4;
#else
    constexpr bool kVector = false;
#endif
    switch (type) {
        case 0:
            if (dst != src) std::memcpy(dst, src, n);
            break;
        case 1:
            if constexpr (kVector) {
                SubSse2<Bpp>(dst, src, n);
            } else if constexpr (Bpp == 1) {
                Sub1(dst, src, n);
            } else {
                Sub<Bpp>(dst, src, n);
            }
            break;
        case 2:
            if (prev != nullptr) {
                Up(dst, src, prev, n);
            } else if (dst != src) {
                std::memcpy(dst, src, n);
            }
            break;
        case 3:
            if (prev == nullptr) {
                AverageFirstRow<Bpp>(dst, src, n);
            } else if constexpr (kVector) {
                AverageSse2<Bpp>(dst, src, prev, n);
            } else if constexpr (Bpp == 1) {
                Average1(dst, src, prev, n);
            } else {
                Average<Bpp>(dst, src, prev, n);
            }
            break;
        default:
            // With no row above, the predictor is always the left byte.
            if (prev == nullptr) {
                Sub<Bpp>(dst, src, n);
            } else if constexpr (kVector) {
                PaethSse2<Bpp>(dst, src, prev, n);
            } else if constexpr (Bpp == 1) {
                Paeth1(dst, src, prev, n);
            } else {
                Paeth<Bpp>(dst, src, prev, n);
            }
            break;
    }
}

}  // namespace

bool UnfilterRow(std::uint8_t filterType, std::uint8_t* dst, const std::uint8_t* src,
                 const std::uint8_t* previous, std::size_t rowBytes, std::size_t bytesPerPixel) {
    if (filterType > 4) return false;
    switch (bytesPerPixel) {
        case 1:
            Unfilter<1>(filterType, dst, src, previous, rowBytes);
            break;
        case 2:
            Unfilter<2>(filterType, dst, src, previous, rowBytes);
            break;
        case 3:
            Unfilter<3>(filterType, dst, src, previous, rowBytes);
            break;
        case 4:
            Unfilter<4>(filterType, dst, src, previous, rowBytes);
            break;
        case 6:
            Unfilter<6>(filterType, dst, src, previous, rowBytes);
            break;
        default:
            Unfilter<8>(filterType, dst, src, previous, rowBytes);
            break;
    }
    return true;
}

}  // namespace png
