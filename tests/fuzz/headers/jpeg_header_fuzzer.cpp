// libFuzzer harness for the JPEG marker walk and frame header. The last byte
// picks small limits; an answer given within them must be the answer
// without them. Every segment the walk gives lies inside the data, after
// the one before, and a failed walk stays failed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/jpeg_header.h"

namespace {

// Two failures are equal when their errors are; the ok tests come first so that frames are
// compared only when both results hold one.
bool Same(const util::Result<jpeg::Frame, jpeg::HeaderError>& a,
          const util::Result<jpeg::Frame, jpeg::HeaderError>& b) {
    if (a.ok() != b.ok()) return false;
    if (!a.ok()) return a.error() == b.error();
    return a->marker == b->marker && a->width == b->width && a->height == b->height &&
           a->components == b->components && a->precision == b->precision;
}

// Steps through the segments until the walk reports an error, which is also how a normal end
// shows. The segment limit and the rising offsets keep the loop finite.
void Walk(std::span<const std::uint8_t> bytes, const jpeg::HeaderLimits& limits) {
    jpeg::MarkerWalk walk(bytes, limits);
    jpeg::Segment s;
    std::size_t last = 0;
    std::uint32_t count = 0;
    for (;;) {
        const jpeg::HeaderError e = walk.Next(s);
        if (e != jpeg::HeaderError::None) {
            if (walk.Next(s) != e) __builtin_trap();
            // The limit may be reported only once exactly maxSegments segments have been given,
            // not earlier.
            if (e == jpeg::HeaderError::SegmentLimit && count != limits.maxSegments)
                __builtin_trap();
            return;
        }
        ++count;
        // last starts at 0, so even the first marker must lie past offset 0. payloadOffset is
        // compared with the size before the subtraction, which would otherwise wrap.
        if (count > limits.maxSegments || s.markerOffset <= last ||
            s.markerOffset >= limits.maxScanBytes || s.payloadOffset > bytes.size() ||
            s.payloadBytes > bytes.size() - s.payloadOffset || s.payloadOffset <= s.markerOffset)
            __builtin_trap();
        last = s.markerOffset;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    jpeg::HeaderLimits small;
    if (size > 0) {
        // Gives 16 to 2048 scan bytes and 1 to 32 segments: option 0x1A means 16 << 2 = 64 bytes
        // and 1 + 3 = 4 segments. The byte also stays in the parsed data.
        const std::uint8_t option = data[size - 1];
        small.maxScanBytes = std::size_t{16} << (option & 7);
        small.maxSegments = 1 + (option >> 3);
    }
    const auto full = jpeg::ReadFrameHeader(bytes);
    const auto limited = jpeg::ReadFrameHeader(bytes, small);
    for (const auto* r : {&full, &limited}) {
        if (!r->ok()) {
            if (r->error() == jpeg::HeaderError::None) __builtin_trap();
            continue;
        }
        const jpeg::Frame& f = r->value();
        // A height of 0, which JPEG lets a later DNL marker fill in, must come back as an error
        // and not as a frame.
        if (!jpeg::IsFrameMarker(f.marker) || f.width == 0 || f.height == 0 || f.components == 0 ||
            (f.progressive && f.components > 4))
            __builtin_trap();
    }
    // An input of at most 8 KiB must not run into the default limits.
    if (size <= 8192 && !full.ok() && jpeg::IsOverLimit(full.error())) __builtin_trap();
    // A limited run may differ from the full one only by reporting a limit; any other error has to
    // be the same error.
    if ((limited.ok() || !jpeg::IsOverLimit(limited.error())) && !Same(limited, full))
        __builtin_trap();
    Walk(bytes, small);
    return 0;
}
