// The tools' file access on the native build, where the runs are tested.
// Names are matched ignoring letter case when the exact name misses, as on
// the Windows file system the tools are made for.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "formats/ascii_case.h"
#include "tools/suite/file_system.h"
#include "util/safe_replace.h"
#include "util/text.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

// Only the last part of the path is matched without regard to case; the folders before it must be
// spelled exactly. With "data/a.big" on disk, "data/A.BIG" finds it. A name with no match comes
// back as given, so a new file can still be created under it.
fs::path Resolve(const std::string& text) {
    fs::path path(text);
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string want = path.filename().string();
    // Given `ec`, opening a folder that is missing yields an empty range instead of throwing. When
    // several names differ only in case, the first one the folder lists wins.
    for (const auto& item : fs::directory_iterator(folder, ec)) {
        if (formats::EqualsIgnoreCase(item.path().filename().string(), want))
            return path.has_parent_path() ? folder / item.path().filename()
                                          : item.path().filename();
    }
    return path;
}

}  // namespace

bool DiskFileSystem::Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(Resolve(path), ec);
}

std::optional<std::vector<uint8_t>> DiskFileSystem::Read(const std::string& path,
                                                         std::string& why) {
    const fs::path real = Resolve(path);
    std::error_code ec;
    // A folder also fails this test, so it gets the same reason as a missing name.
    if (!fs::is_regular_file(real, ec)) {
        why = "no such file";
        return std::nullopt;
    }
    std::ifstream in(real, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "read error";
        return std::nullopt;
    }
    return bytes;
}

bool DiskFileSystem::Replace(const std::string& path, std::span<const uint8_t> bytes,
                             std::string& why) {
    // The array holds one view of the caller's bytes, not a copy of them.
    const std::span<const uint8_t> whole[] = {bytes};
    return ReplacePieces(path, whole, why);
}

bool DiskFileSystem::ReplacePieces(const std::string& path,
                                   std::span<const std::span<const uint8_t>> pieces,
                                   std::string& why) {
    std::wstring reason;
    // Resolving first makes a write to "A.BIG" replace an existing "a.big" rather than leave two
    // files that differ only in case.
    if (safe_replace::WritePieces(text::WideFromUtf8(Resolve(path).string()), pieces, &reason))
        return true;
    why = text::Utf8FromWide(reason);
    return false;
}

}  // namespace suite
