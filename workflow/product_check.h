// Whether a build really produced the slot's archive: a BIG holding the
// stem's four files and no "j.apt", whose picture container holds a picture
// of the slot's size.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace product {

bool IsBuiltArchive(std::span<const uint8_t> archive, const std::string& stem, uint32_t width,
                    uint32_t height);

}  // namespace product
