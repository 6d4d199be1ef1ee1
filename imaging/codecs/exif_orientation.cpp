// The EXIF orientation: the JPEG walk to the Exif segment, the TIFF header
// in either byte order and IFD0's entries (TIFF 6.0 section 2).
#include "imaging/codecs/exif_orientation.h"

#include <cstring>

#include "util/byte_reader.h"

namespace exif {

namespace {

// Narrows the bytes in two stages to find how a picture is turned. ReadOrientation hands TIFF data
// straight to ReadTiffOrientation; in a JPEG it walks the segments to the first one with the Exif
// mark and hands over what follows the mark. ReadTiffOrientation reads the header and the
// directory through TiffReader, which hides the byte order. Errors of the walk are translated by
// FromWalk, so a caller sees one error type, while an absent tag comes back as a default
// Orientation and not as an error.
constexpr std::uint8_t kExifMark[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::size_t kTiffHeaderBytes = 8;
constexpr std::size_t kEntryBytes = 12;
constexpr std::uint16_t kOrientationTag = 0x0112;
enum : std::uint16_t { kByte = 1, kShort = 3, kLong = 4 };

// TIFF integers in the data's own byte order.
class TiffReader {
   public:
    TiffReader(std::span<const std::uint8_t> data, bool bigEndian, std::size_t pos)
        : r_(data, pos), bigEndian_(bigEndian) {}
    std::uint8_t U8() { return r_.U8(); }
    // The two bytes are read in separate statements because the operands of | have no fixed order
    // of evaluation. Bytes 01 12 give 0x0112.
    std::uint16_t U16() {
        if (!bigEndian_) return r_.U16LE();
        const std::uint8_t high = r_.U8();
        const std::uint8_t low = r_.U8();
        return static_cast<std::uint16_t>(high << 8 | low);
    }
    std::uint32_t U32() { return bigEndian_ ? r_.U32BE() : r_.U32LE(); }
    bool Failed() const { return r_.Failed(); }

   private:
    util::ByteReader r_;
    bool bigEndian_;
};

bool IsTiff(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t kLittle[4] = {'I', 'I', 42, 0};
    static constexpr std::uint8_t kBig[4] = {'M', 'M', 0, 42};
    return data.size() >= 4 &&
           (std::memcmp(data.data(), kLittle, 4) == 0 || std::memcmp(data.data(), kBig, 4) == 0);
}

// Takes failures only: None would fall to the default and come out as Truncated.
Error FromWalk(jpeg::HeaderError e) {
    switch (e) {
        case jpeg::HeaderError::BadMarker:
            return Error::BadMarker;
        case jpeg::HeaderError::BadSegmentLength:
            return Error::BadSegmentLength;
        case jpeg::HeaderError::ScanLimit:
            return Error::ScanLimit;
        case jpeg::HeaderError::SegmentLimit:
            return Error::SegmentLimit;
        default:
            return Error::Truncated;  // the walk's only other failure
    }
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::Truncated:
            return "the EXIF data runs past the end of the data";
        case Error::BadMarker:
            return "a byte other than a JPEG marker where a marker must stand";
        case Error::BadSegmentLength:
            return "a JPEG segment length below 2";
        case Error::BadTiffHeader:
            return "the EXIF data does not start with a TIFF header";
        case Error::BadIfdOffset:
            return "the EXIF directory lies outside the EXIF data";
        case Error::BadCount:
            return "the EXIF orientation has a count other than 1";
        case Error::BadValue:
            return "the EXIF orientation is not between 1 and 8";
        case Error::ScanLimit:
            return "the EXIF data lies beyond the bytes the reader may look at";
        case Error::SegmentLimit:
            return "the JPEG has more segments before its EXIF data than allowed";
        case Error::EntryLimit:
            return "the EXIF directory has more entries than allowed";
    }
    return "unknown error";
}

// A new limit error must be added here as well, or hosts will take it for damaged data.
bool IsOverLimit(Error e) {
    return e == Error::ScanLimit || e == Error::SegmentLimit || e == Error::EntryLimit;
}

util::Result<Orientation, Error> ReadTiffOrientation(std::span<const std::uint8_t> tiff,
                                                     const Limits& limits) {
    if (tiff.size() < kTiffHeaderBytes) return Error::Truncated;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        bigEndian = true;
    } else if (tiff[0] != 'I' || tiff[1] != 'I') {
        return Error::BadTiffHeader;
    }
    TiffReader header(tiff, bigEndian, 2);
    if (header.U16() != 42) return Error::BadTiffHeader;
    const std::uint32_t ifd = header.U32();
    // An offset below 8 would point into the header itself. The upper bound also keeps the
    // subtractions from tiff.size() below from wrapping.
    if (ifd < kTiffHeaderBytes || ifd >= tiff.size()) return Error::BadIfdOffset;
    if (2 > tiff.size() - ifd) return Error::Truncated;

