// The JPEG reader's SSE2 inverse DCT, which every 64-bit x86 processor runs.
#if defined(__x86_64__)

#define PW_IDCT_TARGET
#define PW_V __m128i
#define PW_OP(name) _mm_##name
#define PW_IDCT_WIDTH 128
#define PW_IDCT_NS sse2
#include "imaging/codecs/jpeg_decode_idct16.h"

namespace jpeg::detail {

void IdctSse2(std::int16_t* coef, const std::uint16_t* q, std::uint8_t* out, std::size_t stride) {
    sse2::One(coef, q, out, stride);
}

void IdctPairSse2(std::int16_t* ca, const std::uint16_t* qa, std::uint8_t* oa, std::size_t sa,
                  std::int16_t* cb, const std::uint16_t* qb, std::uint8_t* ob, std::size_t sb) {
    sse2::One(ca, qa, oa, sa);
    sse2::One(cb, qb, ob, sb);
}

}  // namespace jpeg::detail

#endif
