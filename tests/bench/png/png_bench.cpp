// PNG decoding: our reader (cPNGparser into a cAlphaDIB) against libpng,
// libspng and stb_image, each producing 8-bit four-channel pixels from the
// same files: 2048 x 768 pictures written by libpng at its default settings
// (photo-like RGB, RGBA, palette, grey, and the RGB picture interlaced), and
// a real photograph in the same five encodings when `prepare-photos` has
// made them (kinds 5 to 9; see CMakeLists.txt). Every decoder makes a fresh
// picture each time (our reader its image object, the peers a new pixel
// buffer), as a load does. Throughput is counted in output pixels x 4.
//
// With PW_BENCH_FRESH=1 in the environment, every allocation of 128 KiB or
// more gets fresh pages from the system, as a program's single load does,
// rather than memory the allocator kept from the last decode. The counter
// peak_extra_KiB is the most our reader's own allocations held at once
// during one decode, beyond the picture. Also Render's own bilinear scale of
// a 2048 x 768 picture to 367 x 183.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <stb/stb_image.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/png_parser.h"
#include "tests/bench/held_memory.h"
#include "tests/bench/photos.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 2048, kH = 768;

enum Kind { kPhoto, kRgba, kPalette, kGrey, kAdam7, kFirstRealPhoto };

// The real photograph's encodings, in the order of the synthetic kinds.
const char* const kPhotoFiles[] = {"photo_rgb.png", "photo_rgba.png", "photo_palette.png",
                                   "photo_grey.png", "photo_adam7.png"};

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

const bench::Photo& FileOf(int kind) {
    return bench::PhotoOf(kind, [](int k) {
        bench::Photo p;
        p.bytes = k < kFirstRealPhoto ? MakePng(static_cast<Kind>(k))
                                      : bench::ReadPhotoFile(kPhotoFiles[k - kFirstRealPhoto]);
        if (p.bytes.size() > 24) {
            p.width = std::uint32_t{p.bytes[16]} << 24 | p.bytes[17] << 16 | p.bytes[18] << 8 |
                      p.bytes[19];
            p.height = std::uint32_t{p.bytes[20]} << 24 | p.bytes[21] << 16 | p.bytes[22] << 8 |
                       p.bytes[23];
        }
        return p;
    });
}

bool Missing(benchmark::State& state, const bench::Photo& f) {
    return bench::Missing(state, f, "photograph not prepared (run the bench_photos target)");
}

void BM_Ours(benchmark::State& state) {
    const bench::Photo& f = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, f)) return;
    std::size_t peakExtra = 0;
    for (auto _ : state) {
        cAlphaDIB dib;
        cPNGparser parser;
        const std::size_t before = bench::StartPeak();
        parser.LoadStream(f.bytes, dib, 0, f.bytes.size(), 0);
        peakExtra = std::max(peakExtra, bench::PeakBytes() - before);
        if (dib.Handle() == nullptr) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(dib.BitsPointer());
    }
    state.counters["peak_extra_KiB"] = static_cast<double>(peakExtra) / 1024;
    bench::CountPixels(state, f);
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
    const bench::Photo& file = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, file)) return;
    const Bytes& f = file.bytes;
    const int w = file.width, h = file.height;
    std::vector<png_bytep> rows(h);
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> pixels(
            new std::uint8_t[static_cast<std::size_t>(w) * h * 4]);
        for (int y = 0; y < h; ++y) rows[y] = &pixels[static_cast<std::size_t>(y) * w * 4];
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
    bench::CountPixels(state, file);
}

void BM_Spng(benchmark::State& state) {
    const bench::Photo& file = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, file)) return;
    const Bytes& f = file.bytes;
    const std::size_t n = static_cast<std::size_t>(file.width) * file.height * 4;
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
    bench::CountPixels(state, file);
}

void BM_Stb(benchmark::State& state) {
    const bench::Photo& file = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, file)) return;
    const Bytes& f = file.bytes;
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* p = stbi_load_from_memory(f.data(), static_cast<int>(f.size()), &w, &h, &n, 4);
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    bench::CountPixels(state, file);
}

void Kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind"});
    for (int k = kPhoto; k < kFirstRealPhoto + 5; ++k) b->Arg(k);
    b->Unit(benchmark::kMillisecond);
    // PW_BENCH_ITERATIONS=N runs every decode exactly N times: instruction
    // counts under callgrind (tests/bench/compare --count).
    if (const char* n = std::getenv("PW_BENCH_ITERATIONS")) b->Iterations(std::atoi(n));
}

BENCHMARK(BM_Ours)->Apply(Kinds);
BENCHMARK(BM_Libpng)->Apply(Kinds);
BENCHMARK(BM_Spng)->Apply(Kinds);
BENCHMARK(BM_Stb)->Apply(Kinds);

// The application's kind of preview: a 2048 x 768 picture into a 367 x 183
// box, bilinear, on the engine's own path.
void BM_RenderBilinearScale(benchmark::State& state) {
    cAlphaDIB picture, host;
    const Bytes& f = FileOf(kRgba).bytes;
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

int main(int argc, char** argv) {
    if (const char* fresh = std::getenv("PW_BENCH_FRESH"); fresh != nullptr && *fresh == '1') {
        // Fixed thresholds also stop glibc from raising them as memory is freed.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
