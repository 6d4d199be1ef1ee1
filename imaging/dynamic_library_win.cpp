// DLL loading through the Windows loader.
#include <windows.h>

#include <string>

#include "imaging/dynamic_library.h"

namespace dynamic_library {

// Wraps the Windows loader: names are copied into terminated strings, since a string view need not
// end in a zero.
Module Load(std::string_view name, bool wide) {
    const std::string narrow(name);
    if (!wide) return LoadLibraryA(narrow.c_str());
    // The length -1 makes the count include the terminating zero; a result of 0 means the
    // conversion failed.
    const int n = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    if (n <= 0) return nullptr;
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, w.data(), n);
    return LoadLibraryW(w.c_str());
}

void Free(Module module) {
    // Null is ignored, so the result of a failed Load may be passed in.
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void* Find(Module module, std::string_view name, std::uint16_t ordinal) {
    if (module == nullptr) return nullptr;
    // A nonzero ordinal takes precedence and the name is then ignored.
    FARPROC f = ordinal != 0 ? GetProcAddress(static_cast<HMODULE>(module), MAKEINTRESOURCEA(ordinal))
                             : GetProcAddress(static_cast<HMODULE>(module), std::string(name).c_str());
    return reinterpret_cast<void*>(f);
}

bool SystemIsUnicode() { return IsWindowUnicode(GetDesktopWindow()) != FALSE; }

std::uint32_t LastError() { return GetLastError(); }
void ClearLastError() { SetLastError(0); }

}  // namespace dynamic_library
