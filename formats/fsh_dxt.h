// S3TC block decoding (DXT1/3/5, also called BC1/2/3) to straight BGRA.
#pragma once

#include <cstdint>
#include <span>

namespace fsh {

// Decodes a whole level. `data` holds ceil(w/4) * ceil(h/4) blocks of 8 (DXT1)
// or 16 (DXT3, DXT5) bytes, row by row; `bgra` receives width * height * 4
// bytes. The caller has checked both sizes.
void DecodeDxtLevel(uint8_t code, uint32_t width, uint32_t height, std::span<const uint8_t> data,
                    std::span<uint8_t> bgra);

}  // namespace fsh
