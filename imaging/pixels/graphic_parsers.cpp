// The pure GraphicParsers helpers.
#include "imaging/pixels/graphic_parsers.h"

#include <algorithm>
#include <cstring>

namespace GraphicParsers {

std::int32_t AlignedScanWidth(std::uint8_t bitCount, std::int32_t width) {
    // Adding 31 and clearing the low five bits rounds the row up to whole 32-bit units: 5 pixels
    // of 24 bits give 120 + 31 = 151, cut to 128 bits, so 16 bytes. The 64-bit sum keeps a large
    // width from overflowing before the division.
    const std::int64_t bits = static_cast<std::int64_t>(width) * bitCount + 31;
    return static_cast<std::int32_t>((bits & ~std::int64_t{31}) / 8);
}

std::uint32_t ReverseByteOrder(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

bool IsArrayAllocated(const std::vector<std::uint8_t>& array) {
    return !array.empty();
}
bool IsArrayAllocated(const ByteArray& array) {
    return !array.bytes.empty();
}

ArraySize ArrayByteSize(const ByteArray& array) {
    // An empty vector's data() need not be null, so null is returned explicitly. The dimension
    // count depends on rowLength alone and can still be 2 here.
    if (array.bytes.empty()) return {0, array.Dimensions(), nullptr};
    return {array.bytes.size(), array.Dimensions(), array.bytes.data()};
}

namespace {

// A scan only moves forward through these states. Colour under zero alpha raises the suspicion,
// and a later pixel with non-zero alpha confirms it.
enum class Straightness { Premultiplied, StraightSuspected, Straight };

// One multiplication by alpha: colour x alpha \ 255.
inline std::uint8_t Premultiply(std::uint8_t c, std::uint8_t a) {
    // The division truncates, and the result never exceeds the alpha: 200 at alpha 128 gives 25600
    // / 255 = 100.
    return static_cast<std::uint8_t>(c * a / 255);
}

}  // namespace

void ValidateAlphaChannel(const PixelRows& view, bool fixUp, std::int32_t& alphaKind,
                          std::int32_t& hint) {
    const std::size_t width = view.rowBytes / 4;
    if (hint == -1) {
        alphaKind = 0;
    } else {
        std::size_t transparent = 0, opaque = 0, scanned = 0;
        bool partial = false;
        Straightness state = Straightness::Premultiplied;
        for (std::size_t r = 0; r < view.rows && state != Straightness::Straight; ++r) {
            const std::uint8_t* px = view.Row(r);
            for (std::size_t x = 0; x < width; ++x, px += 4) {
                ++scanned;
                const std::uint8_t a = px[3];
                if (a == 0) {
                    ++transparent;
                    // Premultiplied colour under zero alpha must be zero. This is only a
                    // suspicion, because a picture whose alpha bytes are all unused looks the
                    // same.
                    if (state == Straightness::Premultiplied && (px[0] | px[1] | px[2]) != 0) {
                        state = Straightness::StraightSuspected;
                    }
                } else if (state == Straightness::StraightSuspected) {
                    // A non-zero alpha shows that the channel is in use, so the coloured
                    // transparent pixel seen earlier means straight colours.
                    state = Straightness::Straight;
                    break;
                } else if (a == 255) {
                    ++opaque;
                } else if (px[0] <= a && px[1] <= a && px[2] <= a) {
                    partial = true;
                } else {
                    // A colour above its alpha, such as 200 at alpha 128, cannot be premultiplied.
                    // One such pixel settles the question and ends the scan.
                    state = Straightness::Straight;
                    break;
                }
            }
        }
        const std::size_t total = view.rows * width;
        // Alpha that is 0 everywhere or 255 everywhere tells nothing, so it counts as no alpha. A
        // view without pixels also lands here, with all the counts at 0.
        if (state != Straightness::Straight && scanned == total &&
            (transparent == total || opaque == total)) {
            alphaKind = 0;
        } else {
            // After an early stop, `partial` covers only the pixels read so far. The conversion
            // below works the kind out again.
            alphaKind = partial ? 2 : 1;
            hint = state == Straightness::Premultiplied ? kHintPremultiplied : kHintStraightAlpha;
        }
    }

    if (alphaKind == 0) {
        // This also replaces the -1 a caller may have passed in.
        hint = kHintNoAlpha;
        if (fixUp) {
            for (std::size_t r = 0; r < view.rows; ++r) {
                std::uint8_t* px = view.Row(r);
                for (std::size_t x = 0; x < width; ++x) px[4 * x + 3] = 255;
            }
        }
    } else if (hint == kHintStraightAlpha && fixUp) {
        // The kind starts at 1 and rises to 2 at the first pixel whose alpha lies between 0 and
        // 255.
        alphaKind = 1;
        for (std::size_t r = 0; r < view.rows; ++r) {
            std::uint8_t* px = view.Row(r);
            for (std::size_t x = 0; x < width; ++x, px += 4) {
                const std::uint8_t a = px[3];
                if (a == 0) {
                    std::memset(px, 0, 4);
                } else if (a != 255) {
                    px[0] = Premultiply(px[0], a);
                    px[1] = Premultiply(px[1], a);
                    px[2] = Premultiply(px[2], a);
                    alphaKind = 2;
                }
            }
        }
    }
}

void BlendOverColor(const PixelRows& view, std::int32_t fillColor, ByteArray& out, bool as24bpp) {
    const std::size_t width = view.rowBytes / 4;
    const std::size_t rowLength =
        as24bpp ? static_cast<std::size_t>(AlignedScanWidth(24, static_cast<std::int32_t>(width)))
                : view.rowBytes;
    out.rowLength = rowLength;
    // Zeroing the whole array also sets the padding bytes of 24-bit rows. The view must not borrow
    // from `out`, whose old contents are lost here.
    out.bytes.assign(rowLength * view.rows, 0);
    if (view.Empty()) return;
    const std::uint32_t fill[3] = {
        static_cast<std::uint32_t>(fillColor >> 16) & 0xFF,
        static_cast<std::uint32_t>(fillColor >> 8) & 0xFF,
        static_cast<std::uint32_t>(fillColor) & 0xFF};  // blue, green, red
    const std::size_t step = as24bpp ? 3 : 4;
    for (std::size_t r = 0; r < view.rows; ++r) {
        const std::uint8_t* src = view.Row(r);
        std::uint8_t* dst = out.Row(r);
        for (std::size_t x = 0; x < width; ++x, src += 4, dst += step) {
            const std::uint32_t a = src[3];
            for (int c = 0; c < 3; ++c) {
                if (a == 255) {
                    dst[c] = src[c];
                } else if (a == 0) {
                    dst[c] = static_cast<std::uint8_t>(fill[c]);
                } else {
                    // The source is already premultiplied, so only the fill is weighted. With
                    // alpha 128, fill 255 and source 100 the result is 127 + 100 = 227; the sum
                    // stays within 255 while the colour does not exceed its alpha.
                    dst[c] = static_cast<std::uint8_t>((255 - a) * fill[c] / 255 + src[c]);
                }
            }
            if (!as24bpp) dst[3] = 255;
        }
    }
}

// Weights are listed red, green, blue, while pixels are stored blue first. Every set except the
// one for -1 adds up to 1, which keeps a gray value within the pixel's alpha.
GrayWeights GrayScaleWeights(std::int32_t formula) {
    switch (formula) {
        case 1:
            return {0.213f, 0.715f, 0.072f};
        case 2:
            return {0.333f, 0.334f, 0.333f};
        case 3:
            return {0.8f, 0.1f, 0.1f};
        case 4:
            return {0.1f, 0.8f, 0.1f};
        case 5:
            return {0.1f, 0.1f, 0.8f};
        case 6:
            return {0.45f, 0.45f, 0.1f};
        case 7:
            return {0.1f, 0.45f, 0.45f};
        case -1:
            return {1.0f, 1.0f, 1.0f};
        default:
            return {0.299f, 0.587f, 0.114f};
    }
}

}  // namespace GraphicParsers
