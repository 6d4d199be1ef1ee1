// Writing a whole save file, through the engine's file object (the handle
// OpenFileHandle gives on Windows, a stdio file natively).
#include <memory>

#include "imaging/alpha_dib_save_file.h"
#include "imaging/source_file.h"

namespace save_file {

bool WriteAll(std::wstring_view path, std::span<const std::uint8_t> bytes) {
    bool complete = false;
    {
        std::unique_ptr<SourceFile> file = SourceFile::Open(path, SourceFile::Mode::Write, false);
        if (!file) return false;
        complete = file->Write(bytes);
    }  // closed before a partial file is removed
    if (!complete) Remove(path);
    return complete;
}

}  // namespace save_file
