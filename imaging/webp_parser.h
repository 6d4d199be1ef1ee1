// cWEBPparser: reads a WebP picture (lossy, lossless, with alpha, or an
// animation's first frame) into a cAlphaDIB. The engine writes no WebP.
// One object serves one load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "imaging/codecs/codec_limits.h"
#include "imaging/codecs/webp_decode.h"

class cAlphaDIB;

class cWEBPparser {
   public:
    // `limits` bound the picture a load may make (by default the engine's
    // ceiling of 67108863 pixels).
    explicit cWEBPparser(const codec::Limits& limits = {}) : limits_(limits) {}

    // True when the `streamLength` bytes from `streamOffset` are a WebP
    // ("RIFF", a size, "WEBP"), even when decoding then fails (`cHost` is
    // then emptied); False for other data, leaving `cHost` as it was.
    //
    // A WebP is a decoded true-colour bitmap, as a JPEG is: `ImageType` is
    // Bitmap, or BitmapPremultiplied when its pixels use alpha (the kinds
    // ValidateAlphaChannel names), since the kinds of source have no WebP
    // of their own and the routines that read them know only these.
    bool LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                    std::size_t streamOffset, std::size_t streamLength);
    // Why the last load gave no picture (None after one that did, or for
    // data that is no WebP).
    webp::Error LastError() const { return lastError_; }
    // "WebP: " and the reason (with the inner decoder's), for the loader's
    // message.
    std::string LastErrorText() const;

   private:
    codec::Limits limits_;
    webp::Error lastError_ = webp::Error::None;
    webp::Detail detail_;
};
