// libFuzzer harness comparing the JPEG reader with libjpeg-turbo: where
// libjpeg-turbo decodes a stream into blue-green-red-alpha without an error
// or a warning (its defaults: accurate integer IDCT, smooth upsampling), the
// reader must decode it too, at the same size, and agree within 45 dB PSNR.
// The pictures both may take are kept small (2^16 pixels). Left out are
// what the reader refuses by design (arithmetic coding, 12-bit samples,
// lossless and hierarchical frames, its limits, quantization tables a
// stream never defines) and streams whose coefficients overflow any
// transform or lie beyond what the DCT of 8-bit samples can give.
// libjpeg-turbo's estimate of what an unfinished progressive picture lacks
// (its block smoothing) is switched off: the reader makes no such guess.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The stream handed to libjpeg-turbo a byte at a time. With the whole
// stream in its buffer it decodes most blocks by a quick path that does not
// check every code (a code its tables lack is read as some other one,
// silently); with a byte at a time it takes its careful path throughout,
// which warns of such codes. At the end, as its memory source does: an EOI
// and a warning.
struct Trickle {
    jpeg_source_mgr pub;
    const std::uint8_t* data;
    std::size_t size, pos;
    Trap* trap;
};

const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

boolean TrickleFill(j_decompress_ptr info) {
    auto* t = reinterpret_cast<Trickle*>(info->src);
    if (t->pos < t->size) {
        t->pub.next_input_byte = t->data + t->pos++;
        t->pub.bytes_in_buffer = 1;
    } else {
        ++t->trap->warnings;
        t->pub.next_input_byte = kEndOfImage;
        t->pub.bytes_in_buffer = 2;
    }
    return TRUE;
}

void TrickleSkip(j_decompress_ptr info, long n) {
    auto* t = reinterpret_cast<Trickle*>(info->src);
    while (n > static_cast<long>(t->pub.bytes_in_buffer)) {
        n -= static_cast<long>(t->pub.bytes_in_buffer);
        TrickleFill(info);
    }
    if (n > 0) {
        t->pub.next_input_byte += n;
        t->pub.bytes_in_buffer -= static_cast<std::size_t>(n);
    }
}

void Nothing(j_decompress_ptr) {}

void TrickleSource(jpeg_decompress_struct& info, Trickle& t, std::span<const std::uint8_t> data,
                   Trap& trap) {
    t.pub.init_source = Nothing;
    t.pub.fill_input_buffer = TrickleFill;
    t.pub.skip_input_data = TrickleSkip;
    t.pub.resync_to_restart = jpeg_resync_to_restart;
    t.pub.term_source = Nothing;
    t.pub.bytes_in_buffer = 0;
    t.pub.next_input_byte = nullptr;
    t.data = data.data();
    t.size = data.size();
    t.pos = 0;
    t.trap = &trap;
    info.src = &t.pub;
}

// A libjpeg-turbo decompressor over `data`, handed to it a byte at a time:
// its errors jump to `trap.jump` (set by the caller), its warnings counted.
struct Session {
    jpeg_decompress_struct info{};
    Trap trap;
    Trickle source;

    explicit Session(std::span<const std::uint8_t> data) {
        info.err = jpeg_std_error(&trap.pub);
        trap.pub.error_exit = OnError;
        trap.pub.emit_message = OnMessage;
        jpeg_create_decompress(&info);
        TrickleSource(info, source, data, trap);
        info.mem->max_memory_to_use = 64L << 20;
    }
    ~Session() { jpeg_destroy_decompress(&info); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// libjpeg-turbo's clean decode of `data` by the inverse DCT `dct`, or false.
bool Reference(std::span<const std::uint8_t> data, J_DCT_METHOD dct, Picture& out) {
    Session s(data);
    jpeg_decompress_struct& info = s.info;
    // Volatile: set between setjmp and longjmp.
    volatile bool ok = false;
    if (setjmp(s.trap.jump) == 0) {
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
            std::uint64_t{info.image_width} * info.image_height <= kMaxPixels &&
            (info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
             info.jpeg_color_space == JCS_RGB)) {
            info.out_color_space = JCS_EXT_BGRA;
            info.dct_method = dct;
            // A progressive picture whose scans stop early: libjpeg-turbo
            // guesses the missing low frequencies from the neighbouring
            // blocks, the reader shows the coefficients the stream has.
            info.do_block_smoothing = FALSE;
            jpeg_start_decompress(&info);
            out.width = info.output_width;
            out.height = info.output_height;
            out.bgra.assign(std::size_t{out.width} * out.height * 4, 0);
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = &out.bgra[std::size_t{info.output_scanline} * out.width * 4];
                jpeg_read_scanlines(&info, &row, 1);
            }
            jpeg_finish_decompress(&info);
            ok = s.trap.warnings == 0;
        }
    }
    return ok;
}