    TiffReader r(tiff, bigEndian, ifd);
    const std::uint16_t entries = r.U16();
    // This one check covers the whole table, so the loop reads entries without testing for
    // failure. With 26 bytes and the directory at 8, 16 bytes follow the count: one entry of 12
    // fits, two need 24 and give Truncated. It comes before the entry limit, so a short table is
    // reported as damaged even when its count is also too high.
    if (std::size_t{entries} * kEntryBytes > tiff.size() - ifd - 2) return Error::Truncated;
    if (entries > limits.maxIfdEntries) return Error::EntryLimit;
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::uint16_t tag = r.U16();
        const std::uint16_t type = r.U16();
        const std::uint32_t count = r.U32();
        // The value field: values of up to 4 bytes stand in it, left-justified.
        TiffReader value = r;
        // Moves on to the next entry before any continue, while the copy stays at the start of the
        // value field.
        r.U32();
        if (tag != kOrientationTag || (type != kByte && type != kShort && type != kLong)) continue;
        if (count != 1) return Error::BadCount;
        // The width read must match the type. A big-endian SHORT of 6 is stored as 00 06 00 00:
        // U16 gives 6, U32 would give 393216 and fail the range check.
        const std::uint32_t v = type == kByte    ? value.U8()
                                : type == kShort ? value.U16()
                                                 : value.U32();
        if (v < 1 || v > 8) return Error::BadValue;
        return Orientation{static_cast<std::uint8_t>(v), Source::Tiff};
    }
    return Orientation{};
}

util::Result<Orientation, Error> ReadOrientation(std::span<const std::uint8_t> data,
                                                 const Limits& limits) {
    if (IsTiff(data)) return ReadTiffOrientation(data, limits);
    if (!jpeg::HasSoi(data)) return Orientation{};
    jpeg::MarkerWalk walk(data, limits.jpeg);
    jpeg::Segment s;
    for (;;) {
        const jpeg::HeaderError e = walk.Next(s);
        if (e != jpeg::HeaderError::None) return FromWalk(e);
        if (s.marker == jpeg::kSos || s.marker == jpeg::kEoi) return Orientation{};
        // The size test comes first, so an APP1 payload shorter than the mark is passed over
        // without being compared.
        if (s.marker != jpeg::kApp1 || s.payloadBytes < sizeof kExifMark ||
            std::memcmp(data.data() + s.payloadOffset, kExifMark, sizeof kExifMark) != 0) {
            continue;
        }
        const std::span<const std::uint8_t> tiff =
            data.subspan(s.payloadOffset + sizeof kExifMark, s.payloadBytes - sizeof kExifMark);
        util::Result<Orientation, Error> found = ReadTiffOrientation(tiff, limits);
        // Only a value that was really found is relabelled; an Exif segment without the tag keeps
        // Source::None.
        if (found && found->source == Source::Tiff) found->source = Source::Jpeg;
        return found;
    }
}

}  // namespace exif
