// GIF and TGA decoding, ours against giflib and stb_image, on 2048 x 768
// photograph-like pictures: a 256-colour GIF (our writer's adaptive
// palette), an uncompressed 24-bit TGA and a run-length 24-bit TGA of the
// same picture with flatter areas. Ours fills the image object (alpha check
// included); giflib's output is turned into RGBA through its colour table.
// Also the GIF writer's time for the photograph with the adaptive palette.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/tga_encode.h"
#include "imaging/gif_parser.h"
#include "imaging/tga_parser.h"

extern "C" {
// Declared by hand, with C linkage, in place of a header; the signatures must match stb_image's
// own, as the linker does not check them.
unsigned char* stbi_load_from_memory(const unsigned char* buffer, int len, int* x, int* y,
                                     int* comp, int req_comp);
void stbi_image_free(void* retval_from_stbi_load);
}

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 2048, kH = 768;

// Smooth colour fields with fine noise, like a photograph; `flat` rounds the
// colours to steps of 16 and drops the noise, so that runs form.
void MakePhoto(cAlphaDIB& dib, bool flat) {
    // The generator's fixed seed makes each call with the same `flat` produce the same picture, so
    // the GIF that is written in one benchmark comes from the same pixels as the one decoded in
    // the others.
    dib.InitializeDIB(kW, kH);
    std::mt19937 random(3);
    // The pointer runs on from row to row without a stride: at four bytes per pixel a DIB row has
    // no padding.
    std::uint8_t* p = dib.BitsPointer();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x, p += 4) {
            const double fx = x / double(kW), fy = y / double(kH);
            int r = int(120 + 100 * std::sin(fx * 7 + fy * 3));
            int g = int(110 + 90 * std::cos(fx * 4 - fy * 5));
            int b = int(100 + 80 * std::sin((fx + fy) * 9));
            if (flat) {
                // Clearing the low four bits rounds down: 137 becomes 128.
                r &= ~15, g &= ~15, b &= ~15;
            } else {
                // One value from -6 to 6 is added to all three channels, so the noise changes
                // brightness rather than hue.
                const int n = int(random() % 13) - 6;
                r += n, g += n, b += n;
            }
            p[0] = std::uint8_t(std::clamp(b, 0, 255));
            p[1] = std::uint8_t(std::clamp(g, 0, 255));
            p[2] = std::uint8_t(std::clamp(r, 0, 255));
            p[3] = 255;
        }
    }
    dib.Alpha(NoAlpha);
}

// Encodes the inputs once with the project's own writers; the pictures are released when the
// constructor ends and only the encoded bytes stay. The run-length file is made from the flat
// picture because noise would break up its runs.
struct Files {
    Bytes gif, tgaRaw, tgaRle;
    Files() {
        cAlphaDIB photo, flat;
        MakePhoto(photo, false);
        MakePhoto(flat, true);
        bool adaptive = true;
        cGIFparser gifWriter;
        gifWriter.SaveAsGIF(photo, L"", gif, adaptive, 128);
        cTGAparser tgaWriter;
        tgaWriter.SaveAsTGA(L"", tgaRaw, photo, false, false, false);
        tgaWriter.SaveAsTGA(L"", tgaRle, flat, false, true, false);
    }
};

// The first call encodes all three files, even if only one benchmark is selected. It runs while
// the arguments for Ours, Stb or Giflib are evaluated, before their timed loops.
const Files& Inputs() {
    static const Files files;
    return files;
}

// The image object and the reader are new in each iteration, so their set-up and release count
// towards the time.
void Ours(benchmark::State& state, const Bytes& bytes, bool isGif) {
    for (auto _ : state) {
        cAlphaDIB dib;
        bool ok;
        if (isGif) {
            cGIFparser reader;
            ok = reader.LoadStream(bytes, dib, 0, bytes.size());
        } else {
            cTGAparser reader;
            ok = reader.LoadStream(bytes, dib, 0, bytes.size());
        }
        if (!ok || dib.Handle() == nullptr) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(dib.BitsPointer());
    }
    // Counts decoded 32-bit pixels, 6,291,456 bytes per iteration, not file bytes. All decoders
    // use the same figure, which keeps their rates comparable.
    state.SetBytesProcessed(state.iterations() * std::int64_t{kW} * kH * 4);
}

