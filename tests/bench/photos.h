// The pictures a decoding benchmark reads: files from the photographs'
// folder (PW_BENCH_PHOTOS in the environment, else the build's), each made
// once and kept with the size its header names, a skip where one is
// missing, and throughput counted in output pixels x 4.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

struct Photo {
    Bytes bytes;
    std::uint32_t width = 0, height = 0;  // 0: not prepared, or not readable
};

// The file `name` in the photographs' folder; empty where there is none.
inline Bytes ReadPhotoFile(const char* name) {
    const char* dir = std::getenv("PW_BENCH_PHOTOS");
    std::ifstream in(std::string(dir != nullptr ? dir : PW_BENCH_PHOTOS) + "/" + name,
                     std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The photo of `kind`, made by `make(kind)` the first time it is asked for.
template <typename Make>
const Photo& PhotoOf(int kind, Make make) {
    static std::map<int, Photo> photos;
    auto it = photos.find(kind);
    if (it == photos.end()) it = photos.emplace(kind, make(kind)).first;
    return it->second;
}

// Skips the benchmark with the message `why` where the photo has no size.
inline bool Missing(benchmark::State& state, const Photo& p, const char* why) {
    if (p.width > 0) return false;
    state.SkipWithError(why);
    return true;
}

inline void CountPixels(benchmark::State& state, const Photo& p) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * p.width * p.height * 4);
}

}  // namespace bench
