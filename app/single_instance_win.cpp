#include "app/single_instance_win.h"

#include <windows.h>

namespace single_instance {
namespace {

constexpr wchar_t kName[] = L"Local\\Pennaway.TOLV.PWY";

}  // namespace

bool Claim() {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kName);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    // Deliberately kept open for the rest of the process's life.
    return true;
}

}  // namespace single_instance
