// Native pixel storage: the portable build keeps an image's pixels on the
// heap and models a memory DC as a slot holding one selected object, so that
// DC lending follows the same rules as on Windows.
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/platform/dib_storage.h"

namespace dib_storage {

namespace {

struct StandInDc {
    Handle selected;
};

// What a fresh memory DC holds before anything is selected into it, as the
// 1x1 stock bitmap of a real one.
char gStockBitmap;

}  // namespace

Section Create(std::int32_t width, std::int32_t height, Contents contents) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // Zeroed by the allocator: fresh pages from the system cost no pass of
    // our own, but memory the heap had before is cleared byte by byte.
    const bool zero = contents == Contents::Zeroed;
    auto* bits = static_cast<std::uint8_t*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (bits == nullptr) return {};
    return {bits, bits, zero};
}

void Destroy(Section& section) {
    std::free(section.bits);
    section = {};
}

Dc CreateMemoryDc() {
    return new (std::nothrow) StandInDc{&gStockBitmap};
}

void DeleteMemoryDc(Dc dc) {
    delete static_cast<StandInDc*>(dc);
}

Handle Select(Dc dc, Handle object) {
    if (dc == nullptr || object == nullptr) return nullptr;
    auto* d = static_cast<StandInDc*>(dc);
    Handle previous = d->selected;
    d->selected = object;
    return previous;
}

SystemVersion QuerySystemVersion() {
    // The portable build stands for a current NT-family system.
    return {2, 10, 0, 0};
}

}  // namespace dib_storage
