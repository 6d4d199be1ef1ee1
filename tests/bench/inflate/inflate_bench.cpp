// The built-in inflater against zlib (`inflate` and `uncompress`) and
// libdeflate on the same zlib streams: PNG image data of a photo-like
// 2048 x 768 picture, English text, and a large mostly repetitive buffer.
// Throughput is counted in inflated bytes.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "imaging/codecs/inflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Filtered RGB rows of a smooth picture with sensor-like noise, filter type
// Paeth or Sub per row as a PNG writer would choose them.
Bytes PhotoPngRows() {
    constexpr int kW = 2048, kH = 768;
    // A fixed seed gives the same picture, and so the same stream, on each run.
    std::mt19937 rng(2024);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kW) * kH * 3);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const double fx = x / 2048.0, fy = y / 768.0;
            const double base =
                128 + 60 * std::sin(fx * 9 + fy * 3) + 40 * std::cos(fy * 11 - fx * 2);
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
            // The noise is -3 to 3. Clamping comes before the cast because converting a double
            // outside the byte range is undefined.
            p[0] = static_cast<std::uint8_t>(
                std::clamp(base + 30 * fy + int(rng() % 7) - 3, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(
                std::clamp(base * 0.8 + 20 * fx + int(rng() % 7) - 3, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(
                std::clamp(255 - base * 0.6 + int(rng() % 7) - 3, 0.0, 255.0));
        }
    }
    Bytes rows;
    const std::size_t stride = kW * 3;
    for (int y = 0; y < kH; ++y) {
        const std::uint8_t* cur = &rgb[y * stride];
        const std::uint8_t* up = y ? &rgb[(y - 1) * stride] : nullptr;
        // The first row has no row above it, so it takes Sub, as does every third row after it.
        // The byte pushed next is PNG's filter type, 4 for Paeth and 1 for Sub.
        const bool paeth = up && y % 3 != 0;
        rows.push_back(paeth ? 4 : 1);
        for (std::size_t i = 0; i < stride; ++i) {
            // The left neighbour is three bytes back, the same channel of the previous pixel, and
            // counts as 0 at the left edge.
            const int a = i >= 3 ? cur[i - 3] : 0;
            int pred = a;
            if (paeth) {
                const int b = up[i], c = i >= 3 ? up[i - 3] : 0;
                // These are the distances of a, b and c from a + b - c, with that sum cancelled
                // out. For a=10, b=20, c=12 they are 8, 2 and 6, so b is the prediction. Ties go
                // to a, then b.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            // The difference wraps modulo 256: 5 - 10 is stored as 251, and a decoder adding 10
            // gets 5 back.
            rows.push_back(static_cast<std::uint8_t>(cur[i] - pred));
        }
    }
    return rows;
}

Bytes Text() {
    // The licence texts every Debian system carries, repeated to about 4 MiB.
    Bytes text;
    for (const char* f :
         {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
          "/usr/share/common-licenses/GPL-2", "/usr/share/common-licenses/MPL-2.0"}) {
        std::ifstream in(f, std::ios::binary);
        // A file that cannot be opened adds nothing.
        text.insert(text.end(), std::istreambuf_iterator<char>(in),
                    std::istreambuf_iterator<char>());
    }
    // Without this fallback an empty text would make one zero, and the loop below would never grow
    // it.
    if (text.empty()) text.assign(100000, 'x');
    const std::size_t one = text.size();
    while (text.size() < (4u << 20)) text.insert(text.end(), text.begin(), text.begin() + one);
    return text;
}

Bytes Repetitive() {
    // Runs, short periods and copies of earlier records: 16 MiB.
    std::mt19937 rng(3);
    Bytes out;
    // The size is tested only between rounds, so the result can pass 16 MiB by part of one round.
    while (out.size() < (16u << 20)) {
        switch (rng() % 4) {
            case 0:
                out.insert(out.end(), 64 + rng() % 4000, static_cast<std::uint8_t>(rng() % 4));
                break;
            case 1: {
                // A period of 3 gives 0, 17, 34, 0, 17, 34 and so on.
                const unsigned period = 2 + rng() % 6, n = 100 + rng() % 2000;
                for (unsigned i = 0; i < n; ++i)
                    out.push_back(static_cast<std::uint8_t>(i % period * 17));
                break;
            }
            case 2:
                // The copy starts 1000 to 60999 bytes back, so this limit keeps from inside the
                // buffer; until then the case adds nothing. Distances above 32768 lie outside
                // deflate's window, so the compressor cannot reach such a copy's source directly.
                if (out.size() > 70000) {
                    const std::size_t from = out.size() - 1000 - rng() % 60000,
                                      n = 200 + rng() % 5000;
                    for (std::size_t i = 0; i < n; ++i) out.push_back(out[from + i]);
                }
                break;
            default:
                for (int i = 0; i < 20; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    return out;
}

struct Input {
    Bytes raw;
    Bytes z;
};

Input Make(Bytes raw, int level) {
    // compressBound gives the worst-case size. compress2 then overwrites n with the real length,
    // and the resize drops the unused tail.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    Bytes z(n);
    compress2(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()), level);
    z.resize(n);
    return {std::move(raw), std::move(z)};
}

// Each input is made on first use, so that a run of one benchmark makes
// only its own.
const Input& Get(int which) {
    // Kept until the program ends, so all decoders given the same index read the same stream.
    static Input inputs[3];
    Input& in = inputs[which];
    // An empty z marks an input not yet made, as a finished zlib stream always has at least its
    // header and checksum.
    if (in.z.empty()) {
        in = which == 0   ? Make(PhotoPngRows(), 9)
             : which == 1 ? Make(Text(), 6)
                          : Make(Repetitive(), 6);
    }
    return in;
}

// The order must match the indexes in Get.
const char* const kNames[] = {"png_photo_2048x768", "text", "repetitive"};

void Report(benchmark::State& state, const Input& in) {
    // Called after the timing loop, when iterations() is final. The label's ratio is raw size over
    // compressed size, cut to five characters, so 2.345678 shows as 2.345.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.raw.size()));
    state.SetLabel(kNames[state.range(0)] + std::string(" ratio ") +
                   std::to_string(static_cast<double>(in.raw.size()) / in.z.size()).substr(0, 5));
}

void BM_InflateData(benchmark::State& state) {
    const Input& in = Get(static_cast<int>(state.range(0)));
    // Allocated once, outside the loop, so the time covers decoding and not the making of the
    // buffer.
    Bytes out(in.raw.size());
    for (auto _ : state) {
        if (!inflater::InflateData(in.z, out.data(), out.size())) state.SkipWithError("failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Compared after the loop to keep it out of the timing; it checks what the last iteration
    // left.
    if (out != in.raw) state.SkipWithError("wrong output");
    Report(state, in);
}

void BM_ZlibInflate(benchmark::State& state) {
    const Input& in = Get(static_cast<int>(state.range(0)));
    Bytes out(in.raw.size());
    for (auto _ : state) {
        // Zeroed fields make zlib use its default allocator. Setup and inflateEnd are inside the
        // loop, so their cost is part of the measured time.
        z_stream z{};
        inflateInit(&z);
        z.next_in = const_cast<Bytef*>(in.z.data());
        z.avail_in = static_cast<uInt>(in.z.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // Z_FINISH asks for the whole stream in one call, which works because out has exactly the
        // inflated size. Any result but Z_STREAM_END means the stream did not finish.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in);
}

void BM_ZlibUncompress(benchmark::State& state) {
    const Input& in = Get(static_cast<int>(state.range(0)));
    Bytes out(in.raw.size());
    for (auto _ : state) {
        // uncompress takes the buffer's capacity in n and writes the produced length back, so n is
        // set afresh each time.
        uLongf n = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &n, in.z.data(), static_cast<uLong>(in.z.size())) != Z_OK) {
            state.SkipWithError("failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in);
}

void BM_Libdeflate(benchmark::State& state) {
    const Input& in = Get(static_cast<int>(state.range(0)));
    Bytes out(in.raw.size());
    // One decompressor serves all iterations, so its allocation is not timed, unlike the state
    // zlib sets up for each stream.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        // With a null pointer for the actual size, libdeflate succeeds only if the stream fills
        // the output exactly.
        if (libdeflate_zlib_decompress(d, in.z.data(), in.z.size(), out.data(), out.size(),
                                       nullptr) != LIBDEFLATE_SUCCESS) {
            state.SkipWithError("failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    Report(state, in);
}

// PW_BENCH_ITERATIONS=N runs every benchmark exactly N times: instruction
// counts under callgrind (tests/bench/compare --count).
void Inputs(benchmark::internal::Benchmark* b) {
    // Both ends are included, giving the arguments 0, 1 and 2 that Get and kNames take.
    b->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
    if (const char* n = std::getenv("PW_BENCH_ITERATIONS")) b->Iterations(std::atoi(n));
}

BENCHMARK(BM_InflateData)->Apply(Inputs);
BENCHMARK(BM_Libdeflate)->Apply(Inputs);
BENCHMARK(BM_ZlibInflate)->Apply(Inputs);
BENCHMARK(BM_ZlibUncompress)->Apply(Inputs);

}  // namespace

BENCHMARK_MAIN();
