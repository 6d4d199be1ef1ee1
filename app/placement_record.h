// A slot's placement as the per-user settings keep it: how the player placed
// the picture, and which file it was placed from. The file is named by its
// path and known again by its size and last-write time, so that a file
// changed or replaced since is not taken for the one the stored picture was
// made from. As text:
//   mode x y zoom bytes writeTime path
// mode "fill", "fit" or "stretch", the numbers in the C locale's decimal
// form, the path the rest of the line (it may hold spaces).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/pixels/fit.h"

namespace placement_record {

struct Original {
    std::wstring path;
    std::uint64_t bytes = 0;
    std::uint64_t writeTime = 0;  // FILETIME, 100 ns since 1601
    bool operator==(const Original&) const = default;
};

struct Record {
    fit::Placement placement;
    Original original;
};

// The text of a record; the placement's numbers read back exactly.
std::wstring Format(const Record& record);
// The record a text holds; nothing for a text that is not one, or whose
// placement is out of range or whose path is empty.
std::optional<Record> Parse(std::wstring_view text);

// The settings' value name of a slot's placement, by the slot's picture name.
std::wstring KeyFor(const std::wstring& pngName);

}  // namespace placement_record
