// A file the image engine reads a picture from: the PNG reader walks it chunk
// by chunk, the other readers take its whole bytes. On Windows it wraps the
// handle that OpenFileHandle gives for reading (wide or narrow names as the
// caller chooses); natively it is a stdio file named by the UTF-8 form of the
// path. The engine writes files only through SaveTarget.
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
    // Null when the file cannot be opened.
    static std::unique_ptr<SourceFile> Open(std::wstring_view path, bool useWide);

    virtual ~SourceFile() = default;
    virtual std::uint64_t Size() = 0;
    // Exactly `length` bytes from `offset`, or False.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) = 0;

    // The whole file, 0-based; False when it cannot be read.
    bool ReadAll(std::vector<std::uint8_t>& out);
};
