// zlib's exports as zlib declares them: uLong is `unsigned long` (32 bits on
// 64-bit Windows, 64 natively), uInt `unsigned int`, Bytef `unsigned char`.
#include "imaging/platform/zlib_binding.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "imaging/platform/dynamic_library.h"

namespace zlib_binding {

namespace {

using Crc32Fn = unsigned long (*)(unsigned long crc, const unsigned char* buf, unsigned int len);
using UncompressFn = int (*)(unsigned char* dest, unsigned long* destLen,
                             const unsigned char* source, unsigned long sourceLen);
using Compress2Fn = int (*)(unsigned char* dest, unsigned long* destLen,
                            const unsigned char* source, unsigned long sourceLen, int level);
using CompressFn = UncompressFn;

constexpr int kBestCompression = 9;
constexpr std::int32_t kBufError = -5;  // Z_BUF_ERROR: a size the export cannot take

// Guards the casts to unsigned long below. Where that type has 32 bits, a 5 GB buffer would
// otherwise be passed with its length cut; where it is as wide as size_t, the test always passes.
bool FitsULong(std::size_t n) {
    return n <= ULONG_MAX;
}

}  // namespace

std::string FindDllExporting(std::string_view function) {
    for (std::string_view dll : kDllNames) {
        if (GraphicParsers::IsFunctionExported(dll, function)) return std::string(dll);
    }
    return {};
}

bool IsZlibEnabled() {
    return !FindDllExporting("crc32").empty();
}

// Both DLLs are asked for "compress2" before either is asked for "compress". If zlib1.dll has only
// "compress" and zlib.dll has "compress2", the choice is zlib.dll with useCompress2 set.
CompressChoice ChooseCompressor() {
    std::string dll = FindDllExporting("compress2");
    if (!dll.empty()) return {dll, true};
    return {FindDllExporting("compress"), false};
}

Crc32Result Crc32(cCdeclCall& call, std::string_view dll, std::span<const std::uint8_t> bytes,
                  std::uint32_t initial) {
    Crc32Result r;
    void* f = call.Resolve(dll, "crc32", r.error);
    if (f == nullptr) return r;
    // crc32 takes a 32-bit length: longer input goes in pieces.
    unsigned long crc = initial;
    std::size_t pos = 0;
    do {
        // Each piece is as long as an unsigned int allows: 5,000,000,000 bytes go as 4,294,967,295
        // and then 705,032,705. The CRC of one piece is the start value of the next, so the result
        // is that of one unbroken run.
        const std::size_t n = std::min<std::size_t>(bytes.size() - pos, UINT_MAX);
        crc = call.Invoke(reinterpret_cast<Crc32Fn>(f), crc, bytes.data() + pos,
                          static_cast<unsigned int>(n));
        pos += n;
    } while (pos < bytes.size());
    r.crc = static_cast<std::uint32_t>(crc);
    return r;
}

StatusResult Uncompress(cCdeclCall& call, std::string_view dll, std::span<std::uint8_t> dest,
                        std::span<const std::uint8_t> source) {
    StatusResult r;
    void* f = call.Resolve(dll, "uncompress", r.error);
    if (f == nullptr) return r;
    if (!FitsULong(dest.size()) || !FitsULong(source.size())) {
        // The export is not called and `error` stays empty, so callers see an ordinary zlib
        // refusal, not a binding error.
        r.status = kBufError;
        return r;
    }
    // zlib uses this variable both ways: it goes in as the room in `dest` and comes back as the
    // number of bytes written.
    unsigned long destLen = static_cast<unsigned long>(dest.size());
    r.status = call.Invoke(reinterpret_cast<UncompressFn>(f), dest.data(), &destLen, source.data(),
                           static_cast<unsigned long>(source.size()));
    r.produced = destLen;
    return r;
}

StatusResult Compress(cCdeclCall& call, const CompressChoice& choice, std::span<std::uint8_t> dest,
                      std::span<const std::uint8_t> source) {
    StatusResult r;
    // The flag that picks the export name here also picks the function type in the call below. The
    // two must agree, because compress2 takes a fifth argument, the level, that compress does not
    // have.
    void* f = call.Resolve(choice.dll, choice.useCompress2 ? "compress2" : "compress", r.error);
    if (f == nullptr) return r;
    if (!FitsULong(dest.size()) || !FitsULong(source.size())) {
        r.status = kBufError;
        return r;
    }
    unsigned long destLen = static_cast<unsigned long>(dest.size());
    const unsigned long sourceLen = static_cast<unsigned long>(source.size());
    r.status = choice.useCompress2
                   ? call.Invoke(reinterpret_cast<Compress2Fn>(f), dest.data(), &destLen,
                                 source.data(), sourceLen, kBestCompression)
                   : call.Invoke(reinterpret_cast<CompressFn>(f), dest.data(), &destLen,
                                 source.data(), sourceLen);
    r.produced = destLen;
    return r;
}

}  // namespace zlib_binding
