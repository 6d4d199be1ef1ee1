// A file opened by the image engine: for reading by the loaders (the PNG
// reader walks it chunk by chunk, the others take its whole bytes) and for
// writing by the bitmap writer. On Windows it wraps the handle that
// OpenFileHandle gives (wide or narrow names as the caller chooses); natively
// it is a stdio file named by the UTF-8 form of the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class SourceFile {
   public:
    enum class Mode : std::uint8_t { Read, Write };

    // Null when the file cannot be opened.
    static std::unique_ptr<SourceFile> Open(std::wstring_view path, Mode mode, bool useWide);

    virtual ~SourceFile() = default;
    virtual std::uint64_t Size() = 0;
    // Exactly `length` bytes from `offset`, or False.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) = 0;
    // Appends all of `bytes`, or False.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;

    // The whole file, 0-based; False when it cannot be read.
    bool ReadAll(std::vector<std::uint8_t>& out);
};
