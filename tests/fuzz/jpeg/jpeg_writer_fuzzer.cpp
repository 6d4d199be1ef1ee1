// The JPEG writer on arbitrary pictures: bytes 0 and 1 give the width and
// height (1 ... 64), byte 2 the quality (0 must fail, any other succeed),
// bytes 3 to 5 the fill colour, the rest the pixels (repeated to fill the
// picture, premultiplied or not). Every file must decode with libjpeg-turbo,
// without a warning, at the picture's size.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// After <cstdio>: the header uses FILE and size_t without including them.
#include <jpeglib.h>

#include "imaging/codecs/jpeg_encode.h"

namespace {

struct Collect final : jpeg::ByteSink {
    std::vector<std::uint8_t> bytes;
    bool Write(std::span<const std::uint8_t> b) override {
        bytes.assign(b.begin(), b.end());
        return true;
    }
};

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

// Decodes `file`; aborts unless it is a clean picture of w x h.
void CheckDecodes(const std::vector<std::uint8_t>& file, unsigned w, unsigned h) {
    jpeg_decompress_struct info{};
    Trap trap;
    info.err = jpeg_std_error(&trap.pub);
    trap.pub.error_exit = OnError;
    trap.pub.emit_message = OnMessage;
    if (setjmp(trap.jump) != 0) std::abort();
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    if (info.output_width != w || info.output_height != h || info.num_components != 3) std::abort();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (trap.warnings != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const unsigned w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    jpeg::Settings settings;
    settings.quality = data[2];
    settings.fillColor = data[3] | data[4] << 8 | static_cast<std::uint32_t>(data[5]) << 16;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = data[6 + i % (size - 6)];
    const codec::PixelSpan span{pixels.data(), pixels.size(), w, h};
    Collect sink;
    const jpeg::Error e = jpeg::Encode(span, settings, sink);
    if (settings.quality == 0) {
        if (e != jpeg::Error::BadQuality) std::abort();
        return 0;
    }
    if (e != jpeg::Error::None) std::abort();
    CheckDecodes(sink.bytes, w, h);
    return 0;
}
