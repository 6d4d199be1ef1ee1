// PNG decoding: our reader (cPNGparser into a cAlphaDIB) against libpng,
// libspng and stb_image, each producing 8-bit four-channel pixels from the
// same files: 2048 x 768 pictures written by libpng at its default settings
// (photo-like RGB, RGBA, palette, grey, and the RGB picture interlaced).
// Every decoder makes a fresh picture each time (our reader its image object,
// the peers a new pixel buffer), as a load does. Throughput is counted in
// output pixels x 4. Also Render's own bilinear
// scale of a 2048 x 768 picture to 367 x 183.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/png_parser.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 2048, kH = 768;

enum Kind { kPhoto, kRgba, kPalette, kGrey, kAdam7 };

// A smooth picture with sensor-like noise.
std::uint8_t Channel(int x, int y, int c, std::mt19937& rng) {
    const double v = 128 + 90 * std::sin(x * 0.004 + c) * std::cos(y * 0.006 - c) +
                     20 * std::sin((x + y) * 0.05);
    return static_cast<std::uint8_t>(std::clamp(v + static_cast<int>(rng() % 7) - 3, 0.0, 255.0));
}

void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes MakePng(Kind kind) {
    std::mt19937 rng(42);
    int type = PNG_COLOR_TYPE_RGB, channels = 3;
    if (kind == kRgba) type = PNG_COLOR_TYPE_RGB_ALPHA, channels = 4;
    if (kind == kPalette) type = PNG_COLOR_TYPE_PALETTE, channels = 1;
    if (kind == kGrey) type = PNG_COLOR_TYPE_GRAY, channels = 1;
    std::vector<Bytes> rows(kH, Bytes(static_cast<std::size_t>(kW) * channels));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &rows[y][static_cast<std::size_t>(x) * channels];
            if (kind == kPalette) {
                p[0] = static_cast<std::uint8_t>((Channel(x, y, 0, rng) / 16) * 16 +
                                                 Channel(x, y, 1, rng) / 16);
            } else {
                for (int c = 0; c < channels; ++c) p[c] = Channel(x, y, c, rng);
                if (kind == kRgba) p[3] = static_cast<std::uint8_t>(255 - (x * 255 / kW) / 2);
            }
        }
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, WriteCallback, nullptr);
    png_set_IHDR(png, info, kW, kH, 8, type,
                 kind == kAdam7 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind == kPalette) {
        png_color palette[256];
        for (int i = 0; i < 256; ++i)
            palette[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)};
        png_set_PLTE(png, info, palette, 256);
    }
    png_write_info(png, info);
    std::vector<png_bytep> ptrs;
    for (auto& r : rows) ptrs.push_back(r.data());
    png_write_image(png, ptrs.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

const Bytes& File(Kind kind) {
    static std::map<Kind, Bytes> files;
    auto it = files.find(kind);
    if (it == files.end()) it = files.emplace(kind, MakePng(kind)).first;
    return it->second;
}

void Count(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kW * kH * 4);
}

void BM_Ours(benchmark::State& state) {
    const Bytes& f = File(static_cast<Kind>(state.range(0)));
    for (auto _ : state) {
        cAlphaDIB dib;
        cPNGparser parser;
        parser.LoadStream(f, dib, 0, f.size(), 0);
        if (dib.Handle() == nullptr) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(dib.BitsPointer());
    }
    Count(state);
}

struct ReadState {
    const Bytes* data;
    std::size_t pos;
};

void ReadCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    std::memcpy(out, s->data->data() + s->pos, length);
    s->pos += length;
}

void BM_Libpng(benchmark::State& state) {
    const Bytes& f = File(static_cast<Kind>(state.range(0)));
    std::vector<png_bytep> rows(kH);
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> pixels(
            new std::uint8_t[static_cast<std::size_t>(kW) * kH * 4]);
        for (int y = 0; y < kH; ++y) rows[y] = &pixels[static_cast<std::size_t>(y) * kW * 4];
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        ReadState rs{&f, 0};
        png_set_read_fn(png, &rs, ReadCallback);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
    Count(state);
}

void BM_Spng(benchmark::State& state) {
    const Bytes& f = File(static_cast<Kind>(state.range(0)));
    const std::size_t n = static_cast<std::size_t>(kW) * kH * 4;
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[n]);
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, f.data(), f.size());
        if (spng_decode_image(ctx, pixels.get(), n, SPNG_FMT_RGBA8, 0) != 0) {
            state.SkipWithError("spng failed");
        }
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(pixels.get());
    }
    Count(state);
}

void BM_Stb(benchmark::State& state) {
    const Bytes& f = File(static_cast<Kind>(state.range(0)));
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* p = stbi_load_from_memory(f.data(), static_cast<int>(f.size()), &w, &h, &n, 4);
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    Count(state);
}

void Kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind"});
    for (int k = kPhoto; k <= kAdam7; ++k) b->Arg(k);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Ours)->Apply(Kinds);
BENCHMARK(BM_Libpng)->Apply(Kinds);
BENCHMARK(BM_Spng)->Apply(Kinds);
BENCHMARK(BM_Stb)->Apply(Kinds);

// The application's kind of preview: a 2048 x 768 picture into a 367 x 183
// box, bilinear, on the engine's own path.
void BM_RenderBilinearScale(benchmark::State& state) {
    cAlphaDIB picture, host;
    const Bytes& f = File(kRgba);
    cPNGparser parser;
    parser.LoadStream(f, picture, 0, f.size(), 0);
    host.InitializeDIB(367, 183);
    picture.isAlphaBlendFriendly(false);
    picture.HighQualityInterpolation(true);
    for (auto _ : state) {
        picture.Render(nullptr, 0, 0, 367, 183, 0, 0, 0, 0, 100, true, true, &host);
        benchmark::DoNotOptimize(host.BitsPointer());
    }
}
BENCHMARK(BM_RenderBilinearScale)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
