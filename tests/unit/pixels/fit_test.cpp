// The fit against a reference worked out here the slow way (every slot
// pixel a direct 2-D sum of the Lanczos-3 kernel over the picture, in
// doubles, reading the picture with its edges continued), against exact
// geometry where the scale is 1, and for its limits. Each fit runs on the
// SSE2 loops every x86-64 processor has and on the processor's widest,
// which must agree byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "imaging/pixels/cpu_features.h"
#include "imaging/pixels/fit.h"

namespace {

// A picture in the engine's layout (BGRA premultiplied, bottom row first),
// addressed from the top.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> bytes;

    Picture() = default;
    Picture(std::uint32_t w, std::uint32_t h)
        : width(w), height(h), bytes(std::size_t{w} * h * 4) {}
    std::uint8_t* At(std::uint32_t x, std::uint32_t yFromTop) {
        return bytes.data() + ((std::size_t{height} - 1 - yFromTop) * width + x) * 4;
    }
    const std::uint8_t* At(std::uint32_t x, std::uint32_t yFromTop) const {
        return bytes.data() + ((std::size_t{height} - 1 - yFromTop) * width + x) * 4;
    }
    fit::ConstPixels View() const { return {bytes.data(), bytes.size(), width, height}; }
    fit::Pixels Out() { return {bytes.data(), bytes.size(), width, height}; }
};

