// libFuzzer harness for the EXIF orientation reader. The last byte picks
// small limits; an answer given within them must be the answer without
// them. The orientation found (or one the first byte picks) then turns a
// small picture made of the input upright, and its inverse turns it back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/codecs/exif_orientation.h"
#include "imaging/pixels/orientation.h"

namespace {

void Check(const util::Result<exif::Orientation, exif::Error>& r) {
    if (r.ok()) {
        if (r->value < 1 || r->value > 8) __builtin_trap();
        if (r->source == exif::Source::None && r->value != 1) __builtin_trap();
    } else if (r.error() == exif::Error::None) {
        __builtin_trap();
    }
}

bool Same(const util::Result<exif::Orientation, exif::Error>& a,
          const util::Result<exif::Orientation, exif::Error>& b) {
    if (a.ok() != b.ok()) return false;
    if (!a.ok()) return a.error() == b.error();
    return a->value == b->value && a->source == b->source;
}

// 6 and 8 undo each other; every other value undoes itself.
std::uint8_t Inverse(std::uint8_t o) {
    return o == 6 ? 8 : o == 8 ? 6 : o;
}

void TurnAndBack(std::span<const std::uint8_t> bytes, std::uint8_t orientation) {
    const std::uint32_t w = 1 + bytes[0] % 13, h = 1 + bytes[bytes.size() / 2] % 11;
    std::vector<std::uint8_t> stored(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = bytes[i % bytes.size()];
    const pixels::Size size = pixels::UprightSize(w, h, orientation);
    std::vector<std::uint8_t> upright(stored.size()), back(stored.size());
    const codec::PixelSpan from{stored.data(), stored.size(), w, h};
    const codec::PixelSpan to{upright.data(), upright.size(), size.width, size.height};
    const codec::PixelSpan again{back.data(), back.size(), w, h};
    if (pixels::TurnUpright(from, orientation, to) != pixels::OrientError::None) __builtin_trap();
    if (pixels::TurnUpright(to, Inverse(orientation), again) != pixels::OrientError::None)
        __builtin_trap();
    if (back != stored) __builtin_trap();
    if (orientation <= 4) {
        // In place, the same pixels.
        std::vector<std::uint8_t> turned = stored;
        const codec::PixelSpan self{turned.data(), turned.size(), w, h};
        if (pixels::TurnUpright(self, orientation, self) != pixels::OrientError::None ||
            turned != upright)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    exif::Limits small;
    if (size > 0) {
        const std::uint8_t option = data[size - 1];
        small.jpeg.maxScanBytes = std::size_t{64} << (option & 7);
        small.jpeg.maxSegments = 1 + ((option >> 3) & 7) * 4;
        small.maxIfdEntries = (option >> 6) * 8u;
    }
    const auto full = exif::ReadOrientation(bytes);
    const auto limited = exif::ReadOrientation(bytes, small);
    Check(full);
    Check(limited);
    // The default limits are beyond what an input of this size can reach.
    if (size <= 8192 && !full.ok() && exif::IsOverLimit(full.error())) __builtin_trap();
    if ((limited.ok() || !exif::IsOverLimit(limited.error())) && !Same(limited, full))
        __builtin_trap();
    if (size == 0) return 0;
    TurnAndBack(bytes,
                full.ok() && full->source != exif::Source::None ? full->value : 1 + data[0] % 8);
    return 0;
}
