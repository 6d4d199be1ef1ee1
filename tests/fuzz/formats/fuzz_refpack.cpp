// RefPack: any input is decoded without a read outside it; whatever decodes
// is packed again and must come back exactly.
#include <cstddef>
#include <cstdint>

#include "formats/refpack.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    refpack::Limits limits;
    limits.maxOutputBytes = 1 << 20;
    auto out = refpack::Decompress(in, limits);
    if (out) {
        FUZZ_CHECK(out->size() == refpack::DeclaredSize(in).value());
        auto again = refpack::Compress(*out);
        FUZZ_CHECK(again.ok());
        auto back = refpack::Decompress(*again, limits);
        FUZZ_CHECK(back.ok() && *back == *out);
    }
    // The encoder on arbitrary bytes.
    auto packed = refpack::Compress(in);
    FUZZ_CHECK(packed.ok());
    auto plain = refpack::Decompress(*packed);
    FUZZ_CHECK(plain.ok() && std::equal(plain->begin(), plain->end(), in.begin(), in.end()));
    return 0;
}
