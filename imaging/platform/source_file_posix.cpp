// SourceFile in the portable build: a stdio file named by the path's UTF-8
// form.
#include <cstdio>
#include <string>

#include "imaging/platform/source_file.h"
#include "util/text.h"

namespace {

// Owns one stdio stream from Open until destruction. Copying is deleted because two owners would
// both call fclose on it. Size leaves the stream at its end, so ReadAt seeks from the start of the
// file each time and the two can be called in any order.
class StdioFile final : public SourceFile {
   public:
    explicit StdioFile(std::FILE* f) : f_(f) {}
    ~StdioFile() override { std::fclose(f_); }
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    std::uint64_t Size() override {
        if (std::fseek(f_, 0, SEEK_END) != 0) return 0;
        const long size = std::ftell(f_);
        // A failed ftell gives a negative value, which the cast alone would turn into a huge size.
        return size < 0 ? 0 : static_cast<std::uint64_t>(size);
    }

    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
        if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) return false;
        // A short read, as at the end of the file, counts as failure, though part of the buffer
        // may be filled.
        return std::fread(buffer, 1, length, f_) == length;
    }

   private:
    std::FILE* f_;
};

}  // namespace

std::unique_ptr<SourceFile> SourceFile::Open(std::wstring_view path, bool /*useWide*/) {
    std::FILE* f = std::fopen(text::Utf8FromWide(path).c_str(), "rb");
    if (f == nullptr) return nullptr;
    return std::make_unique<StdioFile>(f);
}
