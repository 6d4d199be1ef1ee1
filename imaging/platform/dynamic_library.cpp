// The export check, the same in both builds over either loader.
#include "imaging/platform/dynamic_library.h"

namespace GraphicParsers {

bool IsFunctionExported(std::string_view dllName, std::string_view functionName) {
    dynamic_library::Module m = dynamic_library::Load(dllName, false);
    if (m == nullptr) return false;
    const bool found = dynamic_library::Find(m, functionName, 0) != nullptr;
    dynamic_library::Free(m);
    return found;
}

}  // namespace GraphicParsers
