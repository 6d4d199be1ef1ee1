// Straight colours premultiplied two pixels at a time, for the readers of
// formats that store straight alpha (PNG, WebP). A pixel is four 16-bit
// lanes with its alpha in the last; each colour is multiplied by the alpha
// and divided by 255 exactly, and the alpha lane, multiplied by 255, stays.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

namespace premultiply {

inline __m128i TwoPixels(__m128i px) {
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i a = _mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i factor =
        _mm_or_si128(_mm_andnot_si128(alphaLane, a), _mm_and_si128(alphaLane, _mm_set1_epi16(255)));
    const __m128i m = _mm_mullo_epi16(px, factor);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m, _mm_set1_epi16(1)), _mm_srli_epi16(m, 8)),
                          8);
}

}  // namespace premultiply
#endif
