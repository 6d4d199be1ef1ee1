// Safe replacement in the native build: mkstemps beside the target, then
// rename(2), which replaces in one step. Names are UTF-8 on disk.
#include "util/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "util/system_error.h"
#include "util/text.h"

namespace safe_replace {
namespace {

// LastText reads errno, so this has to run before any cleanup call that could change it.
void Note(std::wstring* why) {
    if (why) *why = system_error::LastText();
}

// write(2) may take fewer bytes than offered, so each piece is offered again from where the last
// call stopped. The fsync makes a late disk error show up here, before the caller moves the file
// over the target.
bool WriteWhole(int fd, std::span<const std::span<const uint8_t>> pieces) {
    for (const auto bytes : pieces) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            // A signal arrived before anything was written; the same bytes are tried again.
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += static_cast<size_t>(put);
        }
    }
    return ::fsync(fd) == 0;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

std::wstring CreateTemporaryBeside(std::wstring_view target) {
    std::string name = text::Utf8FromWide(target);
    const size_t slash = name.rfind('/');
    // "maps/a.big" gives "maps/pwXXXXXX.tmp"; a target without a slash gives a name in the current
    // folder.
    name =
        (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + "pwXXXXXX.tmp";
    // The 4 is the length of ".tmp", which mkstemps leaves alone. It overwrites the six X's in
    // place, so afterwards name holds the name of the file it made.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return {};
    ::close(fd);
    return text::WideFromUtf8(name);
}

bool MoveOver(std::wstring_view temporary, std::wstring_view target) {
    return std::rename(text::Utf8FromWide(temporary).c_str(), text::Utf8FromWide(target).c_str()) ==
           0;
}

bool Remove(std::wstring_view path) {
    return std::remove(text::Utf8FromWide(path).c_str()) == 0;
}

bool Write(std::wstring_view target, std::span<const uint8_t> bytes, std::wstring* why) {
    const std::span<const uint8_t> whole[] = {bytes};
    return WritePieces(target, whole, why);
}

bool WritePieces(std::wstring_view target, std::span<const std::span<const uint8_t>> pieces,
                 std::wstring* why) {
    // Until the rename nothing touches the target, so every earlier failure only has the temporary
    // file to clear away.
    const std::wstring temporary = CreateTemporaryBeside(target);
    if (temporary.empty()) {
        Note(why);
        return false;
    }
    const std::string name = text::Utf8FromWide(temporary);
    const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC);
    // mkstemps makes the file private; the product is an ordinary file.
    if (fd >= 0) ::fchmod(fd, 0644);
    const bool written = fd >= 0 && WriteWhole(fd, pieces);
    // The reason is taken before close and Remove, either of which may overwrite errno.
    if (!written) Note(why);
    if (fd >= 0) ::close(fd);
    if (written && MoveOver(temporary, target)) return true;
    // A failed write was noted above; this notes a failed move. Both then fall through to the
    // removal.
    if (written) Note(why);
    Remove(temporary);
    return false;
}

bool Copy(std::wstring_view from, std::wstring_view target, std::wstring* why) {
    std::vector<uint8_t> bytes;
    // The whole source is read into memory first, so an unreadable one fails before a temporary
    // file is made.
    if (!ReadWhole(text::Utf8FromWide(from), bytes)) {
        Note(why);
        return false;
    }
    return Write(target, bytes, why);
}

}  // namespace safe_replace
