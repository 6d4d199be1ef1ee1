// Finding the first picture inside nested containers: the game keeps its stock
// backgrounds as a BIG of per-slot BIGs, each holding an FSH, and any of them
// may be RefPack-compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/fsh.h"
#include "util/result.h"

namespace nested {

enum class Error {
    Ok,
    NotAContainer,  // the outer data is neither BIG, FSH nor RefPack
    NoPicture,      // containers all right, but no bitmap anywhere
    DamagedBig,     // the outer BIG (or, with no picture found, a nested one) is refused
    DamagedFsh,
    DamagedRefPack,
    UnsupportedCompression,
    BadPicture,  // the first bitmap cannot be decoded (format, size, palette)
    TooDeep,     // limit: more nesting than Limits::maxDepth
    TooLarge,    // limit: data or picture over its limit
    OutOfMemory,
};
const char* ErrorName(Error e);

struct Limits {
    unsigned maxDepth = 8;
    fsh::Limits fsh;
    size_t maxUnpackedBytes = size_t{256} << 20;
    // Members may overlap, so one small archive can name the same large
    // stream many times: this caps the bytes unpacked and FSH bytes read in
    // one search.
    uint64_t maxTotalBytes = uint64_t{1} << 30;
};

struct Found {
    fsh::Picture picture;
    // BIG entry names from the outside in, then the FSH entry name.
    std::vector<std::string> path;
};

// Searches BIG entries in directory order, depth first. A damaged nested
// container is passed over; its error is reported only if nothing is found.
util::Result<Found, Error> FindFirstPicture(std::span<const uint8_t> data,
                                            const Limits& limits = {});

}  // namespace nested
