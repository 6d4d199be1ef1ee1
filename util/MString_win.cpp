/*
 * Wraps Win32 file, folder and list-control calls so that failure comes back as an empty result,
 * false or -1. The list functions ask IsComboBox first, because combo boxes and list boxes take
 * different messages for the same job. LoadListFromFile builds on ReadTextFile, so an unreadable
 * file adds no lines.
 */
#include "util/MString.h"

#include <algorithm>

#include "util/lines.h"
#include "util/scoped_win.h"
#include "util/text.h"

namespace MString {
namespace {

// Tells the two kinds of control apart by window class. If the class name cannot be had, the
// zeroed buffer compares unequal and the control is treated as a list box.
bool IsComboBox(HWND list) {
    wchar_t cls[32] = {};
    GetClassNameW(list, cls, 32);
    return lstrcmpiW(cls, L"ComboBox") == 0;
}

}  // namespace

std::wstring ReadTextFile(const std::wstring& path) {
    const scoped::File file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return {};
    LARGE_INTEGER size{};
    // Text files past 64 MiB are not lists this program would ever read.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (64 << 20)) return {};
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file skips the read and gives empty text. A short read counts as failure, so a
    // cut-off list is not returned as if it were whole.
    if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                     &got, nullptr) ||
                           got != bytes.size()))
        return {};
    return text::WideFromAnsi(bytes);
}

void LoadListFromFile(HWND list, const std::wstring& path) {
    const UINT add = IsComboBox(list) ? CB_ADDSTRING : LB_ADDSTRING;
    for (const std::wstring& line : SplitLines(ReadTextFile(path)))
        SendMessageW(list, add, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

std::vector<std::wstring> FindFiles(const std::wstring& pattern, uint32_t attributeMask) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const scoped::Find find(FindFirstFileW(pattern.c_str(), &data));
    if (find.get() == INVALID_HANDLE_VALUE) return names;
    const DWORD special = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    // A `continue` in this do-while still runs FindNextFileW, so skipped entries do not stall the
    // loop. A hidden folder has bits 2 and 16: mask 16 leaves 2 over and skips it, mask 18 lets it
    // in.
    do {
        // An entry takes part when every special attribute it has is one the mask lets in.
        if ((data.dwFileAttributes & special & ~attributeMask) != 0) continue;
        if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
        names.emplace_back(data.cFileName);
    } while (FindNextFileW(find.get(), &data));
    return names;
}

int32_t FindListItem(HWND list, const std::wstring& text, Match match, int32_t start) {
    UINT msg;
    if (IsComboBox(list))
        msg = match == Match::Exact ? CB_FINDSTRINGEXACT : CB_FINDSTRING;
    else
        msg = match == Match::Exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING;
    // Widening through INT_PTR keeps -1 as -1 in a 64-bit WPARAM; that value makes the control
    // search from its first item.
    LRESULT found = SendMessageW(list, msg, static_cast<WPARAM>(static_cast<INT_PTR>(start)),
                                 reinterpret_cast<LPARAM>(text.c_str()));
    return found < 0 ? -1 : static_cast<int32_t>(found);
}

std::wstring ShortPath(const std::wstring& path) {
    // Room for 163 characters and the terminating zero: a longer short form
    // would not fit the tools' command lines and counts as a failure.
    wchar_t buffer[164] = {};
    DWORD n = GetShortPathNameW(path.c_str(), buffer, 164);
    // When the buffer is too small the call returns the size it needs, terminating zero included,
    // so 164 or more means nothing usable was written.
    if (n == 0 || n >= 164) return {};
    return std::wstring(buffer, n);
}

bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
    bytes.clear();
    const scoped::File file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || static_cast<uint64_t>(size.QuadPart) > maxBytes) return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        // ReadFile counts in a DWORD, so larger files are read in steps of at most 1 GiB.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        // Zero bytes before the expected end means the file is now shorter than its reported size.
        // The part already read is cleared, so callers do not get half a file.
        if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr) || got == 0) {
            bytes.clear();
            return false;
        }
        done += got;
    }
    return true;
}

bool IsPlainFile(const std::wstring& path) {
    DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return false;
    // Read-only and archive bits are not tested, so such files still pass.
    return (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

}  // namespace MString
