// The portable build has no platform picture decoder: data that neither the
// plain 32-bit path nor the variant decoder takes is refused. The Windows
// build uses bmp_parser_win.cpp instead.
#ifndef _WIN32

#include "imaging/bmp_parser.h"

namespace bmp_platform {

bool DecodeWithPlatform(std::span<const std::uint8_t> /*bytes*/, std::size_t /*offset*/,
                        std::size_t /*length*/, cAlphaDIB& /*cHost*/, std::int32_t /*bitCount*/) {
    return false;
}

}  // namespace bmp_platform

#endif  // !_WIN32
