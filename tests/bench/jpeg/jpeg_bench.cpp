// JPEG encoding of a 2048 x 768 picture at quality 75 and 90: the engine's
// writer (cJPGWriter into a byte array) against libjpeg-turbo set the same
// way (4:4:4, optimised Huffman tables, float DCT, the same quantization
// tables, from the same blue-green-red-alpha rows) and stb_image_write (which chooses its own
// subsampling: 4:2:0 up to quality 90). Two pictures: the real photograph of
// the PNG benchmark (bench_photos target) tiled to the size, and a
// photograph-like synthetic one. Each benchmark reports the file size as the
// counter "bytes". Run once as it is and once with JSIMD_FORCENONE=1 for
// libjpeg-turbo without SIMD.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/jpeg_encode.h"
#include "imaging/jpg_writer.h"

extern "C" {
typedef void stbi_write_func(void* context, void* data, int size);
int stbi_write_jpg_to_func(stbi_write_func* func, void* context, int x, int y, int comp,
                           const void* data, int quality);
}

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 2048, kH = 768;

void MakeSynthetic(cAlphaDIB& dib) {
    dib.InitializeDIB(kW, kH);
    std::mt19937 random(3);
    std::uint8_t* p = dib.BitsPointer();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x, p += 4) {
            const double fx = x / double(kW), fy = y / double(kH);
            const int n = int(random() % 13) - 6;
            p[2] = std::uint8_t(std::clamp(int(120 + 100 * std::sin(fx * 7 + fy * 3)) + n, 0, 255));
            p[1] = std::uint8_t(std::clamp(int(110 + 90 * std::cos(fx * 4 - fy * 5)) + n, 0, 255));
            p[0] = std::uint8_t(std::clamp(int(100 + 80 * std::sin((fx + fy) * 9)) + n, 0, 255));
            p[3] = 255;
        }
    }
    dib.Alpha(NoAlpha);
}

// The photograph tiled over 2048 x 768, every other tile mirrored so that
// no seam is sharper than the picture itself. False when not prepared.
bool MakePhoto(cAlphaDIB& dib) {
    const char* dir = std::getenv("PW_BENCH_PHOTOS");
    std::ifstream f(std::string(dir != nullptr ? dir : PW_BENCH_PHOTOS) + "/photo_rgb.png",
                    std::ios::binary);
    const Bytes png(std::istreambuf_iterator<char>(f), {});
    cAlphaDIB photo;
    if (png.empty() || !photo.LoadPicture_Stream(png)) return false;
    const int pw = photo.Width(), ph = photo.Height();
    dib.InitializeDIB(kW, kH);
    for (int y = 0; y < kH; ++y) {
        const int ty = y / ph % 2 == 0 ? y % ph : ph - 1 - y % ph;
        for (int x = 0; x < kW; ++x) {
            const int tx = x / pw % 2 == 0 ? x % pw : pw - 1 - x % pw;
            std::memcpy(dib.BitsPointer() + (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 4,
                        photo.BitsPointer() + (static_cast<std::size_t>(ph - 1 - ty) * pw + tx) * 4,
                        4);
        }
    }
    dib.Alpha(NoAlpha);
    return true;
}

struct Pictures {
    cAlphaDIB photo, synthetic;
    bool havePhoto = false;
    Bytes rgb[2];  // top-down RGB copies for stb_image_write
    Pictures() {
        havePhoto = MakePhoto(photo);
        MakeSynthetic(synthetic);
        cAlphaDIB* both[2] = {&photo, &synthetic};
        for (int i = 0; i < 2; ++i) {
            if (both[i]->Handle() == nullptr) continue;
            rgb[i].resize(std::size_t{kW} * kH * 3);
            for (int y = 0; y < kH; ++y) {
                const std::uint8_t* s = both[i]->BitsPointer() + std::size_t(kH - 1 - y) * kW * 4;
                std::uint8_t* d = rgb[i].data() + std::size_t(y) * kW * 3;
                for (int x = 0; x < kW; ++x, s += 4, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
        }
    }
    cAlphaDIB& Picture(int which) { return which == 0 ? photo : synthetic; }
};

Pictures& Inputs() {
    static Pictures p;
    return p;
}

bool Skip(benchmark::State& state, int which) {
    if (which == 0 && !Inputs().havePhoto) {
        state.SkipWithError("photograph not prepared (run the bench_photos target)");
        return true;
    }
    return false;
}

void Ours(benchmark::State& state, int which, int quality) {
    if (Skip(state, which)) return;
    cAlphaDIB& dib = Inputs().Picture(which);
    cJPGWriter writer;
    Bytes out;
    for (auto _ : state) {
        if (!writer.SaveAsJPG({}, out, dib, static_cast<std::uint8_t>(quality), 0)) {
            state.SkipWithError("encoding failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

// libjpeg-turbo, 4:4:4, optimised tables, float DCT and the same
// quantization tables, from the image's own rows (its BGRA extension;
// bottom-up rows handed over top row first).
void Turbo(benchmark::State& state, int which, int quality) {
    if (Skip(state, which)) return;
    cAlphaDIB& dib = Inputs().Picture(which);
    std::vector<JSAMPROW> rows(kH);
    for (int y = 0; y < kH; ++y) rows[y] = dib.BitsPointer() + std::size_t(kH - 1 - y) * kW * 4;
    jpeg::QuantTables tables;
    jpeg::MakeQuantTables(static_cast<std::uint8_t>(quality), tables);
    unsigned long size = 0;
    for (auto _ : state) {
        jpeg_compress_struct info{};
        jpeg_error_mgr err{};
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = kW;
        info.image_height = kH;
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRA;
        jpeg_set_defaults(&info);
        // The engine's tables (its rounding differs from libjpeg's own scaling).
        for (int t = 0; t < 2; ++t) {
            unsigned int natural[64];
            for (int k = 0; k < 64; ++k) natural[jpeg::kZigzag[k]] = tables[t][k];
            jpeg_add_quant_table(&info, t, natural, 100, TRUE);
        }
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
        info.optimize_coding = TRUE;
        info.dct_method = JDCT_FLOAT;
        jpeg_start_compress(&info, TRUE);
        jpeg_write_scanlines(&info, rows.data(), kH);
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void Collect(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data),
                static_cast<std::uint8_t*>(data) + size);
}

void Stb(benchmark::State& state, int which, int quality) {
    if (Skip(state, which)) return;
    const Bytes& rgb = Inputs().rgb[which];
    Bytes out;
    for (auto _ : state) {
        out.clear();
        if (!stbi_write_jpg_to_func(Collect, &out, kW, kH, 3, rgb.data(), quality)) {
            state.SkipWithError("encoding failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

void Register() {
    const char* pictures[2] = {"photo", "synthetic"};
    for (int which = 0; which < 2; ++which) {
        for (const int quality : {75, 90}) {
            const std::string suffix =
                std::string(pictures[which]) + "/q" + std::to_string(quality);
            benchmark::RegisterBenchmark(("jpeg_ours/" + suffix).c_str(), Ours, which, quality)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("jpeg_turbo/" + suffix).c_str(), Turbo, which, quality)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("jpeg_stb/" + suffix).c_str(), Stb, which, quality)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
