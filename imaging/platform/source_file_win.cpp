// SourceFile on Windows: a handle from OpenFileHandle.
#include <windows.h>

#include "imaging/platform/graphic_parsers_win.h"
#include "imaging/platform/source_file.h"

namespace {

// Owns one Win32 file handle and closes it on destruction; a copy would close it a second time, so
// copying is deleted. ReadAt sets an absolute position before it reads, so a read does not depend
// on where an earlier one stopped.
class WinFile final : public SourceFile {
   public:
    explicit WinFile(HANDLE h) : h_(h) {}
    ~WinFile() override { CloseHandle(h_); }
    WinFile(const WinFile&) = delete;
    WinFile& operator=(const WinFile&) = delete;

    std::uint64_t Size() override {
        LARGE_INTEGER size;
        return GetFileSizeEx(h_, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    }

    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
        LARGE_INTEGER pos;
        pos.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(h_, pos, nullptr, FILE_BEGIN)) return false;
        auto* p = static_cast<std::uint8_t*>(buffer);
        while (length > 0) {
            // ReadFile takes its count as a 32-bit DWORD, so a long read goes in pieces of at most
            // 1 GiB: 2.5 GiB takes reads of 1, 1 and 0.5 GiB.
            const DWORD want = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
            DWORD got = 0;
            // At the end of the file ReadFile succeeds with zero bytes; without the test for 0 the
            // loop would never end.
            if (!ReadFile(h_, p, want, &got, nullptr) || got == 0) return false;
            p += got;
            length -= got;
        }
        return true;
    }

   private:
    HANDLE h_;
};

}  // namespace

std::unique_ptr<SourceFile> SourceFile::Open(std::wstring_view path, bool useWide) {
    HANDLE h = GraphicParsers::OpenFileHandle(path, true, useWide);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<WinFile>(h);
}