void Stb(benchmark::State& state, const Bytes& bytes) {
    for (auto _ : state) {
        int w, h, n;
        // The final 4 asks for RGBA whatever the file holds; `n` only receives the file's own
        // channel count.
        unsigned char* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
        if (rgba == nullptr) state.SkipWithError("stb_image refused");
        benchmark::DoNotOptimize(rgba);
        stbi_image_free(rgba);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kW} * kH * 4);
}

void Giflib(benchmark::State& state, const Bytes& bytes) {
    struct Source {
        const Bytes* bytes;
        std::size_t pos;
    };
    for (auto _ : state) {
        // A new Source per iteration starts reading at byte 0 again.
        Source source{&bytes, 0};
        // The lambda captures nothing, so it converts to the plain function pointer giflib wants;
        // its state arrives through UserData, the first argument of DGifOpen.
        auto read = [](GifFileType* gif, GifByteType* buf, int n) -> int {
            auto* s = static_cast<Source*>(gif->UserData);
            // Near the end this returns fewer bytes than asked for: with 10 left and 256 wanted,
            // 10. The short count tells giflib that the input is over.
            const std::size_t take = std::min<std::size_t>(n, s->bytes->size() - s->pos);
            std::memcpy(buf, s->bytes->data() + s->pos, take);
            s->pos += take;
            return int(take);
        };
        int error = 0;
        GifFileType* gif = DGifOpen(&source, read, &error);
        if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
            state.SkipWithError("giflib refused");
            break;
        }
        const SavedImage& image = gif->SavedImages[0];
        // A frame's own colour table takes precedence over the file's global one.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        // Raster values are bytes, so 256 entries cover every index even when the table is
        // shorter; the rest stay 0.
        std::uint32_t colours[256] = {};
        // Red goes into the low byte, which is RGBA order in little-endian memory: 0x10, 0x20,
        // 0x30 becomes 0xFF302010.
        for (int i = 0; i < map->ColorCount; ++i)
            colours[i] = map->Colors[i].Red | map->Colors[i].Green << 8 |
                         map->Colors[i].Blue << 16 | 0xFF000000u;
        const std::size_t n = std::size_t(image.ImageDesc.Width) * image.ImageDesc.Height;
        std::vector<std::uint32_t> rgba(n);
        for (std::size_t i = 0; i < n; ++i) rgba[i] = colours[image.RasterBits[i]];
        benchmark::DoNotOptimize(rgba.data());
        // Frees the raster and colour tables, so it has to follow the conversion.
        DGifCloseFile(gif, &error);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kW} * kH * 4);
}

void BM_Gif_Ours(benchmark::State& s) {
    Ours(s, Inputs().gif, true);
}
void BM_Gif_Giflib(benchmark::State& s) {
    Giflib(s, Inputs().gif);
}
void BM_Gif_Stb(benchmark::State& s) {
    Stb(s, Inputs().gif);
}
void BM_TgaRle_Ours(benchmark::State& s) {
    Ours(s, Inputs().tgaRle, false);
}
void BM_TgaRle_Stb(benchmark::State& s) {
    Stb(s, Inputs().tgaRle);
}
void BM_TgaRaw_Ours(benchmark::State& s) {
    Ours(s, Inputs().tgaRaw, false);
}
void BM_TgaRaw_Stb(benchmark::State& s) {
    Stb(s, Inputs().tgaRaw);
}

// The photo is made once outside the loop; only the writer, its output vector and the encoding are
// timed.
void BM_GifWrite_Adaptive(benchmark::State& state) {
    cAlphaDIB photo;
    MakePhoto(photo, false);
    for (auto _ : state) {
        Bytes out;
        bool adaptive = true;
        cGIFparser writer;
        if (!writer.SaveAsGIF(photo, L"", out, adaptive, 128)) state.SkipWithError("not written");
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_Gif_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRle_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRle_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRaw_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRaw_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifWrite_Adaptive)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
