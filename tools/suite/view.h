// The parts of the picture viewer that need no window: how large to show a
// picture and what the title says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace suite {

struct Extent {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const Extent&) const = default;
};

// The picture's size scaled down, keeping its proportions, until it fits the
// room; a picture that fits keeps its size. Never below 1 x 1.
Extent FitInside(Extent picture, Extent room);

// "ARCHIVE - entry > entry > FSH name (W x H)"
std::string ViewTitle(const std::string& archive, const std::vector<std::string>& path,
                      Extent picture);

}  // namespace suite
