// libFuzzer harness for the GIF reader: cGIFparser over the input, then, for
// pictures up to 2^14 pixels, a write of what was decoded and a read-back of
// the written file, which must give the same size. Small limits (2^18
// pixels) keep every run quick; pictures beyond them are refused before
// anything large is allocated.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/gif_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    codec::Limits limits;
    limits.maxPixels = std::uint64_t{1} << 18;
    limits.maxAllocBytes = std::uint64_t{16} << 20;
    cAlphaDIB dib;
    cGIFparser parser(limits);
    const bool taken = parser.LoadStream(bytes, dib, 0, size);
    if (dib.Handle() != nullptr) {
        if (!taken || parser.LastError() != gif::Error::None) __builtin_trap();
    } else if (taken && parser.LastError() == gif::Error::None) {
        __builtin_trap();  // no picture needs a reason
    }
    if (dib.Handle() == nullptr) return 0;
    // The writer's paths do not depend on the size: a few bytes that announce
    // a large screen would otherwise cost a palette search and an encoding of
    // every one of its pixels per input.
    if (std::uint64_t{static_cast<std::uint32_t>(dib.Width())} *
            static_cast<std::uint32_t>(dib.Height()) >
        (std::uint64_t{1} << 14))
        return 0;
    std::vector<std::uint8_t> out;
    bool adaptive = (size & 1) != 0;
    if (!parser.SaveAsGIF(dib, L"", out, adaptive, data[size - 1])) __builtin_trap();
    cAlphaDIB back;
    cGIFparser reader;
    if (!reader.LoadStream(out, back, 0, out.size()) || back.Width() != dib.Width() ||
        back.Height() != dib.Height()) {
        __builtin_trap();
    }
    return 0;
}
