// DLL loading through the Windows loader.
#include <windows.h>

#include <string>

#include "imaging/platform/dynamic_library.h"
#include "util/text.h"

namespace dynamic_library {

Module Load(std::string_view name, bool wide) {
    if (!wide) return LoadLibraryA(std::string(name).c_str());
    const std::wstring w = text::WideFromAnsi(name);
    if (w.empty()) return nullptr;
    return LoadLibraryW(w.c_str());
}

void Free(Module module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void* Find(Module module, std::string_view name, std::uint16_t ordinal) {
    if (module == nullptr) return nullptr;
    FARPROC f = ordinal != 0
                    ? GetProcAddress(static_cast<HMODULE>(module), MAKEINTRESOURCEA(ordinal))
                    : GetProcAddress(static_cast<HMODULE>(module), std::string(name).c_str());
    return reinterpret_cast<void*>(f);
}

bool SystemIsUnicode() {
    // Asked of user32 only when the process has loaded it: a program that
    // shows no window (the loader tests) must not load it just to ask, since
    // Wine's user32 brings a zlib1.dll of its own along. Every system that
    // runs a program without user32 is of the NT family, and Unicode.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return true;
    using DesktopFn = HWND(WINAPI*)();
    using IsUnicodeFn = BOOL(WINAPI*)(HWND);
    auto desktop = reinterpret_cast<DesktopFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetDesktopWindow")));
    auto isUnicode = reinterpret_cast<IsUnicodeFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "IsWindowUnicode")));
    if (desktop == nullptr || isUnicode == nullptr) return true;
    return isUnicode(desktop()) != FALSE;
}

std::uint32_t LastError() {
    return GetLastError();
}
void ClearLastError() {
    SetLastError(0);
}

}  // namespace dynamic_library
