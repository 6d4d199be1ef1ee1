// Loading a DLL by its plain name and finding its exports. On Windows the
// system's loader (LoadLibrary, so the program's folder is searched first);
// natively the zlib names stand for the linked system zlib, so the
// compression binding and its users behave the same in both builds.
#pragma once

#include <cstdint>
#include <string_view>

namespace dynamic_library {

using Module = void*;

// Loads by plain name; the wide-character loader when `wide`. Null on failure.
Module Load(std::string_view name, bool wide);
void Free(Module module);
// An export by name, or by ordinal when `ordinal` is not 0. Null when missing.
void* Find(Module module, std::string_view name, std::uint16_t ordinal);
// Whether the system wants wide-character calls (its desktop window is a
// Unicode window).
bool SystemIsUnicode();
// The system's last-error value, and clearing it before a call.
std::uint32_t LastError();
void ClearLastError();

}  // namespace dynamic_library