// Noise, hard edges (blocks and a diagonal) and gradients: the kind of
// detail a misplaced or wrongly weighted filter shows at once. With
// `seeThrough`, alpha varies too (fully clear patches included) and the
// colours are premultiplied.
Picture Detailed(std::uint32_t w, std::uint32_t h, bool seeThrough, unsigned seed = 7) {
    Picture p(w, h);
    std::mt19937 rng(seed);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool block = (x / 7 + y / 5) % 2 == 0;
            const bool diagonal = x * h > y * w;
            int alpha = 255;
            if (seeThrough) {
                alpha = (x / 11 + y / 3) % 5 == 0 ? 0 : static_cast<int>(40 + (x * 215) / w);
                alpha = std::clamp(alpha + static_cast<int>(rng() % 31) - 15, 0, 255);
            }
            std::uint8_t* px = p.At(x, y);
            for (int c = 0; c < 3; ++c) {
                const int gradient = c == 0   ? static_cast<int>(x * 255 / w)
                                     : c == 1 ? static_cast<int>(y * 255 / h)
                                              : static_cast<int>((x + y) * 127 / (w + h));
                int v = gradient / 2 + (block ? 60 : 0) + (diagonal ? 50 : 0) +
                        static_cast<int>(rng() % 81) - 40;
                v = std::clamp(v, 0, 255);
                px[c] = static_cast<std::uint8_t>(v * alpha / 255);
            }
            px[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return p;
}

Picture Flat(std::uint32_t w, std::uint32_t h, const std::uint8_t (&bgra)[4]) {
    Picture p(w, h);
    for (std::size_t i = 0; i < p.bytes.size(); i += 4) std::memcpy(&p.bytes[i], bgra, 4);
    return p;
}

// The fit on one level of the processor's loops.
Picture FitOn(cpu::Level level, const Picture& picture, fit::Size slot, fit::Size region,
              const fit::Placement* placement = nullptr) {
    cpu::LimitTo(level);
    Picture out(slot.width, slot.height);
    const fit::Error e = placement ? fit::FitToSlot(picture.View(), region, out.Out(), *placement)
                                   : fit::FitToSlot(picture.View(), region, out.Out());
    cpu::LimitTo(cpu::Level::Avx512);
    EXPECT_EQ(e, fit::Error::None) << fit::ErrorName(e);
    return out;
}

// The fit on the SSE2 loops, after checking that the widest loops the
// processor has give the same bytes.
Picture Fit(const Picture& picture, fit::Size slot, fit::Size region,
            const fit::Placement* placement = nullptr) {
    Picture baseline = FitOn(cpu::Level::Sse2, picture, slot, region, placement);
    const Picture best = FitOn(cpu::Level::Avx512, picture, slot, region, placement);
    EXPECT_TRUE(baseline.bytes == best.bytes) << "the SSE2 and the wider loops differ";
    return baseline;
}

// ---- the reference ----

double Sinc(double x) {
    return x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

double Lanczos3(double t) {
    return std::fabs(t) < 3 ? Sinc(t) * Sinc(t / 3) : 0;
}

// Where the scaled picture lies along one axis, in slot pixels, and the slot
// pixels on it: first .. last.
struct Placement {
    double scale, lead;
    int first, last;
};

Placement PlaceAt(double side, double slot, double scale, double lead) {
    const double end = lead + side * scale;
    // Slot pixel x lies on the picture when its span (x, x + 1) overlaps
    // (lead, end); the margin keeps rounding from inventing a sliver.
    int first = 0, last = static_cast<int>(slot) - 1;
    while (first + 1 <= lead + 1e-9) ++first;
    while (last >= end - 1e-9) --last;
    return {scale, lead, first, last};
}

Placement Place(double side, double slot, double region, double scale) {
    return PlaceAt(side, slot, scale, (region - side * scale) / 2);
}

// Every slot pixel's four values before rounding: the pixel on the picture
// nearest to it (itself when on it) as the Lanczos-3 sum, stretched by 1 / s
// when shrinking, over the picture with its edges continued.
std::vector<double> Reference(const Picture& p, fit::Size slot, const Placement& px,
                              const Placement& py) {
    const double sx = px.scale, sy = py.scale;
    const double stretchX = std::max(1.0, 1 / sx), stretchY = std::max(1.0, 1 / sy);
    const double reachX = 3 * stretchX + 1, reachY = 3 * stretchY + 1;
    std::vector<double> out(std::size_t{slot.width} * slot.height * 4), kx;
    for (std::uint32_t y = 0; y < slot.height; ++y) {
        const int yy = std::clamp(static_cast<int>(y), py.first, py.last);
        const double v = (yy + 0.5 - py.lead) / sy;
        for (std::uint32_t x = 0; x < slot.width; ++x) {
            const int xx = std::clamp(static_cast<int>(x), px.first, px.last);
            // Pixels off the picture take the nearest one's sum, below.
            if (xx != static_cast<int>(x) || yy != static_cast<int>(y)) continue;
            const double u = (xx + 0.5 - px.lead) / sx;
            // The kernel's column factors, once per slot pixel.
            const int left = static_cast<int>(std::floor(u - reachX));
            const int right = static_cast<int>(std::ceil(u + reachX));
            kx.clear();
            for (int i = left; i <= right; ++i) kx.push_back(Lanczos3((i + 0.5 - u) / stretchX));
            double sum[4] = {0, 0, 0, 0}, total = 0;
            for (int j = static_cast<int>(std::floor(v - reachY));
                 j <= static_cast<int>(std::ceil(v + reachY)); ++j) {
                const double ky = Lanczos3((j + 0.5 - v) / stretchY);
                if (ky == 0) continue;
                const int row = std::clamp(j, 0, static_cast<int>(p.height) - 1);
                for (int i = left; i <= right; ++i) {
                    const double k = ky * kx[static_cast<std::size_t>(i - left)];
                    const int col = std::clamp(i, 0, static_cast<int>(p.width) - 1);
                    const std::uint8_t* src = p.At(col, row);
                    for (int c = 0; c < 4; ++c) sum[c] += k * src[c];
                    total += k;
                }
            }
            double* o = &out[(std::size_t{y} * slot.width + x) * 4];
            o[3] = std::clamp(sum[3] / total, 0.0, 255.0);
            for (int c = 0; c < 3; ++c)
                o[c] = std::min(std::clamp(sum[c] / total, 0.0, 255.0), o[3]);
        }
    }
    for (std::uint32_t y = 0; y < slot.height; ++y) {
        const auto yy =
            static_cast<std::uint32_t>(std::clamp(static_cast<int>(y), py.first, py.last));
        for (std::uint32_t x = 0; x < slot.width; ++x) {
            const auto xx =
                static_cast<std::uint32_t>(std::clamp(static_cast<int>(x), px.first, px.last));
            if (xx == x && yy == y) continue;
            std::copy_n(&out[(std::size_t{yy} * slot.width + xx) * 4], 4,
                        &out[(std::size_t{y} * slot.width + x) * 4]);
        }
    }
    return out;
}

std::vector<double> Reference(const Picture& p, fit::Size slot, fit::Size region) {
    const double s = std::max(static_cast<double>(region.width) / p.width,
                              static_cast<double>(region.height) / p.height);
    return Reference(p, slot, Place(p.width, slot.width, region.width, s),
                     Place(p.height, slot.height, region.height, s));
}

struct Comparison {
    double psnr;
    double worst;
};

// Over the slot pixels x0 .. x1 - 1, y0 .. y1 - 1 (all by default).
Comparison Compare(const Picture& got, const std::vector<double>& want, int x0 = 0, int y0 = 0,
                   int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = static_cast<int>(got.width);
    if (y1 < 0) y1 = static_cast<int>(got.height);
    double squares = 0, worst = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            for (int c = 0; c < 4; ++c) {
                const double d =
                    got.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))[c] -
                    want[(static_cast<std::size_t>(y) * got.width + static_cast<std::size_t>(x)) *
                             4 +
                         static_cast<std::size_t>(c)];
                squares += d * d;
                worst = std::max(worst, std::fabs(d));
            }
        }
    }
    const double mse = squares / (4.0 * (x1 - x0) * (y1 - y0));
    return {mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse), worst};
}

