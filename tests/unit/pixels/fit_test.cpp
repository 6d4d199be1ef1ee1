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
Picture FitOn(cpu::Level level, const Picture& picture, fit::Size slot, fit::Size region) {
    cpu::LimitTo(level);
    Picture out(slot.width, slot.height);
    const fit::Error e = fit::FitToSlot(picture.View(), region, out.Out());
    cpu::LimitTo(cpu::Level::Avx512);
    EXPECT_EQ(e, fit::Error::None) << fit::ErrorName(e);
    return out;
}

// The fit on the SSE2 loops, after checking that the widest loops the
// processor has give the same bytes.
Picture Fit(const Picture& picture, fit::Size slot, fit::Size region) {
    Picture baseline = FitOn(cpu::Level::Sse2, picture, slot, region);
    const Picture best = FitOn(cpu::Level::Avx512, picture, slot, region);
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

Placement Place(double side, double slot, double region, double scale) {
    const double lead = (region - side * scale) / 2;
    const double end = lead + side * scale;
    // Slot pixel x lies on the picture when its span (x, x + 1) overlaps
    // (lead, end); the margin keeps rounding from inventing a sliver.
    int first = 0, last = static_cast<int>(slot) - 1;
    while (first + 1 <= lead + 1e-9) ++first;
    while (last >= end - 1e-9) --last;
    return {scale, lead, first, last};
}

// Every slot pixel's four values before rounding: the pixel on the picture
// nearest to it (itself when on it) as the Lanczos-3 sum, stretched by 1 / s
// when shrinking, over the picture with its edges continued.
std::vector<double> Reference(const Picture& p, fit::Size slot, fit::Size region) {
    const double s = std::max(static_cast<double>(region.width) / p.width,
                              static_cast<double>(region.height) / p.height);
    const Placement px = Place(p.width, slot.width, region.width, s);
    const Placement py = Place(p.height, slot.height, region.height, s);
    const double stretch = std::max(1.0, 1 / s);
    const double reach = 3 * stretch + 1;
    std::vector<double> out(std::size_t{slot.width} * slot.height * 4), kx;
    for (std::uint32_t y = 0; y < slot.height; ++y) {
        const int yy = std::clamp(static_cast<int>(y), py.first, py.last);
        const double v = (yy + 0.5 - py.lead) / s;
        for (std::uint32_t x = 0; x < slot.width; ++x) {
            const int xx = std::clamp(static_cast<int>(x), px.first, px.last);
            const double u = (xx + 0.5 - px.lead) / s;
            // The kernel's column factors, once per slot pixel.
            const int left = static_cast<int>(std::floor(u - reach));
            const int right = static_cast<int>(std::ceil(u + reach));
            kx.clear();
            for (int i = left; i <= right; ++i) kx.push_back(Lanczos3((i + 0.5 - u) / stretch));
            double sum[4] = {0, 0, 0, 0}, total = 0;
            for (int j = static_cast<int>(std::floor(v - reach));
                 j <= static_cast<int>(std::ceil(v + reach)); ++j) {
                const double ky = Lanczos3((j + 0.5 - v) / stretch);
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
    return out;
}

struct Comparison {
    double psnr;
    double worst;
};

Comparison Compare(const Picture& got, const std::vector<double>& want) {
    double squares = 0, worst = 0;
    for (std::uint32_t y = 0; y < got.height; ++y) {
        for (std::uint32_t x = 0; x < got.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const double d = got.At(x, y)[c] - want[(std::size_t{y} * got.width + x) * 4 + c];
                squares += d * d;
                worst = std::max(worst, std::fabs(d));
            }
        }
    }
    const double mse = squares / (got.bytes.size());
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

}  // namespace
