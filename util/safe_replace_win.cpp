// Safe replacement on Windows: GetTempFileNameW beside the target, then
// MoveFileExW over it.
#include "util/safe_replace.h"

#include <windows.h>

#include <algorithm>

#include "util/scoped_win.h"
#include "util/system_error.h"

namespace safe_replace {
namespace {

// The folder part of a path: "C:\x\a.big" gives "C:\x", and a bare "a.big" gives ".", the current
// folder.
std::wstring FolderOf(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos) {
        // "C:name" lies in drive C's current folder.
        if (path.size() >= 2 && path[1] == L':') return std::wstring(path.substr(0, 2));
        return L".";
    }
    // A root keeps its slash: "C:\a.big" gives "C:\", because "C:" alone would mean that drive's
    // current folder.
    if (slash == 0 || (slash == 2 && path[1] == L':'))
        return std::wstring(path.substr(0, slash + 1));
    return std::wstring(path.substr(0, slash));
}

// Takes the finished text, so the caller has to fetch LastText before its cleanup calls replace
// the error.
void Note(std::wstring* why, const std::wstring& text) {
    if (why) *why = text;
}

bool WriteWhole(HANDLE file, std::span<const std::span<const uint8_t>> pieces) {
    for (const auto bytes : pieces) {
        size_t done = 0;
        while (done < bytes.size()) {
            // WriteFile counts in a DWORD, so a piece goes out in steps of at most 1 GiB; a size_t
            // cast directly could lose its upper bits. A piece of 2.5 GiB takes three calls.
            const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
            DWORD put = 0;
            if (!WriteFile(file, bytes.data() + done, want, &put, nullptr) || put != want)
                return false;
            done += put;
        }
    }
    // Flushing before the move means the target's name is not given to content still waiting in
    // the system's cache.
    return FlushFileBuffers(file) != 0;
}

// Moves `temporary` over `target`; on failure notes the reason and removes
// the temporary file.
bool Finish(const std::wstring& temporary, std::wstring_view target, std::wstring* why) {
    if (MoveOver(temporary, target)) return true;
    // Read before Remove, whose own system calls may set another last error.
    Note(why, system_error::LastText());
    Remove(temporary);
    return false;
}

}  // namespace

std::wstring CreateTemporaryBeside(std::wstring_view target) {
    wchar_t name[MAX_PATH + 1] = {};
    // With 0 as the unique number the call also creates the file, so the name is already taken
    // when it returns.
    if (GetTempFileNameW(FolderOf(target).c_str(), L"pw", 0, name) == 0) return {};
    return name;
}

bool MoveOver(std::wstring_view temporary, std::wstring_view target) {
    const std::wstring from(temporary), to(target);
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of turning into
    // a copy that could stop halfway.
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(from.c_str(), to.c_str(), kFlags)) return true;
    // A read-only file refuses to be replaced: it is made normal for the
    // move, and read-only again if the move still fails.
    const DWORD error = GetLastError();
    // Only an existing read-only file gets a second try. For a missing target, a folder or a file
    // whose attributes cannot be changed, the first error stands.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        // The attribute calls may have changed the last error; the caller reads it through
        // LastText, so the move's own is put back.
        SetLastError(error);
        return false;
    }
    if (MoveFileExW(from.c_str(), to.c_str(), kFlags)) return true;
    const DWORD again = GetLastError();
    // Restores the full old attributes, then the second move's error, which this call may have
    // replaced. After a successful move nothing is restored: the target is now the former
    // temporary file, with that file's attributes.
    SetFileAttributesW(to.c_str(), attributes);
    SetLastError(again);
    return false;
}

bool Remove(std::wstring_view path) {
    const std::wstring p(path);
    // DeleteFileW refuses a read-only file. The result is not checked, since the delete itself
    // decides the answer.
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(p.c_str()) != 0;
}

bool Write(std::wstring_view target, std::span<const uint8_t> bytes, std::wstring* why) {
    const std::span<const uint8_t> whole[] = {bytes};
    return WritePieces(target, whole, why);
}

bool WritePieces(std::wstring_view target, std::span<const std::span<const uint8_t>> pieces,
                 std::wstring* why) {
    const std::wstring temporary = CreateTemporaryBeside(target);
    if (temporary.empty()) {
        Note(why, system_error::LastText());
        return false;
    }
    bool written = false;
    {
        // CREATE_ALWAYS reopens the empty file made above, and a share mode of 0 keeps others from
        // opening it while it is written.
        scoped::File file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        written = file.get() != INVALID_HANDLE_VALUE && WriteWhole(file.get(), pieces);
        // Taken while the handle is still open, so closing it cannot change the error first.
        if (!written) Note(why, system_error::LastText());
    }  // closed before it is moved or removed
    if (!written) {
        Remove(temporary);
        return false;
    }
    return Finish(temporary, target, why);
}

bool Copy(std::wstring_view from, std::wstring_view target, std::wstring* why) {
    // The system copies straight into the temporary file, so the content never has to fit in
    // memory as it would through WritePieces.
    const std::wstring temporary = CreateTemporaryBeside(target);
    if (temporary.empty()) {
        Note(why, system_error::LastText());
        return false;
    }
    // FALSE allows overwriting, which is needed because the temporary file already exists.
    if (!CopyFileW(std::wstring(from).c_str(), temporary.c_str(), FALSE)) {
        Note(why, system_error::LastText());
        Remove(temporary);
        return false;
    }
    // The copy is a file of ours: a read-only source does not make it so.
    SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    return Finish(temporary, target, why);
}

}  // namespace safe_replace
