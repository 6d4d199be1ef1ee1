// cBMPparser: moves pictures between cAlphaDIB and the Windows bitmap format.
// Uncompressed 32-bit bitmaps are copied in and their alpha settled by the
// alpha-channel check; every other bitmap variant goes through the engine's
// own decoder into an opaque picture; on Windows, data neither takes (JPEG,
// metafiles) goes to the platform's picture decoder. The class keeps no
// state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/codecs/bmp_decode.h"
#include "imaging/codecs/codec_limits.h"

class cAlphaDIB;
#ifdef _WIN32
struct IPicture;
#endif

class cBMPparser {
   public:
    // `limits` bound the pictures of the variant decoder (by default the
    // engine's ceiling of 67108863 pixels); plain 32-bit bitmaps are bounded
    // by their own bytes.
    explicit cBMPparser(const codec::Limits& limits = {}) : limits_(limits) {}

    // Decodes the `streamLength` bytes from element `streamOffset` of
    // `inStream`; True when `cHost` holds the picture.
    bool LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                    std::size_t streamOffset, std::size_t streamLength);
    // Why the last LoadStream gave no picture of its own (NotBmp when the
    // data was not a bitmap; None after a success).
    bmp::Error LastError() const { return lastError_; }

#ifdef _WIN32
    // Copies a platform picture, or (stdPic null) the GDI bitmap `handle`,
    // into `cHost`. `bitCount` is the depth the caller knows, 0 if none.
    bool ConvertstdPicTo32bpp(IPicture* stdPic, void* handle, cAlphaDIB& cHost,
                              std::int32_t bitCount);
#endif

    // Writes `cHost` as a bitmap file when `fileName` is not empty, else into
    // `outStream` (recreated with exactly the file's bytes).
    bool SaveAsBMP(cAlphaDIB& cHost, std::wstring_view fileName,
                   std::vector<std::uint8_t>& outStream, bool Keep32bppFormat,
                   std::int32_t TransparentFillColor);

   private:
    codec::Limits limits_;
    bmp::Error lastError_ = bmp::Error::None;
};

#ifdef _WIN32
namespace bmp_platform {
// The platform's picture decoder applied to a byte range and converted into
// `cHost`. The portable build has no such decoder.
bool DecodeWithPlatform(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length,
                        cAlphaDIB& cHost, std::int32_t bitCount);
}  // namespace bmp_platform
#endif