// Whether some dequantized coefficient of the stream, as libjpeg-turbo reads
// it, lies beyond what the DCT of 8-bit samples gives (1024 in magnitude)
// and its quantizer's rounding (half a step): no picture has such a block,
// and transforms of 16-bit intermediates (the reader's, and the standard's
// accuracy test's range) saturate on it where 32-bit ones do not.
bool BeyondSampleRange(std::span<const std::uint8_t> data) {
    Session s(data);
    jpeg_decompress_struct& info = s.info;
    volatile bool beyond = false;
    if (setjmp(s.trap.jump) == 0) {
        jpeg_read_header(&info, TRUE);
        jvirt_barray_ptr* coefs = jpeg_read_coefficients(&info);
        for (int ci = 0; ci < info.num_components && !beyond; ++ci) {
            const jpeg_component_info& c = info.comp_info[ci];
            const JQUANT_TBL* q = c.quant_table;
            if (q == nullptr) continue;
            for (JDIMENSION by = 0; by < c.height_in_blocks && !beyond; ++by) {
                JBLOCKARRAY row = info.mem->access_virt_barray(
                    reinterpret_cast<j_common_ptr>(&info), coefs[ci], by, 1, FALSE);
                for (JDIMENSION bx = 0; bx < c.width_in_blocks && !beyond; ++bx)
                    for (int k = 0; k < 64; ++k) {
                        const long v = std::labs(long{row[0][bx][k]} * q->quantval[k]);
                        if (v > 1024 + q->quantval[k] / 2) beyond = true;
                    }
            }
        }
    }
    return beyond;
}

// Peak signal-to-noise ratio of two pictures' colours (top row first).
double Psnr(const Picture& a, const Picture& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.bgra.size(); ++i) {
        if (i % 4 == 3) continue;
        const int d = a.bgra[i] - b.bgra[i];
        squares += d * d;
    }
    const double mse = squares / (3.0 * a.width * a.height);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// What the reader refuses by design; among it a quantization table that a
// scan uses but the stream never defines.
bool RefusedByDesign(jpeg::DecodeError e) {
    using E = jpeg::DecodeError;
    return e == E::Arithmetic || e == E::TwelveBit || e == E::Lossless || e == E::Hierarchical ||
           e == E::MissingTable || jpeg::IsOverLimit(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Picture ref, floating;
    if (!Reference(bytes, JDCT_ISLOW, ref)) return 0;
    // Coefficients beyond what 8-bit samples can give make every transform
    // overflow its own way: where libjpeg-turbo's integer and floating-point
    // transforms disagree, there is no right picture to agree with.
    if (!Reference(bytes, JDCT_FLOAT, floating) || Psnr(ref, floating) < 40) return 0;
    if (BeyondSampleRange(bytes)) return 0;
    codec::Limits limits;
    limits.maxPixels = kMaxPixels;
    const util::Result<jpeg::Info, jpeg::DecodeError> info = jpeg::ReadJpegInfo(bytes, limits);
    if (!info) {
        if (RefusedByDesign(info.error())) return 0;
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
        std::fprintf(stderr, "libjpeg-turbo decodes it, the reader: %s\n", jpeg::ErrorName(e));
        __builtin_trap();
    }
    Picture mine{info->width, info->height, {}};
    mine.bgra.resize(ours.size());
    for (std::uint32_t y = 0; y < ref.height; ++y) {
        const std::uint8_t* row = out.Row(y);
        std::copy(row, row + std::size_t{ref.width} * 4,
                  mine.bgra.begin() + std::ptrdiff_t{y} * ref.width * 4);
    }
    if (const double psnr = Psnr(mine, ref); psnr < 45) {
        std::fprintf(stderr, "%ux%u: %.2f dB against libjpeg-turbo\n", ref.width, ref.height, psnr);
        __builtin_trap();
    }
    return 0;
}
