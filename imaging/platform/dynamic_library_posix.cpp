// The portable build's stand-in for DLL loading: "zlib1.dll" and "zlib.dll"
// (any letter case) load as the linked system zlib with the exports the
// engine calls; every other name fails to load.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "imaging/platform/dynamic_library.h"

namespace dynamic_library {

namespace {

struct Export {
    const char* name;
    void* address;
};

const Export kZlibExports[] = {
    {"crc32", reinterpret_cast<void*>(&crc32)},
    {"uncompress", reinterpret_cast<void*>(&uncompress)},
    {"compress2", reinterpret_cast<void*>(&compress2)},
    {"compress", reinterpret_cast<void*>(&compress)},
};

char gZlibModule;

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

Module Load(std::string_view name, bool /*wide*/) {
    if (SameNoCase(name, "zlib1.dll") || SameNoCase(name, "zlib.dll")) return &gZlibModule;
    return nullptr;
}

void Free(Module /*module*/) {}

void* Find(Module module, std::string_view name, std::uint16_t ordinal) {
    if (module != &gZlibModule || ordinal != 0) return nullptr;
    for (const Export& e : kZlibExports) {
        if (name == e.name) return e.address;
    }
    return nullptr;
}

bool SystemIsUnicode() {
    return true;
}

std::uint32_t LastError() {
    return static_cast<std::uint32_t>(errno);
}
void ClearLastError() {
    errno = 0;
}

}  // namespace dynamic_library
