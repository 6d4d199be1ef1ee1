// The engine's own drawing routines. All arithmetic is premultiplied: as long
// as no colour byte exceeds its alpha, no intermediate byte exceeds 255.
#include "imaging/pixels/render_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "imaging/pixels/color_effects.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/pixels/resize.h"

namespace render {

namespace {

// Rounds to the nearest integer, halves to even (the default FPU mode).
inline long RoundEven(double v) {
    return std::lrint(v);
}

// Turns a row counted from the top into its place in bottom-first memory: in a buffer 10 rows
// high, row 0 is the tenth row stored.
inline std::uint8_t* RowOf(Buffer& b, std::int32_t yFromTop) {
    return b.bytes.data() + static_cast<std::size_t>(b.height - 1 - yFromTop) * b.width * 4;
}

// One output pixel of the bilinear scaler from the four source pixels.
inline void Bilinear(const std::uint8_t* p, const std::uint8_t* right, const std::uint8_t* up,
                     const std::uint8_t* diag, double fx, double fy, std::uint8_t* out) {
    // The four weights add up to 1: fx 0.25 and fy 0.5 give 0.375, 0.125, 0.375 and 0.125. Colour
    // and alpha are mixed alike, which suits premultiplied pixels, since transparent neighbours
    // add no colour.
    const double w0 = (1 - fx) * (1 - fy), w1 = fx * (1 - fy), w2 = (1 - fx) * fy, w3 = fx * fy;
    for (int c = 0; c < 4; ++c) {
        const double v = p[c] * w0 + right[c] * w1 + up[c] * w2 + diag[c] * w3;
        out[c] = static_cast<std::uint8_t>(v);
    }
}

// Samples rectangle `r` at a position in pixels from its left edge (u) and
// from its bottom row upward (v), both inside the rectangle.
inline void Sample(ConstPixels src, Rect r, double u, double v, bool bilinear, std::uint8_t* out) {
    // Truncation equals rounding down only because u and v are not negative; RotateRegion checks
    // this before it calls.
    const auto col = static_cast<std::int32_t>(u);
    const auto rowUp = static_cast<std::int32_t>(v);
    const std::int32_t yTop = r.y + r.height - 1 - rowUp;
    const std::uint8_t* p = src.At(r.x + col, yTop);
    if (!bilinear) {
        std::memcpy(out, p, 4);
        return;
    }
    // At the last column or the top row the missing neighbours' weight goes
    // to the pixels kept.
    const bool hasRight = col + 1 < r.width;
    const bool hasUp = rowUp + 1 < r.height;
    const double fx = hasRight ? u - col : 0;
    const double fy = hasUp ? v - rowUp : 0;
    // A missing neighbour is replaced by a pixel already inside the rectangle, so nothing beyond
    // its edges is read even when the picture continues there.
    const std::uint8_t* right = hasRight ? p + 4 : p;
    const std::uint8_t* up = hasUp ? src.At(r.x + col, yTop - 1) : p;
    const std::uint8_t* diag = hasRight ? up + 4 : up;
    Bilinear(p, right, up, diag, fx, fy, out);
}

}  // namespace

void AdjustLightness(float percent, ConstPixels src, Rect r, std::uint8_t* out) {
    // Nothing is written at 0 percent, so `out` must already hold the pixels if the caller needs
    // them. The callers here work in place.
    if (percent == 0) return;
    for (std::int32_t y = 0; y < r.height; ++y) {
        // `out` is packed to r.width and stored bottom row first. When r covers the whole source,
        // each row therefore falls on its own source row.
        std::uint8_t* d = out + static_cast<std::size_t>(r.height - 1 - y) * r.width * 4;
        color_effects::Lighten(src.At(r.x, r.y + y), d, static_cast<std::size_t>(r.width), percent);
    }
}

bool MirrorRegion(ConstPixels src, Rect r, std::int32_t destWidth, std::int32_t destHeight,
                  Buffer& out, float& lightAdjustment) {
    if (destWidth >= 0 && destHeight >= 0) return false;
    // Allocate also refuses a rectangle without width or height, so an empty region returns false.
    // `src` must not point into `out`, which is refilled here.
    if (!out.Allocate(r.width, r.height)) return false;
    const bool flipX = destWidth < 0;
    const bool flipY = destHeight < 0;
    const std::size_t rowBytes = static_cast<std::size_t>(r.width) * 4;
    for (std::int32_t y = 0; y < r.height; ++y) {
        // With a vertical flip of 10 rows, output row 0 reads source row 9 of the rectangle.
        const std::uint8_t* s = src.At(r.x, r.y + (flipY ? r.height - 1 - y : y));
        std::uint8_t* d = RowOf(out, y);
        if (!flipX) {
            std::memcpy(d, s, rowBytes);
            continue;
        }
        for (std::int32_t x = 0; x < r.width; ++x) {
            std::memcpy(d + x * 4, s + static_cast<std::size_t>(r.width - 1 - x) * 4, 4);
        }
    }
    if (lightAdjustment != 0) {
        AdjustLightness(lightAdjustment, out.View(), {0, 0, r.width, r.height}, out.bytes.data());
        // Clearing the caller's value records that the light adjustment is done, so a later step
        // given the same variable does not apply it twice.
        lightAdjustment = 0;
    }
    return true;
}

bool ScaleRegion(ConstPixels src, Rect r, std::int32_t destX, std::int32_t destY,
                 std::int32_t destWidth, std::int32_t destHeight, bool bilinear, Buffer& out,
                 std::int32_t& outX, std::int32_t& outY, float& lightAdjustment) {
    // Only the magnitude is used: a negative size does not flip anything here. That is
    // MirrorRegion's work.
    const std::int32_t dw = destWidth < 0 ? -destWidth : destWidth;
    const std::int32_t dh = destHeight < 0 ? -destHeight : destHeight;
    if (dw < 1 || dh < 1 || r.width < 1 || r.height < 1) return false;
    // Only the part inside the target's left and top edges is produced.
    const std::int32_t skipX = destX < 0 ? std::min(-destX, dw) : 0;
    // The skip is capped at the full size, so a picture wholly outside leaves no size and is
    // refused below. With destY -30 and a height of 100, 70 rows remain and land at 0.
    const std::int32_t skipY = destY < 0 ? std::min(-destY, dh) : 0;
    const std::int32_t w = dw - skipX;
    const std::int32_t h = dh - skipY;
    if (w < 1 || h < 1 || !out.Allocate(w, h)) return false;
    outX = destX + skipX;
    outY = destY + skipY;
    // The rows dropped above the target are the top ones, so bottom rows stay.
    if (!resize::ScaleRows(src, r, dw, dh, skipX, bilinear, out.bytes.data(), w, h)) return false;
    if (lightAdjustment != 0) {
        AdjustLightness(lightAdjustment, out.View(), {0, 0, w, h}, out.bytes.data());
        lightAdjustment = 0;
    }
    return true;
}

bool Clip(std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
          const std::int32_t* hostWidth, const std::int32_t* hostHeight, Placement& p) {
    p = {0, 0, destX, destY, width, height};
    if (p.destX < 0) {
        // What is cut from the destination is skipped in the source, one pixel for one: destX -20
        // with width 100 becomes srcX 20, width 80 and destX 0.
        p.srcX = -p.destX;
        p.width += p.destX;
        p.destX = 0;
    }
    if (p.destY < 0) {
        p.srcY = -p.destY;
        p.height += p.destY;
        p.destY = 0;
    }
    // A null limit means no clipping on that side. A start beyond the host's edge makes the size
    // zero or negative, which the return value reports; `p` is changed even then.
    if (hostWidth != nullptr) p.width = std::min(p.width, *hostWidth - p.destX);
    if (hostHeight != nullptr) p.height = std::min(p.height, *hostHeight - p.destY);
    return p.width >= 1 && p.height >= 1;
}

void BlendOntoTarget(ConstPixels src, const Placement& p, const Target& target,
                     std::int32_t originX, std::int32_t originY, std::uint8_t constantAlpha,
                     std::int32_t grayScale) {
    const std::uint32_t cA = constantAlpha;
    const int ch = target.channels;
    const bool gray = grayScale != -1;
    const GrayWeights w = GraphicParsers::GrayScaleWeights(grayScale);
    for (std::int32_t y = 0; y < p.height; ++y) {
        const std::uint8_t* s = src.At(p.srcX, p.srcY + y);
        // Destination coordinates become target rows by taking off the origin, and the next step
        // turns them into bottom-first memory. No bounds are checked here, so the placement must
        // already be clipped to the target.
        const std::int32_t ty = p.destY - originY + y;
        std::uint8_t* d = target.bits +
                          static_cast<std::size_t>(target.height - 1 - ty) * target.stride +
                          static_cast<std::size_t>(p.destX - originX) * ch;
        for (std::int32_t x = 0; x < p.width; ++x, s += 4, d += ch) {
            const std::uint32_t a = s[3];
            if (a == 0) continue;
            if (!gray) {
                if (cA == 255) {
                    if (a == 255) {
                        // Copies only as many bytes as the target has channels, so a 24-bit target
                        // gets the colours without the alpha.
                        std::memcpy(d, s, static_cast<std::size_t>(ch));
                    } else {
                        const std::uint32_t k = 255 - a;
                        for (int c = 0; c < ch; ++c)
                            d[c] = static_cast<std::uint8_t>(k * d[c] / 255 + s[c]);
                    }
                } else {
                    // The source's effective alpha is cA x a / 255, and k is what remains for the
                    // target: cA 128 over an opaque pixel leaves 127.
                    const std::uint32_t k = 255 - cA * a / 255;
                    for (int c = 0; c < ch; ++c) {
                        // Both products are added before the single division. The remainder lost
                        // when k was computed stays below 255, so the result cannot pass 255 while
                        // colours do not exceed their alpha.
                        d[c] = static_cast<std::uint8_t>((k * d[c] + cA * s[c]) / 255);
                    }
                }
                continue;
            }
            // The colours are premultiplied, so their weighted sum is a premultiplied gray and
            // needs no further multiplication by alpha. With the default weights, blue 100, green
            // 200 and red 50 give 143.75, rounded to 144.
            const double l = double{w.blue} * s[0] + double{w.green} * s[1] + double{w.red} * s[2];
            const auto g = static_cast<std::uint32_t>(RoundEven(l) & 255);
            if (cA == 255) {
                if (a == 255) {
                    d[0] = d[1] = d[2] = static_cast<std::uint8_t>(g);
                    if (ch == 4) d[3] = 255;
                } else {
                    const std::uint32_t k = 255 - a;
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<std::uint8_t>(k * d[c] / 255 + g);
                    // Alpha is blended apart from the colours because the gray value stands in for
                    // them only; a 3-channel target has no such byte.
                    if (ch == 4) d[3] = static_cast<std::uint8_t>(k * d[3] / 255 + a);
                }
            } else {
                const std::uint32_t k = 255 - cA * a / 255;
                const std::uint32_t gc = cA * g;
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((k * d[c] + gc) / 255);
                if (ch == 4) d[3] = static_cast<std::uint8_t>((k * d[3] + cA * a) / 255);
            }
        }
    }
}

bool RotateRegion(ConstPixels src, Rect r, std::int32_t destWidth, std::int32_t destHeight,
                  float angle, bool bilinear, Buffer& canvas, std::int32_t& cornerX,
                  std::int32_t& cornerY) {
    // Converting to double before negating avoids overflow for the smallest 32-bit integer.
    const double dw = destWidth < 0 ? -double(destWidth) : destWidth;
    const double dh = destHeight < 0 ? -double(destHeight) : destHeight;
    if (r.width < 1 || r.height < 1 || dw < 1 || dh < 1) return false;
    const double xScale = dw / r.width;
    const double yScale = dh / r.height;
    const double pi = 4 * std::atan(1.0);
    // The angle is rounded to whole degrees and reduced to less than one turn: 450 becomes 90. The
    // loop maps canvas points back to the source with y upward, and the minus sign makes positive
    // angles turn clockwise.
    const double theta = -static_cast<double>(RoundEven(angle) % 360) * pi / 180;
    // A square with the diagonal as its side holds the picture at any angle, to within the
    // rounding: 300 x 400 needs 500.
    const auto side = static_cast<std::int32_t>(RoundEven(std::sqrt(dw * dw + dh * dh)));
    if (!canvas.Allocate(side, side)) return false;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    const double half = side / 2.0;
    for (std::int32_t j = 0; j < side; ++j) {  // rows counted upward
        // Adding 0.5 measures from the pixel's centre, so the turn is about the middle of the
        // canvas.
        const double dy = j + 0.5 - half;
        std::uint8_t* out = canvas.bytes.data() + static_cast<std::size_t>(j) * side * 4;
        for (std::int32_t i = 0; i < side; ++i, out += 4) {
            const double dx = i + 0.5 - half;
            // Each canvas pixel looks up its source position, so the turned picture gets no holes.
            // Dividing by the scale goes from destination size back to source pixels.
            const double u = r.width / 2.0 + (dx * cosT + dy * sinT) / xScale;
            const double v = r.height / 2.0 + (dy * cosT - dx * sinT) / yScale;
            // Positions outside the rectangle keep the transparent zeros from Allocate. The test
            // also guarantees the range that Sample needs.
            if (u < 0 || v < 0 || u >= r.width || v >= r.height) continue;
            Sample(src, r, u, v, bilinear, out);
        }
    }
    // The canvas shares its centre with the destination, so its corner usually lies outside: 300 x
    // 400 with side 500 gives -100 and -50.
    cornerX = static_cast<std::int32_t>(RoundEven((dw - side) / 2));
    cornerY = static_cast<std::int32_t>(RoundEven((dh - side) / 2));
    return true;
}

}  // namespace render
