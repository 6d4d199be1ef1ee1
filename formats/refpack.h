// RefPack ("QFS"): the LZ77 stream EA puts around whole .qfs pictures and
// around some BIG entries. No container flags it; the first two bytes do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/result.h"

namespace refpack {

enum class Error {
    Ok,
    BadMagic,      // not 10/11/90/91 FB
    Truncated,     // the input ends before the end-of-stream command
    BadDistance,   // a copy reaches further back than the output written so far
    Overrun,       // the output would grow past the declared size
    SizeMismatch,  // the stream ended short of the declared size
    TooLarge,      // limit: declared size above Limits::maxOutputBytes
    OutOfMemory,
};
const char* ErrorName(Error e);

struct Limits {
    // A declared size above this is taken as hostile rather than real.
    size_t maxOutputBytes = size_t{256} << 20;
};

// True for the RefPack header: 5+ bytes, second byte 0xFB, first 0x10/0x11/0x90/0x91.
bool IsRefPack(std::span<const uint8_t> in);

// EA's other xx FB codecs of the early NFS games (Huffman 0x30..0x35, byte-pair
// 0x46/0x47): recognised only so that a reader can name them instead of guessing.
bool IsOtherEaCodec(std::span<const uint8_t> in);

// The size the header declares, without decoding.
util::Result<uint32_t, Error> DeclaredSize(std::span<const uint8_t> in);

util::Result<std::vector<uint8_t>, Error> Decompress(std::span<const uint8_t> in,
                                                     const Limits& limits = {});

// A legal stream of literal runs only: about 1% larger than the input, which is
// all a container that must stay "compressed" needs. Outputs of 16 MiB and more
// get the large header with 4-byte sizes; above 4 GiB - 1 it fails.
util::Result<std::vector<uint8_t>, Error> Compress(std::span<const uint8_t> in);

}  // namespace refpack
