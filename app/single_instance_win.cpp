#include "app/single_instance_win.h"

#include <windows.h>

#include "util/scoped_win.h"

namespace single_instance {
namespace {

constexpr wchar_t kName[] = L"Local\\Pennaway.TOLV.PWY";

}  // namespace

bool Claim() {
    scoped::Handle mutex(CreateMutexW(nullptr, FALSE, kName));
    if (mutex.get() && GetLastError() == ERROR_ALREADY_EXISTS) return false;
    // Deliberately kept open for the rest of the process's life.
    mutex.release();
    return true;
}

}  // namespace single_instance
