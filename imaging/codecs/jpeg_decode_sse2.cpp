// The JPEG reader's SSE2 inverse DCT, which every 64-bit x86 processor runs.
#if defined(__x86_64__)

#define PW_IDCT_TARGET
#define PW_IDCT_NAME IdctSse2
#include "imaging/codecs/jpeg_decode_idct16.h"

#endif
