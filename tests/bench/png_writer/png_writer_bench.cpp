// WritePng on 2048 x 768 pictures (photo-like RGB, RGBA with graded alpha,
// at most 256 colours) against libpng at compression level 9 with the same
// filters: Paeth on every row for true colour, None for the palette. libpng
// is handed its rows ready made; the writer starts from the image object's
// premultiplied pixels. The "bytes" counter is the PNG's size.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/png_writer.h"

namespace {

// Get sizes both pixel buffers by these and LibpngWrite puts them in the header, so the writers
// compress pictures of equal size.
constexpr int kWidth = 2048, kHeight = 768;

enum Kind { kRgb, kRgba, kPalette };

// Smooth shapes plus sensor-like noise: compresses as photos do.
void PhotoPixel(int x, int y, std::uint32_t& seed, int rgb[3]) {
    // Unsigned arithmetic wraps at 2^32. The caller's seed moves on by one step per pixel, so the
    // noise depends on the order in which pixels are visited.
    seed = seed * 1664525u + 1013904223u;
    // The top four bits give 0 to 15, so the noise runs from -8 to 7.
    const int noise = static_cast<int>(seed >> 28) - 8;
    const double fx = x / 180.0, fy = y / 140.0;
    rgb[0] = static_cast<int>(128 + 90 * std::sin(fx) * std::cos(fy * 0.7)) + noise;
    rgb[1] = static_cast<int>(110 + 70 * std::sin(fx * 0.6 + fy)) + noise / 2;
    rgb[2] = static_cast<int>(100 + 80 * std::cos(fx * 0.3 - fy * 1.3)) - noise;
    // With the amplitudes above, the channels stay between 13 and 225; the clamp starts to matter
    // when they are raised.
    for (int c = 0; c < 3; ++c) rgb[c] = rgb[c] < 0 ? 0 : rgb[c] > 255 ? 255 : rgb[c];
}

struct Picture {
    cAlphaDIB image;
    // What libpng is given: straight rows top first, and a palette.
    std::vector<std::uint8_t> rows;
    std::size_t rowBytes = 0;
    std::vector<png_color> palette;
    int colourType = 0;
};

// Builds each picture on first use and keeps it for the life of the process; a non-null Handle
// marks it as built. The benchmarks call this before their timed loops, so building is not
// measured.
Picture& Get(Kind kind) {
    static Picture pictures[3];
    Picture& p = pictures[kind];
    if (p.image.Handle() != nullptr) return p;
    p.image.InitializeDIB(kWidth, kHeight);
    const int bpp = kind == kRgb ? 3 : kind == kRgba ? 4 : 1;
    p.rowBytes = static_cast<std::size_t>(kWidth) * bpp;
    p.rows.resize(p.rowBytes * kHeight);
    p.colourType = kind == kRgb    ? PNG_COLOR_TYPE_RGB
                   : kind == kRgba ? PNG_COLOR_TYPE_RGB_ALPHA
                                   : PNG_COLOR_TYPE_PALETTE;
    if (kind == kPalette) {
        // Red is the most significant digit in base 6: entry 47 is 1, 1, 5, which gives the colour
        // 51, 51, 255. The index formula in the pixel loop must keep this order.
        for (int i = 0; i < 216; ++i) {
            p.palette.push_back({static_cast<png_byte>(i / 36 * 51),
                                 static_cast<png_byte>(i / 6 % 6 * 51),
                                 static_cast<png_byte>(i % 6 * 51)});
        }
    }
    // The fixed start value gives the same picture in every run, so the "bytes" counters can be
    // compared.
    std::uint32_t seed = 7;
    for (int y = 0; y < kHeight; ++y) {
        // The image object stores its bottom row first: picture row 0 goes to DIB row 767, while
        // `row` counts from the top.
        std::uint8_t* dib =
            p.image.BitsPointer() + static_cast<std::size_t>(kHeight - 1 - y) * p.image.scanWidth();
        std::uint8_t* row = p.rows.data() + y * p.rowBytes;
        for (int x = 0; x < kWidth; ++x, dib += 4) {
            int rgb[3];
            PhotoPixel(x, y, seed, rgb);
            int a = 255;
            if (kind == kRgba) {
                // Alpha rises from 0 to 255 across a row, shifted by one every six rows, and
                // wraps: at x = 2047 it is 255 in row 0 and 0 in row 6.
                a = (x * 255 / (kWidth - 1) + y / 6) % 256;
            } else if (kind == kPalette) {
                // A 6 x 6 x 6 cube, so at most 216 colours.
                const int q[3] = {(rgb[0] + 25) / 51, (rgb[1] + 25) / 51, (rgb[2] + 25) / 51};
                // Adding 25 before dividing by 51 rounds to the nearest step: 140 becomes step 3,
                // colour 153.
                for (int c = 0; c < 3; ++c) rgb[c] = q[c] * 51;
                row[x] = static_cast<std::uint8_t>(q[0] * 36 + q[1] * 6 + q[2]);
            }
            // The image object holds premultiplied colours; libpng gets the
            // straight ones the writer produces from them.
            for (int c = 0; c < 3; ++c) {
                // Both divisions truncate, so the straight colour must be derived from `pre`: 200
                // at alpha 100 is stored as 78 and comes back as 198, not 200.
                const int pre = rgb[c] * a / 255;
                dib[2 - c] = static_cast<std::uint8_t>(pre);
                // A palette row has one byte per pixel, already set to the index; writing channels
                // here would overwrite it and its neighbours.
                if (kind != kPalette)
                    row[x * bpp + c] = static_cast<std::uint8_t>(a == 0 ? 0 : pre * 255 / a);
            }
            dib[3] = static_cast<std::uint8_t>(a);
            if (kind == kRgba) row[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    p.image.Alpha(kind == kRgba ? GradedAlpha : NoAlpha);
    return p;
}

void BM_WritePng(benchmark::State& state) {
    Picture& p = Get(static_cast<Kind>(state.range(0)));
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        cPNGwriter writer;
        if (!writer.WritePng(p.image, {}, out)) state.SkipWithError("WritePng failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

// libpng's write callback: the io pointer is the vector that LibpngWrite passed to
// png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// libpng at level 9; `strategy` -1 leaves libpng's own zlib strategy.
bool LibpngWrite(const Picture& p, int strategy, std::vector<std::uint8_t>& out) {
    // Append only adds, so the previous iteration's file must go first.
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value. Keep objects with
    // destructors out of the code below, since the jump would skip them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, p.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A palette picture needs its PLTE chunk, and it has to be set before png_write_info writes
    // the header chunks.
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    png_set_compression_level(png, 9);
    if (strategy >= 0) png_set_compression_strategy(png, strategy);
    png_set_filter(png, 0,
                   p.colourType == PNG_COLOR_TYPE_PALETTE ? PNG_FILTER_NONE : PNG_FILTER_PAETH);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(p.rows.data() + y * p.rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void BM_Libpng(benchmark::State& state) {
    const Picture& p = Get(static_cast<Kind>(state.range(0)));
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        if (!LibpngWrite(p, -1, out)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

// libpng with zlib's default strategy, as compress2 uses.
void BM_LibpngDefaultStrategy(benchmark::State& state) {
    const Picture& p = Get(static_cast<Kind>(state.range(0)));
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // Z_DEFAULT_STRATEGY is 0, so it passes the `strategy >= 0` test and is set explicitly.
        if (!LibpngWrite(p, Z_DEFAULT_STRATEGY, out)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

// The Arg values are Kind values, which each benchmark casts back from state.range(0) and Get uses
// as an array index.
#define PW_KINDS                   \
    ArgName("rgb0_rgba1_palette2") \
        ->Arg(kRgb)                \
        ->Arg(kRgba)               \
        ->Arg(kPalette)            \
        ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_WritePng)->PW_KINDS;
BENCHMARK(BM_Libpng)->PW_KINDS;
BENCHMARK(BM_LibpngDefaultStrategy)->PW_KINDS;

}  // namespace

BENCHMARK_MAIN();
