// Binary search with insertion point over a 1-based ascending list.
#include "imaging/codecs/sorted_list.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace sorted_list {

std::int32_t FindSortedPosition(std::span<const std::int32_t> list, std::int32_t value,
                                std::int32_t count, bool& notFound) {
    // A count beyond the list would read past it: search what is there.
    if (count > static_cast<std::int32_t>(std::min<std::size_t>(list.size(), INT32_MAX))) {
        count = static_cast<std::int32_t>(std::min<std::size_t>(list.size(), INT32_MAX));
    }
    if (count <= 0) {
        notFound = true;
        return 1;
    }
    std::int32_t low = 1, high = count, middle = 1;
    while (low <= high) {
        middle = low + (high - low) / 2;
        const std::int32_t at = list[static_cast<std::size_t>(middle - 1)];
        if (at == value) {
            notFound = false;
            return middle;
        }
        if (at < value) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    notFound = true;
    return list[static_cast<std::size_t>(middle - 1)] < value ? middle + 1 : middle;
}

}  // namespace sorted_list
