// A picture's EXIF orientation (tag 0x0112 of IFD0, EXIF 2.3 section
// 4.6.4 A, TIFF 6.0 section 8), read from the file's bytes as a pure
// function: in a JPEG from the first APP1 segment that starts "Exif\0\0",
// and in a TIFF file from its own header. Phones store photos as the sensor
// saw them and name in this tag how to turn them upright.
//
// Where the tag is looked for:
// - JPEG (FF D8): the marker walk of jpeg_header.h, from SOI to the first
//   SOS or EOI, whatever the order of the segments before it; the first
//   Exif APP1 decides, other APP1 segments (XMP) are passed over. The TIFF
//   data is the segment's payload after the 6 bytes of "Exif\0\0", and
//   every offset in it counts from its own start and must stay inside it.
// - TIFF: "II*\0" (little-endian) or "MM\0*" (big-endian) at the start;
//   the whole data is the TIFF.
// Only IFD0 is read, never the IFD chain beyond it (the thumbnail's IFD1
// may carry an orientation of its own), so no offset is followed twice and
// a chain that loops cannot hold the reader.
//
// Writers' quirks taken, each within the standards' words:
// - the value may be a BYTE, SHORT or LONG (TIFF 6.0 section 2: readers
//   should accept any of the three for an unsigned integer field), and an
//   entry of any other type is passed over as if absent (ibid.: readers
//   should ignore fields of an unexpected type);
// - the entries need not be sorted by tag (TIFF 6.0 asks writers to sort,
//   the reader looks at every entry and takes the first 0x0112);
// - IFD0 may start on an odd offset, and the 4-byte offset of the next IFD
//   may be missing after the entries: neither is read.
// Anything else is named: a count other than 1, a value outside 1 to 8
// (0 and 9 and above are reserved), an offset outside the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/jpeg_header.h"
#include "util/result.h"

namespace exif {

enum class Error : std::uint8_t {
    None,
    // A damaged JPEG before its Exif segment (see jpeg::HeaderError):
    Truncated,         // a JPEG segment, the TIFF header or IFD0's entries run past the data
    BadMarker,         // a byte other than a marker where a JPEG marker must stand
    BadSegmentLength,  // a JPEG segment length below 2
    // A damaged TIFF structure:
    BadTiffHeader,  // in an Exif segment: no "II" / "MM" byte order, or not 42
    BadIfdOffset,   // IFD0 inside the 8-byte header or past the end of the TIFF data
    BadCount,       // the orientation's count is not 1
    BadValue,       // an orientation outside 1 to 8
    // Over the limits, not malformed:
    ScanLimit,     // the JPEG walk reached the limit of bytes it may look at
    SegmentLimit,  // more JPEG markers than the limit before the Exif segment
    EntryLimit,    // IFD0 has more entries than the limit
};

const char* ErrorName(Error e);
bool IsOverLimit(Error e);

struct Limits {
    jpeg::HeaderLimits jpeg;
    // IFD0 entries looked at; a camera writes a few dozen.
    std::uint32_t maxIfdEntries = 1024;
};

// Where the orientation came from.
enum class Source : std::uint8_t {
    None,  // no tag: a JPEG without Exif, an IFD0 without 0x0112, or neither JPEG nor TIFF
    Jpeg,
    Tiff,
};

struct Orientation {
    // 1 to 8 as EXIF 2.3 defines them; 1 (as stored) when the tag is absent.
    std::uint8_t value = 1;
    Source source = Source::None;
};

// The orientation of the picture in `data` (the whole file, or at least
// its bytes up to the Exif segment or IFD0). An absent tag is no error.
util::Result<Orientation, Error> ReadOrientation(std::span<const std::uint8_t> data,
                                                 const Limits& limits = {});

// IFD0's orientation in TIFF data (from its 8-byte header on), as found in
// an Exif segment or a TIFF file.
util::Result<Orientation, Error> ReadTiffOrientation(std::span<const std::uint8_t> tiff,
                                                     const Limits& limits = {});

}  // namespace exif
