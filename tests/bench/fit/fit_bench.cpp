// A 4:3 phone photo (4032 x 3024, and a small 640 x 480 one that is
// enlarged) fitted to the game's 2048 x 768 background slot with its
// 1280 x 480 region: our fit against stb_image_resize (v1) doing the same
// task on the same pixels in the same run.
//
// The task, for both: the picture is scaled to 1280 x 960 and centred on
// the region, so slot rows 0-719 show the picture's lower three quarters and
// slot columns 0-1279 its full width; columns 1280-2047 repeat column 1279
// and rows 720-767 repeat row 719. stb is given exactly that part of the
// picture (stbir_resize_region, s 0-1, t 0-0.75 of the rows as they lie in
// memory, bottom row first, which flips picture and slot alike), writes the
// 1280 x 720 pixels straight into the slot's rows and is followed by the
// same edge fill. Both work on the stored values as they are: stb is told
// the pixels are premultiplied and linear, so it neither premultiplies nor
// converts gamma; it clamps at the edges. Both allocate their work memory
// inside the call. The filters: ours is Lanczos-3, 18-19 taps per axis
// when the big photo shrinks and 6 when the small one is enlarged; stb's
// sharpest, Catmull-Rom, and its own default for shrinking, Mitchell, both
// reach 2 instead of 3 (about 13 and 4 taps), so stb does a third fewer
// multiply-adds. The counter psnr_vs_fit compares each stb slot with ours
// (they differ by the filter only). BM_FitPlain is our fit on the SSE2
// loops every x86-64 processor has. Our counter work_KiB is the most
// memory one fit held at once through operator new, beyond the picture and
// the slot.
//
// BM_Place: mode 0 is fill at 30 %, 40 % zoomed 1.5 times, 1 fit (bands),
// 2 stretch.
//
// Run with --benchmark_repetitions=9 --benchmark_enable_random_interleaving
// --benchmark_report_aggregates_only and quote the medians: on a shared
// machine the load changes within a run, and interleaving spreads it over
// both sides.
#include <benchmark/benchmark.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "imaging/pixels/cpu_features.h"
#include "imaging/pixels/fit.h"
#include "tests/bench/held_memory.h"

namespace {

constexpr std::uint32_t kSlotW = 2048, kSlotH = 768, kRegionW = 1280, kRegionH = 480;
constexpr std::uint32_t kShownW = 1280, kShownH = 720;  // slot pixels on the picture
constexpr std::size_t kSlotBytes = std::size_t{kSlotW} * kSlotH * 4;

// Smooth colour with sensor-like noise and some hard edges, opaque.
const std::vector<std::uint8_t>& Photo(std::uint32_t w, std::uint32_t h) {
    static std::map<std::uint32_t, std::vector<std::uint8_t>> photos;
    std::vector<std::uint8_t>& p = photos[w];
    if (!p.empty()) return p;
    p.resize(std::size_t{w} * h * 4);
    std::mt19937 rng(42);
    std::uint8_t* px = p.data();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x, px += 4) {
            const double edge = (x / 97 + y / 61) % 2 ? 30 : -30;
            for (int c = 0; c < 3; ++c) {
                const double v = 128 + 80 * std::sin(x * 3.0 / w + c) * std::cos(y * 4.0 / h - c) +
                                 edge + static_cast<int>(rng() % 9) - 4;
                px[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
            px[3] = 255;
        }
    }
    return p;
}

std::uint32_t Height(std::uint32_t w) {
    return w / 4 * 3;
}

void Fit(const std::vector<std::uint8_t>& photo, std::uint32_t w, std::vector<std::uint8_t>& slot) {
    const fit::Error e =
        fit::FitToSlot({photo.data(), photo.size(), w, Height(w)}, {kRegionW, kRegionH},
                       {slot.data(), slot.size(), kSlotW, kSlotH});
    if (e != fit::Error::None) std::abort();
}

void Stb(const std::vector<std::uint8_t>& photo, std::uint32_t w, stbir_filter filter,
         std::vector<std::uint8_t>& slot) {
    const std::size_t rowBytes = std::size_t{kSlotW} * 4;
    // Slot row 719 from the top is row 48 from the bottom.
    std::uint8_t* shown = slot.data() + (kSlotH - kShownH) * rowBytes;
    if (!stbir_resize_region(photo.data(), static_cast<int>(w), static_cast<int>(Height(w)),
                             static_cast<int>(w * 4), shown, kShownW, kShownH,
                             static_cast<int>(rowBytes), STBIR_TYPE_UINT8, 4, 3,
                             STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                             filter, filter, STBIR_COLORSPACE_LINEAR, nullptr, 0, 0, 1, 0.75f))
        std::abort();
    for (std::uint32_t y = 0; y < kShownH; ++y) {
        std::uint8_t* row = shown + y * rowBytes;
        for (std::uint32_t x = kShownW; x < kSlotW; ++x)
            std::memcpy(row + x * 4, row + (kShownW - 1) * 4, 4);
    }
    for (std::uint32_t y = 0; y < kSlotH - kShownH; ++y)
        std::memcpy(slot.data() + y * rowBytes, shown, rowBytes);
}

double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        squares += d * d;
    }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255 * a.size() / squares);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("w")->Arg(4032)->Arg(640)->Unit(benchmark::kMillisecond);
}

