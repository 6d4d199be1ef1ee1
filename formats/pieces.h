// A file laid out but not assembled: its first bytes, then pieces that point
// into data kept elsewhere. The tools write a product this way straight from
// the bytes they hold, without a second copy of a large file in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace formats {

struct Pieces {
    std::vector<uint8_t> head;
    std::vector<std::span<const uint8_t>> rest;
    uint64_t size = 0;

    // The head and the rest in file order.
    std::vector<std::span<const uint8_t>> All() const {
        std::vector<std::span<const uint8_t>> all;
        all.reserve(rest.size() + 1);
        all.emplace_back(head);
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }
    // The file in one buffer.
    std::vector<uint8_t> Join() const {
        std::vector<uint8_t> out;
        out.reserve(static_cast<size_t>(size));
        for (const auto piece : All()) out.insert(out.end(), piece.begin(), piece.end());
        return out;
    }
};

}  // namespace formats
