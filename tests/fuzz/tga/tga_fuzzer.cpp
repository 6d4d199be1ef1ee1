// libFuzzer harness for the TGA reader: cTGAparser over the input (a
// picture implies premultiplied pixels), then a write with the options the
// last byte chooses and a read-back that must give the same alpha, and the
// same pixels when they were written as they are (premultiplied, or opaque).
// Straight pixels written from translucent ones are rounded, and read back a
// reader cannot tell them from premultiplied ones when no colour exceeds its
// alpha. Small limits (2^18 pixels) keep every run quick.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/tga_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    codec::Limits limits;
    limits.maxPixels = std::uint64_t{1} << 18;
    cAlphaDIB dib;
    cTGAparser parser(limits);
    const bool ok = parser.LoadStream(bytes, dib, 0, size);
    if (ok != (dib.Handle() != nullptr)) __builtin_trap();
    if (!ok) return 0;
    const std::size_t n = static_cast<std::size_t>(dib.Width()) * dib.Height();
    const std::uint8_t* p = dib.BitsPointer();
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) __builtin_trap();
    }
    const std::uint8_t options = data[size - 1];
    std::vector<std::uint8_t> out;
    if (!parser.SaveAsTGA(L"", out, dib, options & 1, options & 2, options & 4)) __builtin_trap();
    cAlphaDIB back;
    cTGAparser reader;
    if (!reader.LoadStream(out, back, 0, out.size()) || back.Width() != dib.Width() ||
        back.Height() != dib.Height()) {
        __builtin_trap();
    }
    const std::uint8_t* a = dib.BitsPointer();
    const std::uint8_t* b = back.BitsPointer();
    bool translucent = false;
    for (std::size_t i = 0; i < n * 4; i += 4) {
        if (a[i + 3] != b[i + 3]) __builtin_trap();
        translucent |= a[i + 3] != 255;
    }
    if ((!translucent || (options & 1)) && std::memcmp(a, b, n * 4) != 0) __builtin_trap();
    return 0;
}
