// libFuzzer harness for the ICO and CUR reader: the check alone (no image,
// as SourceIconSizes uses it), then a decode with a wanted size and depth
// from the last two bytes; every property is read for every entry. Small
// limits (2^18 pixels) bound PNG entries.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/alpha_dib.h"
#include "imaging/ico_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    codec::Limits limits;
    limits.maxPixels = std::uint64_t{1} << 18;
    limits.maxAllocBytes = std::uint64_t{16} << 20;
    cICOparser check(limits);
    const bool isIcon = check.LoadStream(bytes, 32, 32, nullptr, 0, size, 32, 0);
    for (std::int32_t i = 1; i <= check.IconCount(); ++i) {
        (void)check.Width(i);
        (void)check.ColorCount(i);
        (void)check.ColorByteOffset(i);
    }
    const std::int32_t wanted = size >= 2 ? data[size - 2] : 32;
    const std::int32_t depth = size >= 1 ? data[size - 1] % 40 : 32;
    cAlphaDIB dib;
    cICOparser parser(limits);
    if (parser.LoadStream(bytes, wanted, wanted, &dib, 0, size, depth, 0) != isIcon)
        __builtin_trap();
    if (dib.Handle() != nullptr) {
        if (!isIcon || parser.LastError() != ico::Error::None) __builtin_trap();
        const std::size_t n = static_cast<std::size_t>(dib.Width()) * dib.Height();
        const std::uint8_t* p = dib.BitsPointer();
        for (std::size_t i = 0; i < n; ++i, p += 4) {
            if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) __builtin_trap();
        }
    }
    return 0;
}
