// JPEG decoding of phone-sized photographs (4032 x 3024, made by
// prepare-jpegs from the PNG benchmark's real photograph): our reader
// (cJPGparser into a cAlphaDIB, as a load does) against libjpeg-turbo into
// blue-green-red-alpha (JCS_EXT_BGRA, its defaults: the accurate integer
// IDCT, smooth upsampling) and stb_image (four channels). Every decoder
// makes a fresh picture each time. Kinds: 4:4:4 q95, 4:2:0 q85, grey,
// progressive 4:2:0 and 4:2:0 with restart markers. Throughput is counted
// in output pixels x 4; peak_extra_KiB is the most our reader's own
// allocations through operator new held at once during one decode, beyond
// the picture, and work_KiB the memory its header says the decode takes.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

// After <cstdio>: the header uses FILE and size_t without including them.
#include <jpeglib.h>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/jpeg_decode.h"
#include "imaging/jpg_parser.h"
#include "tests/bench/held_memory.h"
#include "tests/bench/photos.h"

namespace {

const char* const kFiles[] = {"phone_444_q95.jpg", "phone_420_q85.jpg", "phone_grey.jpg",
                              "phone_progressive_420.jpg", "phone_restart_420.jpg"};
constexpr int kKinds = 5;

const bench::Photo& FileOf(int kind) {
    return bench::PhotoOf(kind, [](int k) {
        bench::Photo p;
        p.bytes = bench::ReadPhotoFile(kFiles[k]);
        if (const auto info = jpeg::ReadJpegInfo(p.bytes)) {
            p.width = info->width;
            p.height = info->height;
        }
        return p;
    });
}

bool Missing(benchmark::State& state, const bench::Photo& f) {
    return bench::Missing(state, f, "photographs not prepared (run the bench_jpeg_photos target)");
}

void BM_Ours(benchmark::State& state) {
    const bench::Photo& f = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, f)) return;
    std::size_t peakExtra = 0;
    for (auto _ : state) {
        cAlphaDIB dib;
        cJPGparser parser;
        const std::size_t before = bench::StartPeak();
        if (!parser.LoadStream(f.bytes, dib, 0, f.bytes.size()))
            state.SkipWithError(jpeg::ErrorName(parser.LastError()));
        peakExtra = std::max(peakExtra, bench::PeakBytes() - before);
        benchmark::DoNotOptimize(dib.BitsPointer());
    }
    state.counters["peak_extra_KiB"] = static_cast<double>(peakExtra) / 1024;
    // What the reader says it needs beyond the picture (from the system
    // too, such as a progressive picture's coefficients, which operator new
    // does not see).
    if (const auto info = jpeg::ReadJpegInfo(f.bytes))
        state.counters["work_KiB"] = static_cast<double>(info->workBytes) / 1024;
    bench::CountPixels(state, f);
}

struct Trap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1);
}

void BM_Libjpeg(benchmark::State& state) {
    const bench::Photo& f = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, f)) return;
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> pixels(
            new std::uint8_t[std::size_t{f.width} * f.height * 4]);
        jpeg_decompress_struct info{};
        Trap trap;
        info.err = jpeg_std_error(&trap.pub);
        trap.pub.error_exit = OnError;
        jpeg_create_decompress(&info);
        if (setjmp(trap.jump) == 0) {
            jpeg_mem_src(&info, f.bytes.data(), static_cast<unsigned long>(f.bytes.size()));
            jpeg_read_header(&info, TRUE);
            info.out_color_space = JCS_EXT_BGRA;
            jpeg_start_decompress(&info);
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = pixels.get() + std::size_t{info.output_scanline} * f.width * 4;
                jpeg_read_scanlines(&info, &row, 1);
            }
            jpeg_finish_decompress(&info);
        } else {
            state.SkipWithError("libjpeg-turbo failed");
        }
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.get());
    }
    bench::CountPixels(state, f);
}

void BM_Stb(benchmark::State& state) {
    const bench::Photo& f = FileOf(static_cast<int>(state.range(0)));
    if (Missing(state, f)) return;
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* p =
            stbi_load_from_memory(f.bytes.data(), static_cast<int>(f.bytes.size()), &w, &h, &n, 4);
        if (p == nullptr) state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    bench::CountPixels(state, f);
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
BENCHMARK(BM_Libjpeg)->Apply(Kinds);
BENCHMARK(BM_Stb)->Apply(Kinds);

}  // namespace

// PW_BENCH_HEAP=reuse: pictures from the heap's own memory, not fresh
// mappings each time (PW_BENCH_HEAP=fresh or unset, as a load makes them).
// A fresh 48 MB picture is some 12,000 new pages that the kernel faults in
// and zeroes for every decoder alike; with them the decoders' own
// differences are a smaller part of each time. tests/bench/compare jpeg
// shows both.
// Either way the thresholds are fixed: glibc would otherwise raise them as
// large blocks are freed, and a picture would come fresh or reused by what
// ran before it.
int main(int argc, char** argv) {
    if (const char* heap = std::getenv("PW_BENCH_HEAP"); heap && std::string(heap) == "reuse") {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    } else {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
