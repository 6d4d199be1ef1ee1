// cTGAparser: reads Truevision TGA pictures into a cAlphaDIB and writes a
// cAlphaDIB as a TGA 2.0 file. TGA has no signature, so the loader offers it
// data last. One object serves one load or one save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/codecs/codec_limits.h"
#include "imaging/codecs/tga_decode.h"

class cAlphaDIB;

class cTGAparser {
   public:
    // `limits` bound the picture a load may make (by default the engine's
    // ceiling of 67108863 pixels).
    explicit cTGAparser(const codec::Limits& limits = {}) : limits_(limits) {}

    // True when `cHost` holds the picture of the `streamLength` bytes from
    // `streamOffset`. Data not taken as a TGA leaves `cHost` as it was; a
    // TGA whose pixels fail leaves it empty.
    bool LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                    std::size_t streamOffset, std::size_t streamLength);
    tga::Error LastError() const { return lastError_; }
    // Whether the last load got as far as the pixels (the data was a TGA).
    bool Recognised() const { return recognised_; }

    // Writes `cHost` to `FileName`, or into `outStream` when the name is
    // empty; False (nothing done) without a picture.
    bool SaveAsTGA(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                   cAlphaDIB& cHost, bool AllowPreMultipliedPixels, bool Compress,
                   bool ReduceBitDepth);

   private:
    codec::Limits limits_;
    tga::Error lastError_ = tga::Error::None;
    bool recognised_ = false;
};
