// Fuzz target for the built-in inflater. The last input byte picks the
// output capacity (so both overrun and short-output paths are reached); the
// output buffer is allocated at exactly that size so that the sanitizers see
// any write past it, and on success the bytes past the produced ones and
// their scratch must be untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "imaging/codecs/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t option = data[size - 1];
    const std::span<const std::uint8_t> stream(data, size - 1);
    // Capacities from 0 to about 1 MiB, small ones most often.
    const std::size_t capacity = option < 128 ? option : (std::size_t{1} << (option & 15)) + option;
    std::vector<std::uint8_t> out(capacity, 0xA5);
    const inflater::Result r = inflater::Inflate(stream, out);
    if (r.error == inflater::Error::None) {
        if (r.produced > capacity) std::abort();
        for (std::size_t i = r.produced + inflater::kScratchBytes; i < capacity; ++i) {
            if (out[i] != 0xA5) std::abort();
        }
    }
    return 0;
}
