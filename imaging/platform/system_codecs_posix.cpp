// The portable build has no system imaging codecs: every decode is refused.
#include "imaging/platform/system_codecs.h"

namespace system_codecs {

Error Decode(std::span<const std::uint8_t>, const codec::Limits&, Frame&, const Allocate&) {
    return Error::Unavailable;
}

}  // namespace system_codecs
