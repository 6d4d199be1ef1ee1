// The image object's pixel effects and its bilinear Resize on a 2048 x 768
// photograph-like picture (smooth colour with sensor-like noise, opaque).
// The effects work in place and are counted in bytes of the picture per
// second beside memcpy of the same picture into another buffer. Resize is
// timed with its new image (made and erased, as Resize does) beside
// stb_image_resize's triangle filter on premultiplied pixels into a fresh
// buffer; the copy of the source each of our runs needs is not timed.
#include <benchmark/benchmark.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "imaging/alpha_dib.h"

namespace {

constexpr int kW = 2048, kH = 768;
constexpr std::int64_t kBytes = std::int64_t{kW} * kH * 4;

std::uint8_t Channel(int x, int y, int c, std::mt19937& rng) {
    const double v = 128 + 90 * std::sin(x * 0.004 + c) * std::cos(y * 0.006 - c) +
                     20 * std::sin((x + y) * 0.05);
    return static_cast<std::uint8_t>(std::clamp(v + static_cast<int>(rng() % 7) - 3, 0.0, 255.0));
}

const cAlphaDIB& Photo() {
    static cAlphaDIB* photo = [] {
        auto* dib = new cAlphaDIB;
        dib->InitializeDIB(kW, kH);
        std::mt19937 rng(42);
        std::uint8_t* p = dib->BitsPointer();
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x, p += 4) {
                for (int c = 0; c < 3; ++c) p[c] = Channel(x, y, c, rng);
                p[3] = 255;
            }
        }
        dib->Alpha(NoAlpha);
        dib->SetImageType(Bitmap);
        return dib;
    }();
    return *photo;
}

std::unique_ptr<cAlphaDIB> Copy() {
    std::unique_ptr<cAlphaDIB> copy;
    const_cast<cAlphaDIB&>(Photo()).CopyImageTo(copy);
    copy->HighQualityInterpolation(true);
    return copy;
}

void BM_Memcpy(benchmark::State& state) {
    const cAlphaDIB& photo = Photo();
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[kBytes]);
    for (auto _ : state) {
        std::memcpy(out.get(), photo.BitsPointer(), kBytes);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

template <class Effect>
void RunEffect(benchmark::State& state, Effect effect) {
    std::unique_ptr<cAlphaDIB> dib = Copy();
    for (auto _ : state) {
        if (!effect(*dib)) state.SkipWithError("effect failed");
        benchmark::DoNotOptimize(dib->BitsPointer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_MakeGrayScale(benchmark::State& state) {
    RunEffect(state, [](cAlphaDIB& d) { return d.MakeGrayScale(0); });
}
BENCHMARK(BM_MakeGrayScale)->Unit(benchmark::kMicrosecond);

// Lightening and darkening in turn, so the picture does not run to white.
void BM_MakeLighterDarker(benchmark::State& state) {
    float percent = 20;
    RunEffect(state, [&](cAlphaDIB& d) {
        percent = -percent;
        return d.MakeLighterDarker(percent);
    });
}
BENCHMARK(BM_MakeLighterDarker)->Unit(benchmark::kMicrosecond);

void BM_BlendToColor(benchmark::State& state) {
    RunEffect(state, [](cAlphaDIB& d) { return d.BlendToColor(0x3060C0, 33); });
}
BENCHMARK(BM_BlendToColor)->Unit(benchmark::kMicrosecond);

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h"});
    b->Args({1024, 384});
    b->Args({4096, 1536});
    b->Args({1280, 480});   // ratios that land between source pixels
    b->Args({3000, 1125});
    b->Unit(benchmark::kMillisecond);
}

void BM_Resize(benchmark::State& state) {
    const auto w = static_cast<std::int32_t>(state.range(0));
    const auto h = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<cAlphaDIB> dib = Copy();
        state.ResumeTiming();
        if (!dib->Resize(w, h)) state.SkipWithError("Resize failed");
        benchmark::DoNotOptimize(dib->BitsPointer());
        state.PauseTiming();
        dib.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Resize)->Apply(Sizes);

void BM_StbResize(benchmark::State& state) {
    const auto w = static_cast<int>(state.range(0));
    const auto h = static_cast<int>(state.range(1));
    const cAlphaDIB& photo = Photo();
    for (auto _ : state) {
        auto* out = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w) * h * 4));
        if (!stbir_resize_uint8_generic(photo.BitsPointer(), kW, kH, kW * 4, out, w, h, w * 4, 4, 3,
                                        STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                        STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr)) {
            state.SkipWithError("stb failed");
        }
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
}
BENCHMARK(BM_StbResize)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
