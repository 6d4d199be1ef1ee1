// libFuzzer harness for the PNG reader. The last byte chooses whether zlib is
// looked up (CRCs checked, zlib inflates what the built-in inflater refuses)
// or not (no CRC, the built-in inflater alone), so mutated data reaches the
// deep code either way. Small limits (2^20 pixels, 16 MiB of the reader's
// own memory) keep every run quick; pictures beyond them are refused before
// anything large is allocated.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/png_decode.h"
#include "imaging/png_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool useZlib = (data[size - 1] & 1) != 0;
    // The option byte stays part of the data (the last byte of IEND's CRC in
    // a seed), so seeds decode as they are.
    const std::span<const std::uint8_t> png(data, size);

    codec::Limits limits;
    limits.maxPixels = std::uint64_t{1} << 20;
    limits.maxAllocBytes = std::uint64_t{16} << 20;
    cAlphaDIB dib;
    cPNGparser parser(useZlib ? cPNGparser::ZlibLookup::Search : cPNGparser::ZlibLookup::None,
                      limits);
    const bool result = parser.LoadStream(png, dib, 0, png.size(), 0);
    if (dib.Handle() != nullptr) {
        // A picture implies a PNG, and premultiplied pixels.
        if (!result || parser.LastError() != png::Error::None) __builtin_trap();
        const std::uint8_t* p = dib.BitsPointer();
        const std::size_t n = static_cast<std::size_t>(dib.Width()) * dib.Height();
        for (std::size_t i = 0; i < n; ++i, p += 4) {
            if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) __builtin_trap();
        }
    } else if (result && parser.LastError() == png::Error::None) {
        __builtin_trap();  // no picture needs a reason
    }
    return 0;
}
