// Files of the image object's saves. Every save to a file writes a
// temporary file beside the target and moves it over the target only when
// it is complete, so a failed save leaves the old file as it was and no
// temporary file behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace save_file {

// The bytes as the whole file, created or replaced (an existing file keeps
// its attributes); a file that could not be written completely is removed.
bool WriteAll(std::wstring_view path, std::span<const std::uint8_t> bytes);

// A new empty file of a unique name in the target's folder; empty when the
// folder takes no new file.
std::wstring CreateTemporaryBeside(std::wstring_view target);

// Moves the complete temporary file over the target in one step. A target
// marked read-only is replaced as a deleted one would be; on failure the
// target is left as it was.
bool MoveOver(std::wstring_view temporary, std::wstring_view target);

bool Remove(std::wstring_view path);

}  // namespace save_file
