// libFuzzer harness comparing the JPEG reader with libjpeg-turbo: where
// libjpeg-turbo decodes a stream into blue-green-red-alpha without an error
// or a warning (its defaults: accurate integer IDCT, smooth upsampling), the
// reader must decode it too, at the same size, and agree within 45 dB PSNR.
// The pictures both may take are kept small (2^16 pixels). Left out are
// what the reader refuses by design (arithmetic coding, 12-bit samples,
// lossless and hierarchical frames, its limits) and streams without
// Huffman tables, for which libjpeg-turbo quietly assumes the usual ones.
#include <csetjmp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

// After <cstdio>: the header uses FILE and size_t without including them.
#include <jpeglib.h>

#include "imaging/codecs/jpeg_decode.h"

namespace {

constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 16;

struct Trap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int warnings = 0;
};

void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1);
}
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) ++reinterpret_cast<Trap*>(info->err)->warnings;
}

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> bgra;  // top row first
};

// libjpeg-turbo's clean decode of `data`, or false.
bool Reference(std::span<const std::uint8_t> data, Picture& out) {
    jpeg_decompress_struct info{};
    Trap trap;
    info.err = jpeg_std_error(&trap.pub);
    trap.pub.error_exit = OnError;
    trap.pub.emit_message = OnMessage;
    jpeg_create_decompress(&info);
    // Volatile: set between setjmp and longjmp.
    volatile bool ok = false;
    if (setjmp(trap.jump) == 0) {
        jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
        info.mem->max_memory_to_use = 64L << 20;
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
            std::uint64_t{info.image_width} * info.image_height <= kMaxPixels &&
            (info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
             info.jpeg_color_space == JCS_RGB)) {
            info.out_color_space = JCS_EXT_BGRA;
            jpeg_start_decompress(&info);
            out.width = info.output_width;
            out.height = info.output_height;
            out.bgra.assign(std::size_t{out.width} * out.height * 4, 0);
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = &out.bgra[std::size_t{info.output_scanline} * out.width * 4];
                jpeg_read_scanlines(&info, &row, 1);
            }
            jpeg_finish_decompress(&info);
            ok = trap.warnings == 0;
        }
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

// No DHT segment anywhere: libjpeg-turbo decodes such a stream (Motion
// JPEG's frames) with the usual tables, which the reader does not assume.
bool WithoutHuffmanTables(std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xC4) return false;
    }
    return true;
}

bool RefusedByDesign(jpeg::DecodeError e) {
    using E = jpeg::DecodeError;
    return e == E::Arithmetic || e == E::TwelveBit || e == E::Lossless || e == E::Hierarchical ||
           jpeg::IsOverLimit(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Picture ref;
    if (!Reference(bytes, ref)) return 0;
    codec::Limits limits;
    limits.maxPixels = kMaxPixels;
    const util::Result<jpeg::Info, jpeg::DecodeError> info = jpeg::ReadJpegInfo(bytes, limits);
    if (!info) {
        if (RefusedByDesign(info.error())) return 0;
        if (info.error() == jpeg::DecodeError::MissingTable && WithoutHuffmanTables(bytes))
            return 0;
        std::fprintf(stderr, "libjpeg-turbo decodes it, the reader's header: %s\n",
                     jpeg::ErrorName(info.error()));
        __builtin_trap();
    }
    if (info->width != ref.width || info->height != ref.height) {
        std::fprintf(stderr, "size %ux%u, libjpeg-turbo %ux%u\n", info->width, info->height,
                     ref.width, ref.height);
        __builtin_trap();
    }
    std::vector<std::uint8_t> ours(ref.bgra.size());
    const codec::PixelSpan out{ours.data(), ours.size(), info->width, info->height};
    const jpeg::DecodeError e = jpeg::DecodeJpeg(bytes, *info, out, limits);
    if (e != jpeg::DecodeError::None) {
        if (RefusedByDesign(e)) return 0;
        if (e == jpeg::DecodeError::MissingTable && WithoutHuffmanTables(bytes)) return 0;
        std::fprintf(stderr, "libjpeg-turbo decodes it, the reader: %s\n", jpeg::ErrorName(e));
        __builtin_trap();
    }
    double squares = 0;
    int worst = 0;
    for (std::uint32_t y = 0; y < ref.height; ++y) {
        const std::uint8_t* a = out.Row(y);
        const std::uint8_t* b = &ref.bgra[std::size_t{y} * ref.width * 4];
        for (std::uint32_t i = 0; i < ref.width * 4; ++i) {
            if (i % 4 == 3) continue;
            const int d = a[i] - b[i];
            squares += d * d;
            if (std::abs(d) > worst) worst = std::abs(d);
        }
    }
    const double mse = squares / (3.0 * ref.width * ref.height);
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    if (psnr < 45) {
        std::fprintf(stderr, "%ux%u: %.2f dB, largest difference %d\n", ref.width, ref.height, psnr,
                     worst);
        __builtin_trap();
    }
    return 0;
}
