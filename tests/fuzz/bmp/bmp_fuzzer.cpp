// libFuzzer harness for the BMP reader: the plain 32-bit path and the
// variant decoder through cBMPparser, plus, for one input in four, a write and
// read-back of what was decoded (doing it for all of them tripled the work
// per input for little new coverage). The reader's limits (2^13 pixels, just
// above bmpsuite's 127 x 64) refuse larger pictures before anything is
// allocated, so tiny inputs that announce huge pictures cost nothing; plain
// 32-bit bitmaps are bounded by their own bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/bmp_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    codec::Limits limits;
    limits.maxPixels = std::uint64_t{1} << 13;
    cAlphaDIB dib;
    cBMPparser parser(limits);
    const bool ok = parser.LoadStream(bytes, dib, 0, size);
    if (ok != (dib.Handle() != nullptr)) __builtin_trap();
    if (ok != (parser.LastError() == bmp::Error::None)) __builtin_trap();
    if (!ok || size % 4 != 0) return 0;
    std::vector<std::uint8_t> out;
    if (!parser.SaveAsBMP(dib, L"", out, true, 0xFFFFFF)) __builtin_trap();
    // The read-back checks the writer, not the limits: a plain 32-bit bitmap
    // passes them by its own bytes, and its rewrite as 24 bits would not.
    cAlphaDIB back;
    cBMPparser reader;
    if (!reader.LoadStream(out, back, 0, out.size())) __builtin_trap();
    if (back.Width() != dib.Width() || back.Height() != dib.Height()) __builtin_trap();
    return 0;
}
