// Replaces the global operator new and delete to count the bytes held; see
// held_memory.h.
#include "tests/bench/held_memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic because any thread may allocate or free.
std::atomic<std::size_t> gHeld{0}, gPeak{0};

// Each block is 16 bytes longer than asked and starts with its size, so Untrack can subtract the
// right amount from the pointer alone.
void* Track(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (p == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const std::size_t now = gHeld += n;
    std::size_t peak = gPeak.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void Untrack(void* p) {
    if (p == nullptr) return;
    char* base = static_cast<char*>(p) - 16;
    gHeld -= *reinterpret_cast<std::size_t*>(base);
    std::free(base);
}

}  // namespace

namespace bench {

std::size_t HeldBytes() {
    return gHeld;
}

std::size_t StartPeak() {
    const std::size_t now = gHeld;
    // The peak restarts at the held total, not zero: with 1000 held and 300 more taken,
    // PeakBytes() minus the returned value is 300.
    gPeak = now;
    return now;
}

std::size_t PeakBytes() {
    return gPeak;
}

}  // namespace bench

void* operator new(std::size_t n) {
    return Track(n);
}
void* operator new[](std::size_t n) {
    return Track(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Track(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Track(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Untrack(p);
}
void operator delete[](void* p) noexcept {
    Untrack(p);
}
// The size passed in is ignored; the stored one counts.
void operator delete(void* p, std::size_t) noexcept {
    Untrack(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Untrack(p);
}
