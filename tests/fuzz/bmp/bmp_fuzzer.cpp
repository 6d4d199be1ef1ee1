// libFuzzer harness for the BMP reader: the plain 32-bit path and the
// variant decoder through cBMPparser, plus a write and read-back of what was
// decoded. Pictures of more than 2^22 pixels are passed over to keep the runs
// within memory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/bmp_decode.h"
#include "imaging/bmp_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;
    bmp::Fields f;
    if (bmp::ReadFields(bytes, f) && !bmp::IsPlain32(bytes, f)) {
        bmp::Geometry g;
        if (bmp::ProbeVariant(bytes, kMaxPixels, g) == bmp::Error::TooLarge) return 0;
    }
    cAlphaDIB dib;
    cBMPparser parser;
    const bool ok = parser.LoadStream(bytes, dib, 0, size);
    if (ok != (dib.Handle() != nullptr)) __builtin_trap();
    if (!ok) return 0;
    std::vector<std::uint8_t> out;
    if (!parser.SaveAsBMP(dib, L"", out, true, 0xFFFFFF)) __builtin_trap();
    cAlphaDIB back;
    if (!parser.LoadStream(out, back, 0, out.size())) __builtin_trap();
    if (back.Width() != dib.Width() || back.Height() != dib.Height()) __builtin_trap();
    return 0;
}
