// The tools' file access on Windows: wide-character calls throughout, and
// products written through the program's safe-replace module (a temporary
// file beside the target, moved over it once complete).
#include <windows.h>

#include <algorithm>

#include "tools/suite/file_system.h"
#include "util/safe_replace.h"
#include "util/scoped_win.h"
#include "util/system_error.h"
#include "util/text.h"

namespace suite {
namespace {

std::string SystemMessage(DWORD code) {
    return text::Utf8FromWide(system_error::Text(code));
}

}  // namespace

// Folders and failed queries both count as absent. The name is passed on without a search of its
// own, since the file system already ignores case.
bool DiskFileSystem::Exists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(text::WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::vector<uint8_t>> DiskFileSystem::Read(const std::string& path,
                                                         std::string& why) {
    // Sharing for reading only lets other readers in, but the open fails while another program has
    // the file open for writing.
    scoped::File file(CreateFileW(text::WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        why = SystemMessage(GetLastError());
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    // The limit of 2^31 bytes (2 GiB) is itself allowed. The constant is built as LONGLONG because
    // the shift would not fit a 32-bit int.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        size.QuadPart > (LONGLONG{1} << 31)) {
        why = "file too large";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        // ReadFile counts in a DWORD, so each request is capped at 1 GiB and the loop goes on from
        // `done`: a 2 GiB file takes at least two reads.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr)) {
            why = SystemMessage(GetLastError());
            return std::nullopt;
        }
        // Success with zero bytes means the file ended before its measured size; without this
        // break the loop would never finish.
        if (got == 0) break;
        done += got;
    }
    // Drops the unfilled, zeroed tail after such an early end, so the caller sees only bytes
    // really read.
    bytes.resize(done);
    return bytes;
}

bool DiskFileSystem::Replace(const std::string& path, std::span<const uint8_t> bytes,
                             std::string& why) {
    // An empty `bytes` still makes one piece, of length zero.
    const std::span<const uint8_t> whole[] = {bytes};
    return ReplacePieces(path, whole, why);
}

bool DiskFileSystem::ReplacePieces(const std::string& path,
                                   std::span<const std::span<const uint8_t>> pieces,
                                   std::string& why) {
    std::wstring reason;
    if (safe_replace::WritePieces(text::WideFromUtf8(path), pieces, &reason)) return true;
    why = text::Utf8FromWide(reason);
    return false;
}

}  // namespace suite