// ---- the cases ----

struct Shape {
    const char* name;
    std::uint32_t w, h;
    fit::Size slot, region;
};

// Wider, taller, smaller than the region, 1 x 1, extreme sides, odd sizes,
// a region that is the whole slot, the phone photo into the game's slot at
// a quarter of the size, and 6145 x 6145 taps under one slot pixel.
const Shape kShapes[] = {
    {"phone photo, quarter size", 1008, 756, {512, 192}, {320, 120}},
    {"shrinks a lot, odd sizes", 643, 487, {256, 96}, {160, 60}},
    {"shrinks a little", 300, 200, {256, 96}, {160, 60}},
    {"wider than the region", 401, 61, {256, 96}, {160, 60}},
    {"taller than the region", 161, 203, {256, 96}, {160, 60}},
    {"enlarges", 61, 37, {256, 96}, {160, 60}},
    {"half-pixel offset at scale 1", 160, 75, {256, 96}, {160, 60}},
    {"1 x 1", 1, 1, {64, 40}, {24, 16}},
    {"1 x 2", 1, 2, {64, 40}, {24, 16}},
    {"a line across", 997, 3, {256, 96}, {160, 60}},
    {"a line down", 2, 501, {256, 96}, {160, 60}},
    {"region is the whole slot", 433, 250, {200, 75}, {200, 75}},
    {"odd region", 211, 157, {131, 77}, {97, 41}},
    {"shrinks by the most allowed", 1024, 1024, {1, 1}, {1, 1}},
};

// Weights rounded to 1 / 16384 and the vertical pass's sums to 1 / 64 keep
// the fit's value before its last rounding within a few hundredths of the
// exact sum on these pictures (0.04 at most), so after rounding no byte may
// be 1 or more away from the reference; rounding alone makes about 59 dB.
// Real faults fall far below: the filter a tenth of a picture pixel off
// gives 31-45 dB on these pictures, Lanczos-2 in place of 3 41-52 dB on the
// shrinking ones, no stretching when shrinking 17-25 dB, and colours left
// above their alpha differ by up to 21 steps.
constexpr double kMinPsnr = 55;

TEST(Fit, MatchesTheReference) {
    for (const Shape& shape : kShapes) {
        for (bool seeThrough : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (seeThrough ? ", see-through" : ", opaque"));
            const Picture picture = Detailed(shape.w, shape.h, seeThrough);
            const Picture got = Fit(picture, shape.slot, shape.region);
            const Comparison c = Compare(got, Reference(picture, shape.slot, shape.region));
            EXPECT_GE(c.psnr, kMinPsnr);
            EXPECT_LT(c.worst, 1.0);
        }
    }
}

// Slot pixels beyond the scaled picture repeat its edge pixels exactly, and
// no colour is above its alpha.
TEST(Fit, ContinuesTheEdgesAndStaysPremultiplied) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const Picture got = Fit(Detailed(shape.w, shape.h, true), shape.slot, shape.region);
        const double s = std::max(static_cast<double>(shape.region.width) / shape.w,
                                  static_cast<double>(shape.region.height) / shape.h);
        const Placement px = Place(shape.w, shape.slot.width, shape.region.width, s);
        const Placement py = Place(shape.h, shape.slot.height, shape.region.height, s);
        ASSERT_EQ(px.first, 0);  // the picture covers the region at the top-left
        ASSERT_EQ(py.first, 0);
        for (std::uint32_t y = 0; y < got.height; ++y) {
            const auto yy = static_cast<std::uint32_t>(std::min(static_cast<int>(y), py.last));
            for (std::uint32_t x = 0; x < got.width; ++x) {
                const auto xx = static_cast<std::uint32_t>(std::min(static_cast<int>(x), px.last));
                ASSERT_EQ(std::memcmp(got.At(x, y), got.At(xx, yy), 4), 0)
                    << "slot pixel " << x << ", " << y;
                const std::uint8_t* p = got.At(x, y);
                ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3])
                    << "slot pixel " << x << ", " << y;
            }
        }
    }
}

