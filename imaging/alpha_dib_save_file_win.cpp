// Save files on Windows: temporary names from GetTempFileNameW, MoveFileExW
// to replace, deletion as GraphicParsers does it.
#include <windows.h>

#include "imaging/alpha_dib_save_file.h"
#include "imaging/graphic_parsers_win.h"

namespace save_file {

namespace {

std::wstring FolderOf(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos) return L".";
    if (slash == 0 || (slash == 2 && path[1] == L':'))
        return std::wstring(path.substr(0, slash + 1));
    return std::wstring(path.substr(0, slash));
}

}  // namespace

std::wstring CreateTemporaryBeside(std::wstring_view target) {
    wchar_t name[MAX_PATH + 1];
    if (GetTempFileNameW(FolderOf(target).c_str(), L"pw", 0, name) == 0) return {};
    return name;
}

bool MoveOver(std::wstring_view temporary, std::wstring_view target) {
    const std::wstring from(temporary), to(target);
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(from.c_str(), to.c_str(), kFlags)) return true;
    // A read-only file refuses to be replaced; the old save deleted it after
    // making it normal, so it is made normal here, and back on failure.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    if (!SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    if (MoveFileExW(from.c_str(), to.c_str(), kFlags)) return true;
    SetFileAttributesW(to.c_str(), attributes);
    return false;
}

bool Remove(std::wstring_view path) {
    return GraphicParsers::RemoveFile(path, false);
}

}  // namespace save_file
