// What the container's files share: the alpha chunk's decoder.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/codecs/webp_decode.h"

namespace webp::detail {

// The `ALPH` chunk's data (its header byte first) into `plane`, width x
// height straight alpha bytes, rows top-down, its filter undone.
Error DecodeAlpha(std::span<const std::uint8_t> chunk, std::uint32_t width, std::uint32_t height,
                  std::span<std::uint8_t> plane, const codec::Limits& limits, Detail* detail);

// Alpha work beyond the plane itself: a compressed plane's decoder.
std::uint64_t AlphaWorkBytes(std::uint32_t width, std::uint32_t height);

}  // namespace webp::detail
