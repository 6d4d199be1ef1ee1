// The image engine keeps pictures premultiplied and bottom-up; the FSH
// containers want straight alpha, top row first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/fsh.h"

namespace suite {

// The engine premultiplies by c * a / 255, truncated.
uint8_t Premultiply(uint8_t c, uint8_t a);
// The middle of the straight values that premultiply to `p`, so that
// Premultiply(Unpremultiply(p, a), a) == p for every p <= a.
uint8_t Unpremultiply(uint8_t p, uint8_t a);

// Straight BGRA, rows top first, from premultiplied BGRA rows bottom-up. A
// fully transparent pixel carries no colour and becomes four zeros.
fsh::Picture FromPremultipliedBottomUp(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> bgra);

// The same in place: `bgra` becomes the picture's buffer, with whatever
// capacity it has to spare.
fsh::Picture FromPremultipliedBottomUpInPlace(uint32_t width, uint32_t height,
                                              std::vector<uint8_t>&& bgra);

// The way back, for drawing a picture with the engine.
std::vector<uint8_t> ToPremultipliedBottomUp(const fsh::PictureView& picture);

}  // namespace suite
