// Loading a DLL by its plain name and finding its exports, and the export
// check the engine runs before it uses an optional DLL. On Windows the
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

namespace GraphicParsers {

// True when the DLL loads by its plain name and exports the function; the
// DLL is freed again at once. Natively only the zlib names are known, and
// they stand for the linked system zlib.
bool IsFunctionExported(std::string_view dllName, std::string_view functionName);

}  // namespace GraphicParsers