// The weights sum to exactly one wherever the slot pixel lies.
TEST(Fit, KeepsAFlatPictureFlat) {
    const std::uint8_t colour[4] = {40, 80, 120, 200};
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const Picture got = Fit(Flat(shape.w, shape.h, colour), shape.slot, shape.region);
        for (std::size_t i = 0; i < got.bytes.size(); i += 4)
            ASSERT_EQ(std::memcmp(&got.bytes[i], colour, 4), 0) << "byte " << i;
    }
}

// At scale 1 with whole-pixel offsets the fit is a crop: each slot pixel is
// the picture pixel under it, and beyond the picture its edge pixel.
TEST(Fit, ScaleOneLandsOnWholePixels) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        fit::Size slot, region;
        int dx, dy;  // the picture's pixel under slot pixel 0, 0
    };
    const Case cases[] = {
        {"the region's size", 160, 60, {256, 96}, {160, 60}, 0, 0},
        {"the region's odd size", 161, 61, {256, 96}, {161, 61}, 0, 0},
        {"the whole slot as region", 97, 43, {97, 43}, {97, 43}, 0, 0},
        {"taller by an even number", 160, 80, {256, 96}, {160, 60}, 0, 10},
        {"wider by an even number", 200, 60, {256, 96}, {160, 60}, 20, 0},
        {"wider than the slot", 300, 61, {256, 96}, {160, 61}, 70, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = Detailed(c.w, c.h, true);
        const Picture got = Fit(picture, c.slot, c.region);
        for (std::uint32_t y = 0; y < c.slot.height; ++y) {
            const int py = std::min(static_cast<int>(y) + c.dy, static_cast<int>(c.h) - 1);
            for (std::uint32_t x = 0; x < c.slot.width; ++x) {
                const int px = std::min(static_cast<int>(x) + c.dx, static_cast<int>(c.w) - 1);
                ASSERT_EQ(std::memcmp(got.At(x, y), picture.At(px, py), 4), 0)
                    << "slot pixel " << x << ", " << y;
            }
        }
    }
}

// A picture of the slot's own size is taken as it is, whatever the region.
TEST(Fit, TakesAPictureOfTheSlotsSizeAsItIs) {
    const Picture picture = Detailed(256, 96, true);
    EXPECT_TRUE(Fit(picture, {256, 96}, {160, 60}).bytes == picture.bytes);
}

TEST(Fit, RefusesWhatItCannotDo) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        fit::Size slot, region;
        fit::Limits limits;
        fit::Error want;
        std::size_t shortBy = 0;  // bytes missing from the picture's memory
    };
    const std::uint32_t huge = (1u << 28) + 1;
    const std::uint64_t kPixels = fit::Limits::kDefaultMaxPixels;
    const Case cases[] = {
        {"no picture width", 0, 5, {16, 8}, {8, 4}, {}, fit::Error::EmptyPicture},
        {"no picture height", 5, 0, {16, 8}, {8, 4}, {}, fit::Error::EmptyPicture},
        {"no slot", 5, 5, {0, 8}, {0, 4}, {}, fit::Error::EmptySlot},
        {"no region", 5, 5, {16, 8}, {8, 0}, {}, fit::Error::BadRegion},
        {"region wider than the slot", 5, 5, {16, 8}, {17, 4}, {}, fit::Error::BadRegion},
        {"region taller than the slot", 5, 5, {16, 8}, {8, 9}, {}, fit::Error::BadRegion},
        {"picture short of memory", 5, 5, {16, 8}, {8, 4}, {}, fit::Error::BadPixels, 1},
        {"picture over the pixel limit",
         20,
         10,
         {16, 8},
         {8, 4},
         {199, 1024},
         fit::Error::TooLarge},
        {"slot over the pixel limit", 5, 5, {16, 8}, {8, 4}, {127, 1024}, fit::Error::TooLarge},
        {"picture side beyond 2^28", huge, 1, {16, 8}, {8, 4}, {~0ull, 1024}, fit::Error::TooLarge},
        {"shrinks more than the limit",
         41,
         21,
         {16, 8},
         {8, 4},
         {kPixels, 5},
         fit::Error::TooMuchShrink},
        {"shrinks by the limit", 40, 20, {16, 8}, {8, 4}, {kPixels, 5}, fit::Error::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the sizes are looked at before the memory, so a huge side
        // needs none.
        std::vector<std::uint8_t> bits(c.w > 4096 ? 4 : std::size_t{c.w} * c.h * 4 + 4);
        const fit::ConstPixels picture{bits.data(), std::size_t{c.w} * c.h * 4 - c.shortBy, c.w,
                                       c.h};
        Picture slot(c.slot.width, c.slot.height);
        std::fill(slot.bytes.begin(), slot.bytes.end(), std::uint8_t{0x5A});
        const std::vector<std::uint8_t> before = slot.bytes;
        EXPECT_EQ(fit::FitToSlot(picture, c.region, slot.Out(), c.limits), c.want);
        EXPECT_EQ(fit::IsOverLimit(c.want),
                  c.want == fit::Error::TooLarge || c.want == fit::Error::TooMuchShrink);
        if (c.want != fit::Error::None) {
            EXPECT_TRUE(slot.bytes == before) << "slot changed";
        }
    }
    // No memory at all, either side.
    Picture slot(16, 8);
    const Picture picture = Detailed(5, 5, false);
    EXPECT_EQ(fit::FitToSlot({nullptr, 100, 5, 5}, {8, 4}, slot.Out()), fit::Error::BadPixels);
    EXPECT_EQ(fit::FitToSlot(picture.View(), {8, 4}, {nullptr, 512, 16, 8}), fit::Error::BadPixels);
    EXPECT_EQ(fit::FitToSlot(picture.View(), {8, 4}, {slot.bytes.data(), 511, 16, 8}),
              fit::Error::BadPixels);
}

