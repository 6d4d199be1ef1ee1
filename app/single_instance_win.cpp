#include "app/single_instance_win.h"

#include <windows.h>

#include "util/scoped_win.h"

namespace single_instance {
namespace {

constexpr wchar_t kName[] = L"Local\\Pennaway.TOLV.PWY";

// Held for the rest of the process's life, unless it hands over to a new copy.
scoped::Handle& Held() {
    static scoped::Handle mutex;
    return mutex;
}

}  // namespace

bool Claim() {
    scoped::Handle mutex(CreateMutexW(nullptr, FALSE, kName));
    if (mutex.get() && GetLastError() == ERROR_ALREADY_EXISTS) return false;
    Held() = std::move(mutex);
    return true;
}

void Release() {
    Held() = scoped::Handle();
}

}  // namespace single_instance
