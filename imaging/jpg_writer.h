// cJPGWriter: writes an image object as a baseline JFIF JPEG (the encoder in
// imaging/codecs/jpeg_encode.h). The image object's JPEG saves use it where
// GDI+ did not write. The whole file is made in memory and handed to
// SaveTarget in one piece; nothing is written when the encoding fails.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "imaging/codecs/jpeg_encode.h"

class cAlphaDIB;

class cJPGWriter {
   public:
    // With a non-empty FileName that file is written (through SaveTarget),
    // else outStream receives the file. Quality 1 ... 255 (above 100 as 100;
    // 0 fails); transparent parts are laid over TransparentFillColor
    // (0x00BBGGRR). False when cHost holds no picture or anything fails; an
    // old file is then left as it was.
    bool SaveAsJPG(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                   cAlphaDIB& cHost, std::uint8_t Quality, std::int32_t TransparentFillColor);

    // Why the last save failed (None after a success).
    jpeg::Error LastError() const { return lastError_; }

   private:
    jpeg::Error lastError_ = jpeg::Error::None;
};