// ---- placing the picture ----

// Where the placement puts the scaled picture, straight from its rules:
// the scale, the picture's point at the region's centre, then held so that
// a picture larger than the region covers it and a smaller one stays
// inside.
struct Where {
    double sx, sy, left, top;
};

Where Geometry(std::uint32_t w, std::uint32_t h, fit::Size region, const fit::Placement& p) {
    const double rw = region.width, rh = region.height;
    if (p.mode == fit::Mode::Stretch) return {rw / w, rh / h, 0, 0};
    const double s =
        p.zoom * (p.mode == fit::Mode::Fill ? std::max(rw / w, rh / h) : std::min(rw / w, rh / h));
    const auto hold = [](double edge, double side, double room) {
        return std::clamp(edge, std::min(0.0, room - side), std::max(0.0, room - side));
    };
    return {s, s, hold(rw / 2 - s * p.x / 100 * w, s * w, rw),
            hold(rh / 2 - s * p.y / 100 * h, s * h, rh)};
}

struct PlacedCase {
    const char* name;
    std::uint32_t w, h;
    fit::Placement placement;
};

const fit::Size kSlot{256, 96}, kRegion{160, 60};
// The bands' darkening: the colour's share kept.
constexpr double kDarken = 0.8;

const PlacedCase kPlaced[] = {
    {"fill, the left edge at the centre (held)", 401, 61, {fit::Mode::Fill, 0, 50, 1}},
    {"fill, the right edge at the centre (held)", 401, 61, {fit::Mode::Fill, 100, 50, 1}},
    {"fill, a point off the centre", 401, 61, {fit::Mode::Fill, 30, 50, 1}},
    {"fill, zoomed twice, point unheld", 300, 200, {fit::Mode::Fill, 30, 70, 2}},
    {"fill, zoomed twice, held at the bottom", 300, 200, {fit::Mode::Fill, 30, 100, 2}},
    {"fill, enlarged eight times", 61, 37, {fit::Mode::Fill, 10, 90, 8}},
    {"fill, shrinking, zoomed", 643, 487, {fit::Mode::Fill, 60, 40, 1.5}},
    {"fit, centred (bands left and right)", 300, 200, {fit::Mode::Fit, 50, 50, 1}},
    {"fit, tall picture off the centre", 161, 203, {fit::Mode::Fit, 20, 20, 1}},
    {"fit, a quarter, held in a corner", 300, 200, {fit::Mode::Fit, 0, 100, 0.25}},
    {"fit, zoomed over the region's height", 300, 200, {fit::Mode::Fit, 70, 10, 1.5}},
    {"fit, zoomed to cover the region", 300, 200, {fit::Mode::Fit, 40, 60, 3}},
    {"stretch, shrinking", 300, 200, {fit::Mode::Stretch, 50, 50, 1}},
    {"stretch, widened and shrunk", 61, 120, {fit::Mode::Stretch, 50, 50, 1}},
};

