// Replacing a file safely: the new content goes into a temporary file in the
// target's own folder (so the final move stays on one volume) and is moved
// over the target in one step once it is complete. A failure at any point
// leaves the old file exactly as it was and no temporary file behind. The
// image engine's saves, the suite tools' products and the program's own
// copies into the game all go through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace safe_replace {

// A new empty file of a unique name beside `target`; empty when its folder
// takes no new file.
std::wstring CreateTemporaryBeside(std::wstring_view target);

// Moves a complete temporary file over the target. A target marked
// read-only is replaced as a deleted one would be; on failure the target is
// left as it was (attributes included).
bool MoveOver(std::wstring_view temporary, std::wstring_view target);

// Deletes a file, read-only or not.
bool Remove(std::wstring_view path);

// The bytes as the whole of `target`. On failure `why`, when given, holds
// the system's reason.
bool Write(std::wstring_view target, std::span<const uint8_t> bytes, std::wstring* why = nullptr);
// The same for content given in pieces, written one after another: a large
// product need not be assembled in memory first.
bool WritePieces(std::wstring_view target, std::span<const std::span<const uint8_t>> pieces,
                 std::wstring* why = nullptr);

// `from` byte for byte as `target`.
bool Copy(std::wstring_view from, std::wstring_view target, std::wstring* why = nullptr);

}  // namespace safe_replace
