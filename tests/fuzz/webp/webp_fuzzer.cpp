// libFuzzer harness for the WebP reader: cWEBPparser over the input (the
// container, the lossy and the lossless decoders, alpha and animations),
// with the header probe beside it. A picture must be premultiplied, of the
// size the probe named, and opaque when its alpha kind says so; data with
// the signature is always taken, with a reason when no picture came. Small
// limits (2^16 pixels, 4 MB of work) keep every run quick.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/picture_probe.h"
#include "imaging/webp_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    codec::Limits limits;
    limits.maxPixels = std::uint64_t{1} << 16;
    limits.maxAllocBytes = std::uint64_t{4} << 20;
    cAlphaDIB dib;
    cWEBPparser parser(limits);
    const bool taken = parser.LoadStream(bytes, dib, 0, size);
    if (taken != webp::HasSignature(bytes)) __builtin_trap();
    if ((dib.Handle() != nullptr) != (taken && parser.LastError() == webp::Error::None))
        __builtin_trap();
    if (parser.LastError() != webp::Error::None && parser.LastErrorText().empty()) __builtin_trap();

    codec::ProbeSettings settings;
    settings.limits = limits;
    const codec::PictureHeader header = codec::ProbePicture(bytes, settings);
    if (taken && header.format != codec::PictureFormat::Webp) __builtin_trap();
    if (dib.Handle() == nullptr) return 0;
    // What the reader decodes, the probe let through at its size.
    if (header.error != codec::ProbeError::None ||
        header.width != static_cast<std::uint32_t>(dib.Width()) ||
        header.height != static_cast<std::uint32_t>(dib.Height())) {
        __builtin_trap();
    }
    const std::size_t n = static_cast<std::size_t>(dib.Width()) * dib.Height();
    const std::uint8_t* p = dib.BitsPointer();
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) __builtin_trap();
        if (dib.Alpha() == NoAlpha && p[3] != 255) __builtin_trap();
    }
    return 0;
}