// Each mode, held and unheld points and zooms against the reference on
// that geometry. Where fit leaves bands, the pixels wholly on the picture
// are the reference's; elsewhere the picture's edge continues as for the
// fit.
TEST(Placement, MatchesTheReference) {
    for (const PlacedCase& c : kPlaced) {
        for (bool seeThrough : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (seeThrough ? ", see-through" : ", opaque"));
            const Picture picture = Detailed(c.w, c.h, seeThrough);
            const Where at = Geometry(c.w, c.h, kRegion, c.placement);
            const fit::Layout layout = fit::PlaceInRegion({c.w, c.h}, kRegion, c.placement);
            EXPECT_NEAR(layout.left, at.left, 1e-9);
            EXPECT_NEAR(layout.top, at.top, 1e-9);
            EXPECT_NEAR(layout.width, at.sx * c.w, 1e-9);
            EXPECT_NEAR(layout.height, at.sy * c.h, 1e-9);

            const Picture got = Fit(picture, kSlot, kRegion, &c.placement);
            const std::vector<double> want =
                Reference(picture, kSlot, PlaceAt(c.w, kSlot.width, at.sx, at.left),
                          PlaceAt(c.h, kSlot.height, at.sy, at.top));
            const double right = at.left + at.sx * c.w, bottom = at.top + at.sy * c.h;
            const bool covers =
                at.left <= 0 && at.top <= 0 && right >= kRegion.width && bottom >= kRegion.height;
            const Comparison cmp =
                covers
                    ? Compare(got, want)
                    : Compare(got, want, static_cast<int>(std::ceil(at.left)),
                              static_cast<int>(std::ceil(at.top)),
                              std::min(static_cast<int>(right), static_cast<int>(kSlot.width)),
                              std::min(static_cast<int>(bottom), static_cast<int>(kSlot.height)));
            EXPECT_GE(cmp.psnr, kMinPsnr);
            EXPECT_LT(cmp.worst, 1.0);
            for (std::size_t i = 0; i < got.bytes.size(); i += 4)
                ASSERT_TRUE(got.bytes[i] <= got.bytes[i + 3] &&
                            got.bytes[i + 1] <= got.bytes[i + 3] &&
                            got.bytes[i + 2] <= got.bytes[i + 3])
                    << "colour above alpha at byte " << i;
        }
    }
}

// Stretch has no point and no zoom; the default placement is the fit
// itself.
TEST(Placement, StretchIgnoresThePointAndTheDefaultIsTheFit) {
    const Picture picture = Detailed(300, 200, true);
    const fit::Placement plain{fit::Mode::Stretch, 50, 50, 1}, moved{fit::Mode::Stretch, 5, 95, 4};
    EXPECT_TRUE(Fit(picture, kSlot, kRegion, &plain).bytes ==
                Fit(picture, kSlot, kRegion, &moved).bytes);
    const fit::Placement fill;
    EXPECT_TRUE(Fit(picture, kSlot, kRegion, &fill).bytes == Fit(picture, kSlot, kRegion).bytes);
}

// Fit's bands: the picture itself filling the region, blurred, darkened.
// A left-to-right gradient under noise and hard blocks shows a flat colour
// (left and right bands alike), a missing blur (neighbours far apart: 1
// level at most here, 4 with the grid drawn up unblurred, dozens in the
// picture) and a missing or wrong darkening (against the fill's own mean
// there).
TEST(Placement, FitsBandsAreSoftDarkenedCopiesOfThePicture) {
    const fit::Size slot{512, 192}, region{320, 120};
    const Picture picture = Detailed(400, 300, false);
    const fit::Placement whole{fit::Mode::Fit, 50, 50, 1};
    const Picture got = Fit(picture, slot, region, &whole);
    const Picture filled = Fit(picture, slot, region);
    // The picture lies over columns 80 .. 239 of the region.
    struct Band {
        std::uint32_t from, to;
        double mean = 0, fillMean = 0;
    };
    Band bands[] = {{0, 76}, {244, 320}};
    for (Band& b : bands) {
        double sum = 0, fillSum = 0;
        int steepest = 0;
        for (std::uint32_t y = 0; y < region.height; ++y) {
            for (std::uint32_t x = b.from; x < b.to; ++x) {
                const std::uint8_t* px = got.At(x, y);
                ASSERT_EQ(px[3], 255);
                for (int c = 0; c < 3; ++c) {
                    sum += px[c];
                    fillSum += filled.At(x, y)[c];
                    if (x + 1 < b.to)
                        steepest = std::max(steepest, std::abs(px[c] - got.At(x + 1, y)[c]));
                    if (y + 1 < region.height)
                        steepest = std::max(steepest, std::abs(px[c] - got.At(x, y + 1)[c]));
                }
            }
        }
        const double count = 3.0 * region.height * (b.to - b.from);
        b.mean = sum / count;
        b.fillMean = fillSum / count;
        EXPECT_LE(steepest, 2) << "band " << b.from << " is not soft";
        EXPECT_NEAR(b.mean, kDarken * b.fillMean, 0.05 * b.fillMean + 2) << "band " << b.from;
    }
    // The picture's blue runs from left to right, so must the bands.
    double leftBlue = 0, rightBlue = 0;
    for (std::uint32_t y = 0; y < region.height; ++y) {
        leftBlue += got.At(10, y)[0];
        rightBlue += got.At(310, y)[0];
    }
    EXPECT_GT(rightBlue - leftBlue, 20.0 * region.height) << "the bands are one colour";
}

