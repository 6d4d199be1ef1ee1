// Writing a whole save file, through the engine's file object (the handle
// OpenFileHandle gives on Windows, a stdio file natively); the temporary file
// and the final move are the program's one safe-replace module.
#include <memory>

#include "imaging/alpha_dib_save_file.h"
#include "imaging/platform/source_file.h"
#include "util/safe_replace.h"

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

std::wstring CreateTemporaryBeside(std::wstring_view target) {
    return safe_replace::CreateTemporaryBeside(target);
}

bool MoveOver(std::wstring_view temporary, std::wstring_view target) {
    return safe_replace::MoveOver(temporary, target);
}

bool Remove(std::wstring_view path) {
    return safe_replace::Remove(path);
}

}  // namespace save_file
