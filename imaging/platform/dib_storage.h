// Where an image's pixels live. On Windows a DIB section, so that GDI,
// AlphaBlend and GDI+ draw the buffer in place, with memory device contexts
// to lend it to GDI; natively a heap buffer and stand-in contexts that keep
// the same selection rules, so the image object behaves the same in both
// builds. Handles are opaque here: the Win32 types stay in the *_win.cpp side.
#pragma once

#include <cstdint>

namespace dib_storage {

using Handle = void*;  // HBITMAP on Windows
using Dc = void*;      // HDC on Windows

struct Section {
    Handle handle = nullptr;
    std::uint8_t* bits = nullptr;  // first byte of the bottom row
    bool zeroed = false;           // every byte is known to be 0 already
};

// How a new section's bytes start: zeroed, or left as they come for a
// caller that writes every byte before anything reads one (natively that
// spares the pass that clears memory the heap had before).
enum class Contents { Zeroed, Overwritten };

// A bottom-up 32-bit section of width x height pixels (both > 0, and the
// byte size already checked by the caller); an empty Section on failure.
Section Create(std::int32_t width, std::int32_t height, Contents contents = Contents::Zeroed);
void Destroy(Section& section);

// A memory DC compatible with the screen, or null.
Dc CreateMemoryDc();
void DeleteMemoryDc(Dc dc);
// Selects `object` into the DC and returns the object it held before.
Handle Select(Dc dc, Handle object);

struct SystemVersion {
    std::uint32_t platformId = 2;  // 1: Windows 9x family, 2: NT family
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t servicePackMajor = 0;
};
SystemVersion QuerySystemVersion();

}  // namespace dib_storage