// A drag moves the picture by the drag until an edge holds it; coming back
// starts at once (nothing piled up beyond the edge); the wheel keeps the
// picture point under the pointer and undoes itself; both keep to the
// ranges; stretch neither moves nor zooms.
TEST(Placement, MovedAndZoomedRoundTrip) {
    const fit::Size picture{400, 300}, region{320, 120};
    struct Case {
        const char* name;
        fit::Placement p;
        double dx, dy;          // a drag
        double factor, px, py;  // a wheel step
    };
    const Case cases[] = {
        {"fill, down and left", {fit::Mode::Fill, 50, 50, 1}, 0, 30, 1.25, 100, 40},
        // The picture's width is the region's: its x is kept, not re-derived.
        {"fill, the point kept across", {fit::Mode::Fill, 20, 50, 1}, 7, 30, 1.25, 100, 40},
        {"fill zoomed, diagonal", {fit::Mode::Fill, 40, 60, 2}, 25, -17, 0.8, 250, 90},
        {"fit zoomed in, across", {fit::Mode::Fit, 50, 50, 3}, -40, 5, 1.5, 160, 60},
        {"fit small, inside the region", {fit::Mode::Fit, 50, 50, 0.5}, 30, 10, 1.2, 170, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fit::PlacementOutOfRange(c.p), nullptr);
        const fit::Layout before = fit::PlaceInRegion(picture, region, c.p);
        const fit::Placement there = fit::Moved(picture, region, c.p, c.dx, c.dy);
        const fit::Layout after = fit::PlaceInRegion(picture, region, there);
        // A side as long as the region's has no room to move.
        const bool across = before.width != region.width, down = before.height != region.height;
        EXPECT_NEAR(after.left - before.left, across ? c.dx : 0, 1e-9);
        EXPECT_NEAR(after.top - before.top, down ? c.dy : 0, 1e-9);
        const fit::Placement back = fit::Moved(picture, region, there, -c.dx, -c.dy);
        EXPECT_NEAR(back.x, c.p.x, 1e-9);
        EXPECT_NEAR(back.y, c.p.y, 1e-9);

        // Far past the edges, then a step back, along each side with room
        // to move.
        const fit::Placement far = fit::Moved(picture, region, c.p, 1e5, -1e5);
        ASSERT_EQ(fit::PlacementOutOfRange(far), nullptr);
        const fit::Layout held = fit::PlaceInRegion(picture, region, far);
        const fit::Layout stepped =
            fit::PlaceInRegion(picture, region, fit::Moved(picture, region, far, -3, 3));
        EXPECT_NEAR(stepped.left, held.left - (across ? 3 : 0), 1e-9);
        EXPECT_NEAR(stepped.top, held.top + (down ? 3 : 0), 1e-9);

        const fit::Placement zoomed = fit::Zoomed(picture, region, c.p, c.factor, c.px, c.py);
        EXPECT_NEAR(zoomed.zoom, c.p.zoom * c.factor, 1e-12);
        const fit::Layout z = fit::PlaceInRegion(picture, region, zoomed);
        EXPECT_NEAR((c.px - z.left) / z.width, (c.px - before.left) / before.width, 1e-9);
        EXPECT_NEAR((c.py - z.top) / z.height, (c.py - before.top) / before.height, 1e-9);
        const fit::Placement unzoomed =
            fit::Zoomed(picture, region, zoomed, 1 / c.factor, c.px, c.py);
        EXPECT_NEAR(unzoomed.zoom, c.p.zoom, 1e-12);
        const fit::Layout again = fit::PlaceInRegion(picture, region, unzoomed);
        EXPECT_NEAR(again.left, before.left, 1e-9);
        EXPECT_NEAR(again.top, before.top, 1e-9);

        for (double factor : {1e3, 1e-3}) {
            const fit::Placement kept = fit::Zoomed(picture, region, c.p, factor, 0, 0);
            EXPECT_EQ(fit::PlacementOutOfRange(kept), nullptr);
            EXPECT_EQ(kept.zoom, factor > 1 ? 8 : fit::MinZoom(c.p.mode));
        }
    }
    const fit::Placement stretch{fit::Mode::Stretch, 30, 40, 1};
    for (const fit::Placement& q : {fit::Moved(picture, region, stretch, 10, 10),
                                    fit::Zoomed(picture, region, stretch, 2, 10, 10)}) {
        EXPECT_EQ(q.x, 30);
        EXPECT_EQ(q.y, 40);
        EXPECT_EQ(q.zoom, 1);
    }
}

