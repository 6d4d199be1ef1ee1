// WebP decoding: our reader (cWEBPparser into a cAlphaDIB) against libwebp
// (WebPDecode into premultiplied BGRA, MODE_bgrA, the image object's byte
// order), alone and with its own threads, on the photographs prepare-photos makes: 1600 x 1200
// lossy q80, 4032 x 3024 lossy q85, 1600 x 1200 lossless, 1600 x 1200 lossy with alpha. Every
// decoder makes a fresh picture each time (ours its image object, libwebp its own buffer), as a
// load does. Throughput is counted in output pixels x 4. The counter peak_extra_KiB is the most our
// reader's own allocations held at once during one decode, beyond the picture.
#include <benchmark/benchmark.h>
#include <webp/decode.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/webp_parser.h"
#include "tests/bench/held_memory.h"
#include "tests/bench/photos.h"

namespace {

const char* const kPhotoFiles[] = {"webp_photo_q80.webp", "webp_phone_q85.webp",
                                   "webp_photo_lossless.webp", "webp_photo_alpha.webp"};
constexpr int kKinds = 4;

const bench::Photo& FileOf(int kind) {
    return bench::PhotoOf(kind, [](int k) {
        bench::Photo p;
        p.bytes = bench::ReadPhotoFile(kPhotoFiles[k]);
        int width = 0, height = 0;
        if (!p.bytes.empty() && WebPGetInfo(p.bytes.data(), p.bytes.size(), &width, &height)) {
            p.width = static_cast<std::uint32_t>(width);
            p.height = static_cast<std::uint32_t>(height);
        }
        return p;
    });
}

bool Missing(benchmark::State& state, const bench::Photo& f) {
    return bench::Missing(state, f, "photographs not prepared (run the bench_webp_photos target)");
}

void BM_Ours(benchmark::State& state) {
    const bench::Photo& f = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, f)) return;
    std::size_t peakExtra = 0;
    for (auto _ : state) {
        cAlphaDIB dib;
        cWEBPparser parser;
        const std::size_t before = bench::StartPeak();
        parser.LoadStream(f.bytes, dib, 0, f.bytes.size());
        peakExtra = std::max(peakExtra, bench::PeakBytes() - before);
        if (dib.Handle() == nullptr) state.SkipWithError(parser.LastErrorText().c_str());
        benchmark::DoNotOptimize(dib.BitsPointer());
    }
    state.counters["peak_extra_KiB"] = static_cast<double>(peakExtra) / 1024;
    bench::CountPixels(state, f);
}

void Libwebp(benchmark::State& state, bool threads) {
    const bench::Photo& f = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, f)) return;
    for (auto _ : state) {
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        config.output.colorspace = MODE_bgrA;
        config.options.use_threads = threads ? 1 : 0;
        if (WebPDecode(f.bytes.data(), f.bytes.size(), &config) != VP8_STATUS_OK)
            state.SkipWithError("libwebp failed");
        benchmark::DoNotOptimize(config.output.u.RGBA.rgba);
        WebPFreeDecBuffer(&config.output);
    }
    bench::CountPixels(state, f);
}

void BM_Libwebp(benchmark::State& state) {
    Libwebp(state, false);
}
// libwebp's own second thread (its loop filter beside the decode), the peer
// of our lossy decoder's two threads.
void BM_LibwebpThreads(benchmark::State& state) {
    Libwebp(state, true);
}

void Kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind"});
    for (int k = 0; k < kKinds; ++k) b->Arg(k);
    b->Unit(benchmark::kMillisecond);
    // PW_BENCH_ITERATIONS=N runs every decode exactly N times: instruction
    // counts under callgrind (tests/bench/compare --count).
    if (const char* n = std::getenv("PW_BENCH_ITERATIONS")) b->Iterations(std::atoi(n));
}

BENCHMARK(BM_Ours)->Apply(Kinds);
BENCHMARK(BM_Libwebp)->Apply(Kinds);
BENCHMARK(BM_LibwebpThreads)->Apply(Kinds);

}  // namespace

BENCHMARK_MAIN();
