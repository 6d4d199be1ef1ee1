// Scaling kernels. The bilinear one keeps the exact double-precision sums of
// its definition; it gains its speed elsewhere: the source column, its
// fraction and its right-hand step are worked out once per call, a weight
// that is exactly 0 leaves its neighbour out (adding 0.0 changes no sum, so
// the bytes are the same), and with AVX2 the four channels of a pixel are
// summed in one register.
#include "imaging/pixels/resize.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/pixels/cpu_features.h"

namespace resize {

namespace {

// Where output column x samples: byte offset of the source pixel in its row,
// the step to its right-hand neighbour (0 at the rectangle's last column,
// whose fraction then counts as 0), the fraction and its complement.
struct Tap {
    std::size_t offset;
    std::size_t right;
    double fx;
    double fx1;  // 1 - fx
};

inline void Bilinear(const std::uint8_t* p, const std::uint8_t* right, const std::uint8_t* up,
                     const std::uint8_t* diag, double w0, double w1, double w2, double w3,
                     std::uint8_t* out) {
    for (int c = 0; c < 4; ++c) {
        const double v = p[c] * w0 + right[c] * w1 + up[c] * w2 + diag[c] * w3;
        out[c] = static_cast<std::uint8_t>(v);
    }
}

void BilinearRow(const std::uint8_t* row, const std::uint8_t* upRow, double fy, const Tap* taps,
                 std::int32_t width, std::uint8_t* out) {
    const double fy1 = 1 - fy;
    for (std::int32_t x = 0; x < width; ++x, out += 4) {
        const Tap& t = taps[x];
        const std::uint8_t* p = row + t.offset;
        const std::uint8_t* up = upRow + t.offset;
        Bilinear(p, p + t.right, up, up + t.right, t.fx1 * fy1, t.fx * fy1, t.fx1 * fy, t.fx * fy,
                 out);
    }
}

__attribute__((target("avx2"))) inline __m256d Channels(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

__attribute__((target("avx2"))) inline void StoreTruncated(__m256d sum, std::uint8_t* out) {
    const __m128i q = _mm256_cvttpd_epi32(sum);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
    const std::int32_t v = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &v, 4);
}

// The same sums as BilinearRow, in the same order. On a row whose fraction
// is 0 the upper neighbours have weight 0, in a column whose fraction is 0
// the right-hand ones; a pixel with both is the source pixel itself.
__attribute__((target("avx2"))) void BilinearRowAvx2(const std::uint8_t* row,
                                                     const std::uint8_t* upRow, double fy,
                                                     const Tap* taps, std::int32_t width,
                                                     std::uint8_t* out) {
    if (fy == 0) {
        for (std::int32_t x = 0; x < width; ++x, out += 4) {
            const Tap& t = taps[x];
            const std::uint8_t* p = row + t.offset;
            if (t.fx == 0) {
                std::memcpy(out, p, 4);
                continue;
            }
            const __m256d sum =
                _mm256_add_pd(_mm256_mul_pd(Channels(p), _mm256_set1_pd(t.fx1)),
                              _mm256_mul_pd(Channels(p + t.right), _mm256_set1_pd(t.fx)));
            StoreTruncated(sum, out);
        }
        return;
    }
    const double fy1 = 1 - fy;
    const __m256d wy1 = _mm256_set1_pd(fy1), wy = _mm256_set1_pd(fy);
    for (std::int32_t x = 0; x < width; ++x, out += 4) {
        const Tap& t = taps[x];
        const std::uint8_t* p = row + t.offset;
        const std::uint8_t* up = upRow + t.offset;
        if (t.fx == 0) {
            StoreTruncated(
                _mm256_add_pd(_mm256_mul_pd(Channels(p), wy1), _mm256_mul_pd(Channels(up), wy)),
                out);
            continue;
        }
        __m256d sum = _mm256_mul_pd(Channels(p), _mm256_set1_pd(t.fx1 * fy1));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(Channels(p + t.right), _mm256_set1_pd(t.fx * fy1)));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(Channels(up), _mm256_set1_pd(t.fx1 * fy)));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(Channels(up + t.right), _mm256_set1_pd(t.fx * fy)));
        StoreTruncated(sum, out);
    }
}

}  // namespace