// Any placement in range, on small odd sizes (tiny pictures, slivers,
// regions of a pixel): every slot pixel written (an opaque picture leaves no
// alpha of the slot's old bytes), nothing read or written outside the
// memory (the sanitizers' build), the widest loops agreeing with SSE2.
TEST(Placement, AnyPlacementInRangeFillsTheWholeSlot) {
    std::mt19937 rng(11);
    const auto between = [&](std::uint32_t lo, std::uint32_t hi) {
        return lo + static_cast<std::uint32_t>(rng() % (hi - lo + 1));
    };
    for (int round = 0; round < 300; ++round) {
        const fit::Size slot{between(1, 48), between(1, 48)};
        const fit::Size region{between(1, slot.width), between(1, slot.height)};
        const Picture picture =
            Detailed(between(1, 40), between(1, 40), false, static_cast<unsigned>(round));
        fit::Placement p;
        p.mode = static_cast<fit::Mode>(rng() % 3);
        p.x = between(0, 1000) / 10.0;
        p.y = between(0, 1000) / 10.0;
        p.zoom =
            fit::MinZoom(p.mode) + (fit::kMaxZoom - fit::MinZoom(p.mode)) * between(0, 100) / 100.0;
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ": " << picture.width << "x" << picture.height
                     << " in " << region.width << "x" << region.height << " of " << slot.width
                     << "x" << slot.height << ", mode " << static_cast<int>(p.mode) << " at " << p.x
                     << "," << p.y << " zoom " << p.zoom);
        Picture out[2] = {Picture(slot.width, slot.height), Picture(slot.width, slot.height)};
        int i = 0;
        for (cpu::Level level : {cpu::Level::Sse2, cpu::Level::Avx512}) {
            std::fill(out[i].bytes.begin(), out[i].bytes.end(), std::uint8_t{0x5A});
            cpu::LimitTo(level);
            ASSERT_EQ(fit::FitToSlot(picture.View(), region, out[i].Out(), p), fit::Error::None);
            cpu::LimitTo(cpu::Level::Avx512);
            ++i;
        }
        ASSERT_TRUE(out[0].bytes == out[1].bytes) << "the SSE2 and the wider loops differ";
        for (std::size_t b = 0; b < out[0].bytes.size(); b += 4)
            ASSERT_EQ(out[0].bytes[b + 3], 255) << "slot byte " << b;
    }
}

TEST(Placement, RefusesOneOutOfRange) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        fit::Placement p;
        bool good;
    };
    const Case cases[] = {
        {"fill at its least zoom", {fit::Mode::Fill, 0, 100, 1}, true},
        {"fill at its most zoom", {fit::Mode::Fill, 100, 0, 8}, true},
        {"fill zoomed out", {fit::Mode::Fill, 50, 50, 0.99}, false},
        {"fill zoomed past 8", {fit::Mode::Fill, 50, 50, 8.01}, false},
        {"fit at its least zoom", {fit::Mode::Fit, 50, 50, 0.25}, true},
        {"fit below its least zoom", {fit::Mode::Fit, 50, 50, 0.24}, false},
        {"a point left of the picture", {fit::Mode::Fill, -0.1, 50, 1}, false},
        {"a point below the picture", {fit::Mode::Fit, 50, 100.1, 1}, false},
        {"no number for the point", {fit::Mode::Fill, nan, 50, 1}, false},
        {"no number for the zoom", {fit::Mode::Fit, 50, 50, nan}, false},
        {"no such mode", {static_cast<fit::Mode>(3), 50, 50, 1}, false},
    };
    const Picture picture = Detailed(30, 20, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* why = fit::PlacementOutOfRange(c.p);
        EXPECT_EQ(why == nullptr, c.good);
        Picture slot(32, 16);
        std::fill(slot.bytes.begin(), slot.bytes.end(), std::uint8_t{0x5A});
        const std::vector<std::uint8_t> before = slot.bytes;
        const fit::Error e = fit::FitToSlot(picture.View(), {24, 12}, slot.Out(), c.p);
        EXPECT_EQ(e, c.good ? fit::Error::None : fit::Error::BadPlacement);
        if (!c.good) {
            EXPECT_TRUE(slot.bytes == before) << "slot changed";
        }
    }
}

}  // namespace
