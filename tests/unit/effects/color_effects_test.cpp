// The colour effects' loops at every processor level this machine has
// (baseline SSE2, AVX2, AVX-512), each against its rule written out here:
// every alpha with every colour byte for lightening and tinting, grayscale
// on a spread of colours and on the colours whose weighted sum is exactly
// half way between two bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/pixels/color_effects.h"
#include "imaging/pixels/cpu_features.h"
#include "imaging/pixels/graphic_parsers.h"

namespace {

// The order runs from the lowest level to the highest. A level the processor lacks still gets a
// pass, at the lower level that stands in for it, so the rule is checked again and not skipped.
const cpu::Level kLevels[] = {cpu::Level::Sse2, cpu::Level::Avx2, cpu::Level::Avx512};

// Falls through to "AVX-512" for a level that is neither of the first two. Failure messages name
// the level asked for, which can be higher than the one that ran.
const char* NameOf(cpu::Level level) {
    return level == cpu::Level::Sse2 ? "SSE2" : level == cpu::Level::Avx2 ? "AVX2" : "AVX-512";
}

// Runs the loops at one level (a lower one when the processor lacks it).
struct AtLevel {
    // The limit outlives the call, so the object ties it to a scope: leaving the loop body lifts
    // it again. This also happens when a fatal assertion returns early from the test, so later
    // tests do not inherit a low limit.
    explicit AtLevel(cpu::Level level) { cpu::LimitTo(level); }
    ~AtLevel() { cpu::LimitTo(cpu::Level::Avx512); }
};

using Pixel = std::uint32_t;  // 0xAARRGGBB

// Counts channels from the low byte: 0 blue, 1 green, 2 red, 3 alpha. Ch(0x80643205, 2) is 0x64.
std::uint8_t Ch(Pixel p, int c) {
    return static_cast<std::uint8_t>(p >> (8 * c));
}

// Nothing is masked here, so each argument must fit in a byte; 256 for blue would carry into
// green.
Pixel Make(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// A view, not a copy: effects that take it change the vector in place, and it dangles once the
// vector reallocates.
std::span<std::uint8_t> Bytes(std::vector<Pixel>& px) {
    return {reinterpret_cast<std::uint8_t*>(px.data()), px.size() * 4};
}

// Every alpha with every colour byte (also colour bytes above the alpha and
// colour in transparent pixels, which no effect may touch), the three
// colour bytes apart so that channel mix-ups show.
std::vector<Pixel> EveryAlphaAndByte() {
    std::vector<Pixel> px;
    // Gives 65536 pixels, a multiple of 16, before the odd one is added. For a = 9 and c = 200 the
    // pixel is red 200, green (200 + 85) % 256 = 29 and blue 55.
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c) px.push_back(Make(a, c, (c + 85) % 256, 255 - c));
    px.push_back(Make(9, 1, 2, 3));  // a count not a multiple of 16: the tail loop
    return px;
}

TEST(ColorEffects, LightenEveryAlphaAndByte) {
    // Both signs with whole and fractional steps. At 0.3 % the step is 0 even for alpha 255 (195 /
    // 255), while -0.5 % gives -325 / 255 = -1 there.
    const float percents[] = {-100, -50, -33.3f, -0.5f, 0.3f, 1, 12.5f, 50, 100};
    for (cpu::Level level : kLevels) {
        AtLevel at(level);
        for (float percent : percents) {
            std::vector<Pixel> px = EveryAlphaAndByte();
            const std::vector<Pixel> before = px;
            std::vector<Pixel> copy(px.size());
            // The run into a second buffer has to come first, because the next call overwrites its
            // source. Both results must meet the same rule.
            color_effects::Lighten(reinterpret_cast<const std::uint8_t*>(px.data()),
                                   reinterpret_cast<std::uint8_t*>(copy.data()), px.size(),
                                   percent);
            color_effects::Lighten(reinterpret_cast<const std::uint8_t*>(px.data()),
                                   reinterpret_cast<std::uint8_t*>(px.data()), px.size(), percent);
            // Stays in single precision, as does the product with alpha below; a double here could
            // round differently at a half.
            const float p = percent / 100 * 255;
            for (std::size_t i = 0; i < px.size(); ++i) {
                const Pixel in = before[i];
                const int a = Ch(in, 3);
                Pixel want = in;
                // A transparent pixel keeps its colour bytes as well as its alpha.
                if (a != 0) {
                    // Two roundings in a row: first to the nearest integer with halves to even,
                    // then the division cuts towards zero. At -50 % and alpha 255 the product is
                    // -32512.5, which becomes -32512 and then -127, not -128.
                    const double m = std::nearbyint(static_cast<float>(a) * p);
                    const int delta = static_cast<int>(m) / 255;
                    want = in & 0xFF000000u;
                    for (int c = 0; c < 3; ++c) {
                        int v = Ch(in, c) + delta;
                        // Premultiplied colour may not exceed alpha, so lightening stops there.
                        // Darkening stops at 0 and has no upper cap: colour 200 at alpha 10 and
                        // -100 % becomes 190.
                        v = percent > 0 ? std::min(v, a) : std::max(v, 0);
                        want |= static_cast<Pixel>(v) << (8 * c);
                    }
                }
                ASSERT_EQ(px[i], want)
                    << NameOf(level) << " " << percent << "% on " << std::hex << in;
                ASSERT_EQ(copy[i], want) << NameOf(level) << " into another buffer";
            }
        }
    }
}

TEST(ColorEffects, TintEveryAlphaAndByte) {
    // The low byte is red, so 0x3080FF is red 255, green 128, blue 48. Three different bytes
    // reveal swapped channels, which black and white cannot.
    const std::int32_t colors[] = {0x000000, 0x3080FF, 0xFFFFFF};
    const std::int32_t opacities[] = {1, 33, 50, 99, 100};
    for (cpu::Level level : kLevels) {
        AtLevel at(level);
        for (std::int32_t color : colors) {
            for (std::int32_t opacity : opacities) {
                std::vector<Pixel> px = EveryAlphaAndByte();
                const std::vector<Pixel> before = px;
                color_effects::BlendToColor(Bytes(px), color, opacity);
                // Colour channels of 0x00BBGGRR in the pixel's byte order.
                const std::uint32_t k[3] = {(static_cast<std::uint32_t>(color) >> 16) & 255,
                                            (static_cast<std::uint32_t>(color) >> 8) & 255,
                                            static_cast<std::uint32_t>(color) & 255};
                for (std::size_t i = 0; i < px.size(); ++i) {
                    const Pixel in = before[i];
                    const std::uint32_t a = Ch(in, 3);
                    Pixel want = in;
                    if (a != 0) {
                        want = in & 0xFF000000u;
                        for (int c = 0; c < 3; ++c) {
                            // The new colour is multiplied by alpha here, the old one already was
                            // and takes 255 instead; 25500 is 100 x 255. The sum reaches at most
                            // 6502500, well inside 32 bits. Alpha 255, 50 %, colour 255 over 0
                            // gives 127.5, cut to 127.
                            const std::uint32_t x =
                                a * opacity * k[c] + 255 * (100 - opacity) * Ch(in, c);
                            want |= (x / 25500) << (8 * c);
                        }
                    }
                    ASSERT_EQ(px[i], want)
                        << NameOf(level) << " colour " << std::hex << color << std::dec << " at "
                        << opacity << "% on " << std::hex << in;
                }
            }
        }
    }
}

// The weights as the exact integers they are over 2^27.
std::int64_t Scaled(float w) {
    // A float has 24 significant bits, so a weight from 1/16 up to 1 is a whole multiple of 2^-27
    // and the cast loses nothing. A weight of 0.5 becomes 2^26.
    return static_cast<std::int64_t>(std::ldexp(static_cast<double>(w), 27));
}

TEST(ColorEffects, GrayScaleOnSpreadAndHalfWayColours) {
    for (std::int32_t formula = 0; formula <= 8; ++formula) {
        const GrayWeights w = GraphicParsers::GrayScaleWeights(formula);
        std::vector<Pixel> px;
        // Seeding with the formula number makes a failure repeatable.
        std::mt19937 rng(static_cast<unsigned>(formula));
        for (int i = 0; i < 20000; ++i) {
            // Of 21 pixels in a row, 3 are transparent, 6 opaque and 12 in between. The test for 7
            // comes first, so i = 21 is transparent.
            const std::uint32_t a = i % 7 == 0 ? 0 : i % 3 == 0 ? 255 : 1 + rng() % 254;
            const std::uint32_t r = rng() % 256, g = rng() % 256, b = rng() % 256;
            // Visible colours are premultiplied and so stay at or below alpha. Transparent ones
            // keep random colour, to show that the effect leaves it alone.
            px.push_back(a == 0 ? Make(0, r, g, b)
                                : Make(a, r * a / 255, g * a / 255, b * a / 255));
        }
        // Colours whose sum lies exactly half way: they round to the even byte.
        const std::int64_t nb = Scaled(w.blue), ng = Scaled(w.green), nr = Scaled(w.red);
        int ties = 0;
        // The limit of 64 stands in the three loop conditions so that reaching it ends the whole
        // search. A sum is a tie when its low 27 bits equal 2^26, a fraction of exactly one half.
        for (std::int64_t r = 0; r < 256 && ties < 64; ++r)
            for (std::int64_t g = 0; g < 256 && ties < 64; ++g)
                for (std::int64_t b = 0; b < 256 && ties < 64; ++b)
                    if (((nb * b + ng * g + nr * r) & ((1 << 27) - 1)) == (1 << 26)) {
                        px.push_back(Make(255, static_cast<std::uint32_t>(r),
                                          static_cast<std::uint32_t>(g),
                                          static_cast<std::uint32_t>(b)));
                        ++ties;
                    }
        for (cpu::Level level : kLevels) {
            AtLevel at(level);
            std::vector<Pixel> out = px;
            color_effects::GrayScale(Bytes(out), w);
            for (std::size_t i = 0; i < px.size(); ++i) {
                const Pixel in = px[i];
                Pixel want = in;
                if (Ch(in, 3) != 0) {
                    // A weighted sum of premultiplied bytes is itself premultiplied, so alpha
                    // plays no part. Double holds these products without loss, which leaves the
                    // rounding to nearbyint: 100.5 gives 100 and 101.5 gives 102.
                    const double l = double{w.blue} * Ch(in, 0) + double{w.green} * Ch(in, 1) +
                                     double{w.red} * Ch(in, 2);
                    const auto v = static_cast<std::uint32_t>(std::nearbyint(l));
                    want = Make(Ch(in, 3), v, v, v);
                }
                ASSERT_EQ(out[i], want)
                    << NameOf(level) << " formula " << formula << " on " << std::hex << in;
            }
        }
    }
}

TEST(ColorEffects, InvertAndColourKeys) {
    // Inversion is alpha minus colour, not 255 minus colour: at alpha 128, red 30 becomes 98.
    // Colour 5 under alpha 0 stays.
    std::vector<Pixel> px = {Make(128, 30, 20, 10), Make(255, 0, 128, 255), Make(0, 0, 0, 0),
                             Make(0, 5, 5, 5)};
    color_effects::Invert(Bytes(px));
    EXPECT_EQ(px, (std::vector<Pixel>{Make(128, 98, 108, 118), Make(255, 255, 127, 0),
                                      Make(0, 0, 0, 0), Make(0, 5, 5, 5)}));

    const Pixel white = Make(255, 255, 255, 255);
    std::vector<Pixel> keyed = {white, Make(254, 254, 254, 254), white, 0};
    // The key must match the whole pixel, alpha included, so the near-white one survives. The
    // count covers changed pixels, not the one that was already 0.
    EXPECT_EQ(color_effects::KeyToTransparent(Bytes(keyed), white), 2u);
    EXPECT_EQ(keyed, (std::vector<Pixel>{0, Make(254, 254, 254, 254), 0, 0}));
    // Not an exact inverse: the pixel that was transparent from the start turns white too, hence
    // 3.
    EXPECT_EQ(color_effects::TransparentToKey(Bytes(keyed), white), 3u);
    EXPECT_EQ(keyed, (std::vector<Pixel>{white, Make(254, 254, 254, 254), white, white}));
}

}  // namespace