bool ScaleRows(render::ConstPixels src, render::Rect r, std::int32_t destWidth,
               std::int32_t destHeight, std::int32_t skipX, bool bilinear, std::uint8_t* out,
               std::int32_t outWidth, std::int32_t outHeight) {
    const std::int32_t dw = destWidth < 0 ? -destWidth : destWidth;
    const std::int32_t dh = destHeight < 0 ? -destHeight : destHeight;
    if (dw < 1 || dh < 1 || r.width < 1 || r.height < 1 || outWidth < 1 || outHeight < 1)
        return false;
    const double xRatio = static_cast<double>(r.width) / dw;
    const double yRatio = static_cast<double>(r.height) / dh;

    // Source columns once per call, not per pixel.
    std::vector<Tap> taps;
    try {
        taps.resize(static_cast<std::size_t>(outWidth));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::int32_t x = 0; x < outWidth; ++x) {
        const double u = (static_cast<double>(x) + skipX) * xRatio;
        const std::int32_t col = std::min(static_cast<std::int32_t>(u), r.width - 1);
        const bool hasRight = col + 1 < r.width;
        const double fx = hasRight ? u - static_cast<std::int32_t>(u) : 0;
        taps[x] = {static_cast<std::size_t>(r.x + col) * 4, hasRight ? 4u : 0u, fx, 1 - fx};
    }

    const bool avx2 = bilinear && cpu::Best() >= cpu::Level::Avx2;
    const std::size_t rowBytes = static_cast<std::size_t>(outWidth) * 4;
    for (std::int32_t y = 0; y < outHeight; ++y) {
        const double v = y * yRatio;
        const std::int32_t rowUp = std::min(static_cast<std::int32_t>(v), r.height - 1);
        const std::int32_t yTop = r.y + r.height - 1 - rowUp;
        const std::uint8_t* srcRow = src.At(0, yTop);
        std::uint8_t* d = out + static_cast<std::size_t>(y) * rowBytes;
        if (!bilinear) {
            for (std::int32_t x = 0; x < outWidth; ++x)
                std::memcpy(d + static_cast<std::size_t>(x) * 4, srcRow + taps[x].offset, 4);
            continue;
        }
        const bool hasUp = rowUp + 1 < r.height;
        const double fy = hasUp ? v - rowUp : 0;
        const std::uint8_t* upRow = hasUp ? src.At(0, yTop - 1) : srcRow;
        if (avx2) {
            BilinearRowAvx2(srcRow, upRow, fy, taps.data(), outWidth, d);
        } else {
            BilinearRow(srcRow, upRow, fy, taps.data(), outWidth, d);
        }
    }
    return true;
}

void FitSize(std::int32_t width, std::int32_t height, std::int32_t destWidth,
             std::int32_t destHeight, std::int32_t mode, std::int32_t& newWidth,
             std::int32_t& newHeight) {
    if (width < 1 || height < 1) return;
    if (mode == 2) {
        newWidth = destWidth;
        newHeight = destHeight;
        return;
    }
    if (mode != 0 && mode != 1) {
        newWidth = width;
        newHeight = height;
        return;
    }
    const double xRatio = static_cast<double>(destWidth) / width;
    const double yRatio = static_cast<double>(destHeight) / height;
    float ratio = static_cast<float>(std::min(xRatio, yRatio));
    if (mode == 1 && xRatio > 1 && yRatio > 1) ratio = 1;
    newWidth = static_cast<std::int32_t>(std::floor(static_cast<double>(ratio) * width));
    newHeight = static_cast<std::int32_t>(std::floor(static_cast<double>(ratio) * height));
}

}  // namespace resize
