// The install check: the game's files and the suite's tools the program
// needs, in the order they are tested.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace workflow {

std::array<std::wstring, 8> RequiredFiles(const std::wstring& gameRoot,
                                          const std::wstring& programFolder);

// The first required file that is not a plain file (a folder, a hidden or a
// system file does not count), or nothing when all are there. Without a
// game root no path can be formed: the first one counts as missing.
std::optional<std::wstring> FirstMissingFile(const std::wstring& gameRoot,
                                             const std::wstring& programFolder);

inline constexpr wchar_t kReinstall[] = L"Missing files ! Please re-install !";

}  // namespace workflow
