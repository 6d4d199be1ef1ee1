// The colour-type cases of the PNG writer: a picture, its alpha kind and
// what the file must say about it. Shared by the structure tests and the
// read-back tests.
#pragma once

#include <optional>

#include "tests/unit/png_writer/png_test_support.h"

namespace png_test {

struct ColourCase {
    const char* name;
    std::function<Pixels()> make;
    // Can decide the result by itself: one grey case has no transparent pixel, yet BinaryAlpha
    // makes it expect a key.
    std::int32_t alphaKind;
    // PNG's own numbers: 0 grey, 2 true colour, 3 palette, 6 RGBA.
    std::uint8_t colourType;
    // With a palette, one alpha byte for each leading entry, later entries being opaque; otherwise
    // the key as 16-bit samples, high byte first, one for grey and three for true colour.
    std::optional<Bytes> trns;   // nullopt: no tRNS chunk
    std::size_t paletteEntries;  // 0: no PLTE chunk
};

// Takes red first, while Bgra is filled blue first.
inline Bgra Opaque(int r, int g, int b) {
    return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(r), 255};
}
inline Bgra Grey(int v) {
    return Opaque(v, v, v);
}
constexpr Bgra kClear{0, 0, 0, 0};

// Built on the first call and kept until the program ends, so references to the cases stay valid.
inline const std::vector<ColourCase>& ColourCases() {
    static const std::vector<ColourCase> cases = {
        {"palette of 200 opaque colours",
         [] {
             return MakePixels(20, 10, [](int x, int y) {
                 const int i = y * 20 + x;
                 // 37 shares no factor with 200, so red alone differs in all 200 pixels.
                 return Opaque(i * 37 % 200, i % 7, i * 13 % 256);
             });
         },
         NoAlpha, 3, std::nullopt, 200},
        {"true colour of 300 opaque colours",
         [] {
             return MakePixels(20, 15, [](int x, int y) {
                 const int i = y * 20 + x;
                 // Green steps to 40 at i = 256, where red starts again, so all 300 colours differ
                 // and exceed a palette's 256.
                 return Opaque(i % 256, i / 256 * 40, (i * 5) % 256);
             });
         },
         NoAlpha, 2, std::nullopt, 0},
        {"grey of 100 levels",
         [] { return MakePixels(10, 10, [](int x, int y) { return Grey((y * 10 + x) * 2); }); },
         NoAlpha, 0, std::nullopt, 0},
        {"true colour with key: blue 7 unused",
         [] {
             return MakePixels(20, 16, [](int x, int y) {
                 const int i = y * 20 + x - 20;
                 // The first row is clear and the other 300 pixels differ. Blue is i % 7, so it
                 // stops at 6 and no visible pixel can equal the key 7, 7, 7.
                 return i < 0 ? kClear : Opaque(i % 256, (i / 7) % 256, i % 7);
             });
         },
         BinaryAlpha, 2, Bytes{0, 7, 0, 7, 0, 7}, 0},
        {"RGBA: one pixel of alpha 128 among 300 colours",
         [] {
             auto p = MakePixels(20, 15, [](int x, int y) {
                 const int i = y * 20 + x;
                 return Opaque(i % 256, i / 256 * 40, (i * 3) % 256);
             });
             // A key can only make a colour fully clear, so alpha 128 with this many colours needs
             // a full alpha channel.
             p.At(5, 5) = {64, 32, 16, 128};
             p.At(6, 5) = kClear;
             return p;
         },
         GradedAlpha, 6, std::nullopt, 0},
        {"RGBA: every channel takes every value, one clear pixel",
         [] {
             return MakePixels(256, 3, [](int x, int y) {
                 // The grey row alone uses up all 256 values of each channel. RGBA is expected
                 // even though a triple such as 0, 0, 7 appears in no pixel.
                 if (y == 2) return x == 0 ? kClear : Opaque(x, 0, 0);
                 return y == 0 ? Grey(x) : Opaque(255 - x, x, x * 3 % 256);
             });
         },
         BinaryAlpha, 6, std::nullopt, 0},
        {"palette: 10 colours, three partly transparent",
         [] {
             return MakePixels(10, 4, [](int x, int) {
                 // The three partly transparent colours come first, so their alphas in this order
                 // are the whole tRNS; the seven opaque entries need no bytes.
                 switch (x) {
                     case 0:
                         return Bgra{10, 20, 30, 128};
                     case 1:
                         return Bgra{100, 0, 50, 200};
                     case 2:
                         return Bgra{5, 6, 7, 64};
                     default:
                         return Opaque(x * 20, 255 - x, x);
                 }
             });
         },
         GradedAlpha, 3, Bytes{128, 200, 64}, 10},
        {"palette: 10 colours and clear pixels",
         [] {
             // The clear colour comes last in each row, yet the single tRNS byte requires it to be
             // palette entry 0.
             return MakePixels(
                 11, 3, [](int x, int) { return x == 10 ? kClear : Opaque(x * 20, 255 - x, x); });
         },
         BinaryAlpha, 3, Bytes{0}, 11},
        {"grey with key 0: no visible black",
         [] {
             return MakePixels(10, 10, [](int x, int y) {
                 // Visible levels run from 11 to 100, which leaves 0 free as the key.
                 return (x + y) % 5 == 0 ? kClear : Grey(10 + x * 9 + y);
             });
         },
         BinaryAlpha, 0, Bytes{0, 0}, 0},
        {"grey with key 3: levels 0, 1, 2 and 4 visible",
         [] {
             return MakePixels(5, 2, [](int x, int) {
                 static const int kLevel[] = {0, 1, 2, 4};
                 // The test for 4 comes first because kLevel has no fifth element. Level 3 is the
                 // lowest one unused.
                 return x == 4 ? kClear : Grey(kLevel[x]);
             });
         },
         BinaryAlpha, 0, Bytes{0, 3}, 0},
        {"grey with a key though nothing is transparent",
         [] { return MakePixels(8, 8, [](int x, int y) { return Grey(1 + x * 8 + y); }); },
         BinaryAlpha, 0, Bytes{0, 0}, 0},
        {"grey with a partly transparent level keeps the palette",
         [] {
             return MakePixels(8, 2, [](int x, int) {
                 // A grey key cannot express alpha 128, so the eight colours go into a palette
                 // with one tRNS byte.
                 return x == 0 ? Bgra{64, 64, 64, 128} : Grey(x * 30);
             });
         },
         GradedAlpha, 3, Bytes{128}, 8},
        {"one pixel", [] { return MakePixels(1, 1, [](int, int) { return Opaque(1, 2, 3); }); },
         NoAlpha, 3, std::nullopt, 1},
    };
    return cases;
}

}  // namespace png_test
