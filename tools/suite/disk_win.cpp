// The tools' file access on Windows: wide-character calls throughout, and
// products written to a temporary file in the target's folder that is moved
// over the target once it is complete.
#include <windows.h>

#include <algorithm>

#include "tools/suite/file_system.h"
#include "tools/suite/text_win.h"

namespace suite {
namespace {

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE raw) : h(raw) {}
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : L"";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "system error " + std::to_string(code);
    return ToUtf8(message);
}

// The folder a temporary file for `target` goes into: the target's own, so
// that the final move stays on one volume.
std::wstring FolderOf(const std::wstring& target) {
    const size_t cut = target.find_last_of(L"\\/:");
    if (cut == std::wstring::npos) return L".";
    if (target[cut] == L':') return target.substr(0, cut + 1);
    return cut == 0 ? target.substr(0, 1) : target.substr(0, cut);
}

}  // namespace

bool DiskFileSystem::Exists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::vector<uint8_t>> DiskFileSystem::Read(const std::string& path,
                                                         std::string& why) {
    Handle file(CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
        why = SystemMessage(GetLastError());
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart < 0 || size.QuadPart > (LONGLONG{1} << 31)) {
        why = "file too large";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!ReadFile(file.h, bytes.data() + done, want, &got, nullptr)) {
            why = SystemMessage(GetLastError());
            return std::nullopt;
        }
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

bool DiskFileSystem::Replace(const std::string& path, std::span<const uint8_t> bytes,
                             std::string& why) {
    const std::wstring target = ToWide(path);
    wchar_t temp[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(FolderOf(target).c_str(), L"pwt", 0, temp)) {
        why = "cannot create a temporary file beside it: " + SystemMessage(GetLastError());
        return false;
    }
    bool written = false;
    {
        Handle file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.ok()) {
            size_t done = 0;
            written = true;
            while (written && done < bytes.size()) {
                DWORD put = 0;
                const DWORD want =
                    static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
                written =
                    WriteFile(file.h, bytes.data() + done, want, &put, nullptr) && put == want;
                done += put;
            }
            written = written && FlushFileBuffers(file.h);
        }
        if (!written) why = SystemMessage(GetLastError());
    }
    if (written &&
        MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (written) why = SystemMessage(GetLastError());
    DeleteFileW(temp);
    return false;
}

}  // namespace suite
