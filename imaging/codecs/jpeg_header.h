// What a JPEG file says before its first scan, as pure functions over bytes
// (ITU-T T.81 Annex B): a walk over the markers from SOI, and the first frame
// header (SOFn) it meets, which gives the picture's size, its components and
// its precision without decoding anything. This lets a host learn a JPEG's
// size, and refuse it, before any decoder (the engine's reader, or the
// platform's for what that reader leaves to it) allocates the picture.
//
// The walk's rules (T.81 B.1.1):
// - the data starts with SOI (FF D8);
// - any number of fill bytes (FF) may stand before a marker; anything else
//   between two segments is an error, and so is FF 00 or a second SOI;
// - TEM and RST0 to RST7 stand alone; every other marker is followed by a
//   16-bit big-endian length of at least 2 that counts itself;
// - segments before the frame header may come in any order and are skipped
//   unread (APPn, COM, DQT, DHT, DAC, DRI, DNL, DHP, EXP and reserved ones).
// The frame header is the first of SOF0 to SOF15 other than DHT (C4), JPG
// (C8) and DAC (CC). In a hierarchical file (SOF5 to SOF7, SOF13 to SOF15)
// that is the first frame's size, not DHP's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/result.h"

namespace jpeg {

enum class HeaderError : std::uint8_t {
    None,
    NotJpeg,           // the data does not start with SOI
    Truncated,         // a marker, a length or a segment runs past the data
    BadMarker,         // a byte other than a marker where one must stand, FF 00, a second SOI
    BadSegmentLength,  // a length field below 2
    NoFrame,           // a scan (SOS) or the end (EOI) before any frame header
    BadFrame,          // a frame header of the wrong length, precision, component count or width 0
    UndefinedHeight,   // a height of 0: the number of lines is given by DNL after the first scan
    // Over the limits, not malformed:
    ScanLimit,     // the walk reached the limit of bytes it may look at
    SegmentLimit,  // more markers than the limit before the frame header
};

const char* ErrorName(HeaderError e);
bool IsOverLimit(HeaderError e);

struct HeaderLimits {
    // The walk looks at no marker byte (FF, fill or code) at or beyond this
    // offset. Segments are skipped by their length, so this bounds the fill
    // bytes read one by one; a phone photo's metadata before its frame
    // header is well under 1 MiB.
    std::size_t maxScanBytes = std::size_t{16} << 20;
    // Markers the walk may pass (fill bytes not counted).
    std::uint32_t maxSegments = 4096;
};

// Where a segment lies: its marker's code (the byte after FF), where that
// code stands, and its payload (after the length field; empty for TEM, RSTn
// and EOI).
struct Segment {
    std::uint8_t marker = 0;
    std::size_t markerOffset = 0;
    std::size_t payloadOffset = 0;
    std::size_t payloadBytes = 0;
};

// The marker walk shared by the readers of what comes before the scans (the
// frame header here, EXIF's APP1). Each call to Next gives the next
// segment; after an error every further call gives the same error.
class MarkerWalk {
   public:
    explicit MarkerWalk(std::span<const std::uint8_t> data, const HeaderLimits& limits = {});
    HeaderError Next(Segment& segment);

   private:
    std::span<const std::uint8_t> data_;
    HeaderLimits limits_;
    std::size_t pos_ = 2;
    std::uint32_t segments_ = 0;
    HeaderError error_ = HeaderError::None;
};

inline constexpr std::uint8_t kSoi = 0xD8;
inline constexpr std::uint8_t kEoi = 0xD9;
inline constexpr std::uint8_t kSos = 0xDA;
inline constexpr std::uint8_t kApp1 = 0xE1;

bool HasSoi(std::span<const std::uint8_t> data);
// SOF0 to SOF15 except C4, C8 and CC.
bool IsFrameMarker(std::uint8_t marker);
// APP0 to APP15, COM and DNL: segments that decoders pass over by their
// length alone, where a length below 2 is taken as an empty segment (files
// in the wild have them, and common decoders read such files silently).
bool MayBeShort(std::uint8_t marker);

// The frame header's fields (T.81 B.2.2).
struct Frame {
    std::uint8_t marker = 0;  // C0 to CF
    std::uint8_t precision = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t components = 0;
    bool progressive = false;  // SOF2, SOF6, SOF10, SOF14
    bool lossless = false;     // SOF3, SOF7, SOF11, SOF15
    bool arithmetic = false;   // SOF9 to SOF15
};

// The first frame header, checked: its length is 8 + 3 x components, there
// is at least one component (at most four in a progressive frame), the
// precision is one T.81 allows for the process (8 for baseline, 8 or 12 for
// the other DCT processes, 2 to 16 for lossless) and the width is at least 1.
util::Result<Frame, HeaderError> ReadFrameHeader(std::span<const std::uint8_t> data,
                                                 const HeaderLimits& limits = {});

}  // namespace jpeg
