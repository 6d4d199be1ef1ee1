#include "workflow/write_rights_win.h"

#include <windows.h>

#include "util/scoped_win.h"

namespace workflow {
namespace {

std::wstring WithoutTrailingSlash(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes a new file there and lets it go again at once. Only "access denied"
// counts: a full disk or a folder in use is no matter of rights.
bool RefusesNewFiles(const std::wstring& folder) {
    static unsigned probe = 0;
    const std::wstring name = folder + L"\\pw-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++probe) + L".probe";
    scoped::File file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.get() == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    // "C:\" is a drive's top folder, "C:" is not.
    if (slash == 2 && path[1] == L':') return path.substr(0, 3);
    return WithoutTrailingSlash(path.substr(0, slash));
}

std::optional<std::wstring> FolderRefusingWrites(std::initializer_list<std::wstring> folders) {
    for (const std::wstring& wanted : folders) {
        // A folder that could not be made is judged by the one it was to be
        // made in.
        std::wstring folder = WithoutTrailingSlash(wanted);
        while (!folder.empty() && !IsFolder(folder)) {
            std::wstring parent = FolderOf(folder);
            folder = parent == folder ? std::wstring() : std::move(parent);
        }
        if (!folder.empty() && RefusesNewFiles(folder)) return folder;
    }
    return std::nullopt;
}

std::wstring AdministratorNeeded(const std::wstring& failure, const std::wstring& folder) {
    return failure + L"\n\nWindows does not let Pennaway write into the folder\n" + folder +
           L"\nPennaway must be started as administrator to change the files there.";
}

void TellWriteFailure(Host& host, const std::wstring& failure,
                      std::initializer_list<std::wstring> folders) {
    if (const auto folder = FolderRefusingWrites(folders))
        host.NeedsAdministrator(AdministratorNeeded(failure, *folder));
    else
        host.Tell(failure, Icon::Stop);
}

}  // namespace workflow
