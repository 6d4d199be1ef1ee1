// cJPGparser: reads JPEG pictures into a cAlphaDIB with the engine's own
// decoder. The loader offers it the data after the icon reader; whatever it
// refuses (arithmetic coding, 12-bit samples, a damaged stream, ...) goes on
// to the platform's decoders as before, so the reader only ever adds
// pictures that load. One object serves one load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "imaging/codecs/jpeg_decode.h"

class cAlphaDIB;

class cJPGparser {
   public:
    // `limits` bound the picture a load may make (by default the engine's
    // ceiling of 67108863 pixels).
    explicit cJPGparser(const codec::Limits& limits = {}) : limits_(limits) {}

    // SOI followed by a marker: the data is taken for a JPEG.
    static bool HasSignature(std::span<const std::uint8_t> data);

    // True when `cHost` holds the picture of the `streamLength` bytes from
    // `streamOffset`, opaque, of ImageType Bitmap (as the platform's picture
    // object gives a JPEG). Any other answer leaves `cHost` empty when the
    // data is a JPEG, as it was otherwise.
    bool LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                    std::size_t streamOffset, std::size_t streamLength);
    // Why the last load gave no picture (NotJpeg for other data).
    jpeg::DecodeError LastError() const { return lastError_; }
    // Whether the last load's data was a JPEG.
    bool Recognised() const { return recognised_; }

   private:
    codec::Limits limits_;
    jpeg::DecodeError lastError_ = jpeg::DecodeError::None;
    bool recognised_ = false;
};
