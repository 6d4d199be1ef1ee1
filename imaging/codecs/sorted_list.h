// The binary search with insertion point that the PNG writer's palette and
// the engine's helpers share.
#pragma once

#include <cstdint>
#include <span>

namespace sorted_list {

// Binary search over positions 1..count of an ascending list (`list[0]` is
// position 1). Found: that position, notFound False. Otherwise notFound True
// and the position at which the value would be inserted.
std::int32_t FindSortedPosition(std::span<const std::int32_t> list, std::int32_t value,
                                std::int32_t count, bool& notFound);

}  // namespace sorted_list
