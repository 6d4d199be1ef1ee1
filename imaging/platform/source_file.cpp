// The parts of SourceFile that do not depend on the platform.
#include "imaging/platform/source_file.h"

#include <new>
#include <string>

bool SourceFile::ReadAll(std::vector<std::uint8_t>& out) {
    const std::uint64_t size = Size();
    if (size > SIZE_MAX / 2) return false;
    try {
        out.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return size == 0 || ReadAt(0, out.data(), out.size());
}
