// The Win32-bound GraphicParsers helpers: files by wide or narrow name, and
// OLE picture objects from bytes or from GDI handles.
#pragma once

#include <windows.h>
#include <olectl.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace GraphicParsers {

// With useWide False the system decides: wide functions when its desktop
// window is a Unicode window, else the ANSI ones.
bool FileExists(std::wstring_view path, bool useWide);
// Sets the file's attributes to normal (so read-only files can go), then
// deletes it; False when either step fails.
bool RemoveFile(std::wstring_view path, bool useWide);
// An open handle, or INVALID_HANDLE_VALUE. For reading: existing file, read
// access, others may read. For writing: created anew with the old file's
// attributes, read and write access, no sharing.
HANDLE OpenFileHandle(std::wstring_view path, bool forReading, bool useWide);

// A stream over a copy of `bytes` in a movable memory block that the stream
// frees when released; null on failure. The caller releases it.
IStream* StreamOverCopy(std::span<const std::uint8_t> bytes);

// The system's OLE picture decoder on `length` bytes from `start`; the
// caller owns the returned reference. Null on any failure.
IPicture* PictureFromBytes(std::span<const std::uint8_t> bytes, std::size_t start,
                           std::size_t length);
// A picture object that owns `handle` (freed with the picture); a
// PICTYPE_* type. Null on failure, the handle then still the caller's.
IPicture* PictureFromHandle(HANDLE handle, short pictureType);

}  // namespace GraphicParsers