void RunFit(benchmark::State& state, cpu::Level level) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint8_t>& photo = Photo(w, Height(w));
    std::vector<std::uint8_t> slot(kSlotBytes);
    cpu::LimitTo(level);
    for (auto _ : state) {
        Fit(photo, w, slot);
        benchmark::DoNotOptimize(slot.data());
        benchmark::ClobberMemory();
    }
    const std::size_t before = bench::StartPeak();
    Fit(photo, w, slot);
    state.counters["work_KiB"] = static_cast<double>(bench::PeakBytes() - before) / 1024;
    cpu::LimitTo(cpu::Level::Avx512);
}

void BM_Fit(benchmark::State& state) {
    RunFit(state, cpu::Level::Avx512);
}
BENCHMARK(BM_Fit)->Apply(Sizes);

void BM_FitPlain(benchmark::State& state) {
    RunFit(state, cpu::Level::Sse2);
}
BENCHMARK(BM_FitPlain)->Apply(Sizes);

// The player's placements beside the fit: fill moved and zoomed (the same
// filter on real-number geometry), fit with its bands (the picture is also
// averaged down and blurred for them), stretch.
void BM_Place(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const fit::Placement placements[] = {{fit::Mode::Fill, 30, 40, 1.5},
                                         {fit::Mode::Fit, 50, 50, 1},
                                         {fit::Mode::Stretch, 50, 50, 1}};
    const fit::Placement& p = placements[state.range(1)];
    const std::vector<std::uint8_t>& photo = Photo(w, Height(w));
    std::vector<std::uint8_t> slot(kSlotBytes);
    const auto place = [&] {
        if (fit::FitToSlot({photo.data(), photo.size(), w, Height(w)}, {kRegionW, kRegionH},
                           {slot.data(), slot.size(), kSlotW, kSlotH}, p) != fit::Error::None)
            std::abort();
    };
    for (auto _ : state) {
        place();
        benchmark::DoNotOptimize(slot.data());
        benchmark::ClobberMemory();
    }
    const std::size_t before = bench::StartPeak();
    place();
    state.counters["work_KiB"] = static_cast<double>(bench::PeakBytes() - before) / 1024;
}
BENCHMARK(BM_Place)
    ->ArgNames({"w", "mode"})
    ->ArgsProduct({{4032, 640}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void RunStb(benchmark::State& state, stbir_filter filter) {
    const auto w = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint8_t>& photo = Photo(w, Height(w));
    std::vector<std::uint8_t> slot(kSlotBytes), ours(kSlotBytes);
    for (auto _ : state) {
        Stb(photo, w, filter, slot);
        benchmark::DoNotOptimize(slot.data());
        benchmark::ClobberMemory();
    }
    Fit(photo, w, ours);
    state.counters["psnr_vs_fit"] = Psnr(slot, ours);
}

void BM_StbCatmullRom(benchmark::State& state) {
    RunStb(state, STBIR_FILTER_CATMULLROM);
}
BENCHMARK(BM_StbCatmullRom)->Apply(Sizes);

void BM_StbMitchell(benchmark::State& state) {
    RunStb(state, STBIR_FILTER_MITCHELL);
}
BENCHMARK(BM_StbMitchell)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
