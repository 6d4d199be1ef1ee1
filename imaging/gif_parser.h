// cGIFparser: reads the first picture of a GIF into a cAlphaDIB, and writes
// a cAlphaDIB as a single-picture GIF 89a file with an exact, adaptive or
// fixed palette. One object serves one load or one save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/codecs/codec_limits.h"
#include "imaging/codecs/gif_decode.h"

class cAlphaDIB;

class cGIFparser {
   public:
    // `limits` bound the picture a load may make (by default the engine's
    // ceiling of 67108863 pixels).
    explicit cGIFparser(const codec::Limits& limits = {}) : limits_(limits) {}

    // True when the `streamLength` bytes from `streamOffset` are a GIF this
    // reader handles, even when decoding then fails (`cHost` is then
    // emptied); False for other data, leaving `cHost` as it was.
    bool LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                    std::size_t streamOffset, std::size_t streamLength);
    // Why the last load gave no picture (NotGif for other data).
    gif::Error LastError() const { return lastError_; }

    // Writes `cHost` to `FileName`, or into `outStream` when the name is
    // empty. On return `AdaptivePalette` tells whether the colours were
    // looked up in a palette (False for an exact one).
    bool SaveAsGIF(cAlphaDIB& cHost, std::wstring_view FileName,
                   std::vector<std::uint8_t>& outStream, bool& AdaptivePalette,
                   std::uint8_t OpaquenessTolerance);

   private:
    codec::Limits limits_;
    gif::Error lastError_ = gif::Error::None;
};
