// SaveTarget: where a writer class puts the file it encoded, handed over
// once and whole. With a file name it is the one safe write of the engine:
// a temporary file beside the target, moved over it once complete, so a
// failed save leaves the old file as it was and nothing behind. Without one
// it is the caller's byte array, which is replaced. Every writer (PNG, BMP,
// GIF, TGA, JPEG, the GDI+ encoders) and every SaveToFile_* of the image
// object deliver through it; none opens a file of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/codecs/byte_sink.h"

class SaveTarget final : public codec::ByteSink {
   public:
    // The file `fileName` when it is not empty, else `outStream`.
    SaveTarget(std::wstring_view fileName, std::vector<std::uint8_t>& outStream)
        : fileName_(fileName), outStream_(&outStream) {}
    // The file alone; an empty name takes nothing.
    explicit SaveTarget(std::wstring_view fileName) : fileName_(fileName) {}

    // Copies into the array (False without memory) or writes the file.
    bool Write(std::span<const std::uint8_t> bytes) override;
    // The same, moving an encoder's own buffer into the array.
    bool Write(std::vector<std::uint8_t>&& bytes);

   private:
    std::wstring_view fileName_;
    std::vector<std::uint8_t>* outStream_ = nullptr;
};
