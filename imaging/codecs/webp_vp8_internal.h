// What the VP8 decoder's files share: the frame tag, the per-macroblock
// record, and the stages' entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/webp_vp8.h"

namespace vp8 {

// Frame tag (3), start code (3), width (2), height (2).
inline constexpr std::size_t kKeyFrameHeaderBytes = 10;
// Pixels kept around each plane so that predictions and filters may read
// their edges without tests.
inline constexpr std::size_t kBorder = 32;

struct FrameTag {
    std::uint32_t firstPartSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Error ReadTag(std::span<const std::uint8_t> payload, FrameTag& tag);
std::uint64_t WorkBytes(std::uint32_t width, std::uint32_t height);

struct MacroblockInfo {
    std::uint8_t filterLevel = 0;
    std::uint8_t interior = 0;
    std::uint8_t hevThreshold = 0;
    std::uint8_t innerEdges = 0;
};

}  // namespace vp8
