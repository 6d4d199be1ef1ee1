// The JPEG marker walk and the frame header (T.81 B.1.1, B.2.2).
#include "imaging/codecs/jpeg_header.h"

#include "util/byte_reader.h"

namespace jpeg {

namespace {

// The same byte value opens a marker and pads in front of its code, which is why the walk skips a
// whole run of them.
constexpr std::uint8_t kFill = 0xFF;
constexpr std::uint8_t kTem = 0x01;
constexpr std::uint8_t kRst0 = 0xD0;
constexpr std::uint8_t kRst7 = 0xD7;
// The frame header's fixed fields after the length: P, Y, X, Nf.
constexpr std::size_t kFrameFixedBytes = 6;

// The reader has no 16-bit big-endian read; the two bytes in their order.
std::uint16_t U16BE(util::ByteReader& r) {
    // Two separate statements fix the order of the reads; inside one expression the compiler could
    // choose either first. Bytes 0x01 0x2C give 300. Running out of data shows only in r.Failed(),
    // which the callers test afterwards.
    const std::uint8_t high = r.U8();
    const std::uint8_t low = r.U8();
    return static_cast<std::uint16_t>(high << 8 | low);
}

// These markers have no length field, so reading one would swallow the bytes of whatever follows.
bool StandsAlone(std::uint8_t marker) {
    return marker == kTem || (marker >= kRst0 && marker <= kRst7) || marker == kEoi;
}

}  // namespace

// For APP0 to APP15, COM and DNL the walk takes a length of 0 or 1 as an empty payload instead of
// an error.
bool MayBeShort(std::uint8_t marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

namespace {

// Depends on f.lossless and f.marker, so both must be set before the call.
bool PrecisionAllowed(const Frame& f) {
    if (f.lossless) return f.precision >= 2 && f.precision <= 16;
    if (f.marker == 0xC0) return f.precision == 8;  // baseline
    return f.precision == 8 || f.precision == 12;
}

}  // namespace

const char* ErrorName(HeaderError e) {
    switch (e) {
        case HeaderError::None:
            return "no error";
        case HeaderError::NotJpeg:
            return "not a JPEG (no start-of-image marker)";
        case HeaderError::Truncated:
            return "a JPEG segment runs past the end of the data";
        case HeaderError::BadMarker:
            return "a byte other than a JPEG marker where a marker must stand";
        case HeaderError::BadSegmentLength:
            return "a JPEG segment length below 2";
        case HeaderError::NoFrame:
            return "the JPEG has no frame header before its first scan";
        case HeaderError::BadFrame:
            return "the JPEG frame header holds a value out of range";
        case HeaderError::UndefinedHeight:
            return "the JPEG frame header leaves the height to a later DNL segment";
        case HeaderError::ScanLimit:
            return "the JPEG frame header lies beyond the bytes the reader may look at";
        case HeaderError::SegmentLimit:
            return "the JPEG has more segments before its frame header than allowed";
    }
    return "unknown error";
}

bool IsOverLimit(HeaderError e) {
    return e == HeaderError::ScanLimit || e == HeaderError::SegmentLimit;
}

bool HasSoi(std::span<const std::uint8_t> data) {
    return data.size() >= 2 && data[0] == kFill && data[1] == kSoi;
}

// C4 (DHT), C8 (reserved) and CC (DAC) lie inside the range but do not start a frame.
bool IsFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

MarkerWalk::MarkerWalk(std::span<const std::uint8_t> data, const HeaderLimits& limits)
    : data_(data), limits_(limits) {
    if (!HasSoi(data)) error_ = HeaderError::NotJpeg;
}

// The first error sticks: later calls return it again without moving, including the one the
// constructor may set.
HeaderError MarkerWalk::Next(Segment& segment) {
    if (error_ != HeaderError::None) return error_;
    const std::size_t size = data_.size();
    auto fail = [&](HeaderError e) { return error_ = e; };
    // The marker's FF, then any fill bytes; each byte looked at is within
    // the scan limit.
    if (pos_ >= limits_.maxScanBytes) return fail(HeaderError::ScanLimit);
    if (pos_ >= size) return fail(HeaderError::Truncated);
    if (data_[pos_] != kFill) return fail(HeaderError::BadMarker);
    // Stops on the first byte that is not FF: for FF FF C0, pos_ ends on C0.
    while (pos_ < size && data_[pos_] == kFill) {
        if (++pos_ >= limits_.maxScanBytes) return fail(HeaderError::ScanLimit);
    }
    if (pos_ >= size) return fail(HeaderError::Truncated);
    const std::uint8_t marker = data_[pos_];
    if (marker == 0x00 || marker == kSoi) return fail(HeaderError::BadMarker);
    // Tested before counting, so exactly maxSegments markers pass; those without a payload count
    // too.
    if (segments_ >= limits_.maxSegments) return fail(HeaderError::SegmentLimit);
    ++segments_;
    segment.marker = marker;
    segment.markerOffset = pos_;
    ++pos_;
    if (StandsAlone(marker)) {
        segment.payloadOffset = pos_;
        segment.payloadBytes = 0;
        return HeaderError::None;
    }
    util::ByteReader r(data_, pos_);
    const std::uint16_t length = U16BE(r);
    if (r.Failed()) return fail(HeaderError::Truncated);
    if (length < 2 && !MayBeShort(marker)) return fail(HeaderError::BadSegmentLength);
    // The length includes its own two bytes, so 17 leaves 15. The guard keeps 0 and 1 from
    // wrapping to a huge unsigned value.
    const std::size_t payload = length < 2 ? 0 : length - 2u;
    // Comparing with the bytes left avoids a sum that could overflow; a payload ending exactly at
    // the end of the data passes.
    if (payload > size - r.Pos()) return fail(HeaderError::Truncated);
    segment.payloadOffset = r.Pos();
    segment.payloadBytes = payload;
    // The payload is skipped unread, so pos_ may land beyond the scan limit or on the end of the
    // data; the next call reports either.
    pos_ = r.Pos() + payload;
    return HeaderError::None;
}

util::Result<Frame, HeaderError> ReadFrameHeader(std::span<const std::uint8_t> data,
                                                 const HeaderLimits& limits) {
    MarkerWalk walk(data, limits);
    Segment s;
    for (;;) {
        const HeaderError e = walk.Next(s);
        if (e != HeaderError::None) return e;
        // Entropy-coded data follows SOS, which the walk cannot step over, so the search has to
        // end here.
        if (s.marker == kSos || s.marker == kEoi) return HeaderError::NoFrame;
        if (IsFrameMarker(s.marker)) break;
    }
    // Confined to the payload, so a short frame header fails instead of reading into the next
    // segment.
    util::ByteReader r(data.subspan(s.payloadOffset, s.payloadBytes));
    Frame f;
    f.marker = s.marker;
    f.precision = r.U8();
    f.height = U16BE(r);
    f.width = U16BE(r);
    f.components = r.U8();
    if (r.Failed()) return HeaderError::BadFrame;
    const std::uint8_t type = s.marker & 0x0F;
    f.progressive = type == 0x2 || type == 0x6 || type == 0xA || type == 0xE;
    f.lossless = type == 0x3 || type == 0x7 || type == 0xB || type == 0xF;
    // With C8 and CC already ruled out, C9 and above are exactly the arithmetic-coded frames.
    f.arithmetic = s.marker >= 0xC9;
    // Each component takes three bytes: three components need 6 + 9 = 15, and longer payloads are
    // refused as well as shorter ones.
    if (f.components == 0 || s.payloadBytes != kFrameFixedBytes + std::size_t{3} * f.components)
        return HeaderError::BadFrame;
    if (f.progressive && f.components > 4) return HeaderError::BadFrame;
    if (!PrecisionAllowed(f) || f.width == 0) return HeaderError::BadFrame;
    // Tested last, so a header with another bad value reports BadFrame even when its height is
    // zero.
    if (f.height == 0) return HeaderError::UndefinedHeight;
    return f;
}

}  // namespace jpeg
