// The EXIF orientation reader: where the Exif segment may stand in a JPEG,
// bare TIFF files, both byte orders, the writers' quirks it takes, every
// damage it names, its limits, and files cut short anywhere.
#include <gtest/gtest.h>

#include "imaging/codecs/exif_orientation.h"
#include "tests/unit/codecs/jpeg_builder.h"

namespace {

using namespace jpegtest;
using exif::Error;
using exif::Source;

// What a case expects of the reader. With an error set, Check compares that error alone; without
// one, it compares value and source. The defaults stand for a file that was read without complaint
// and holds no orientation.
struct Want {
    Error error = Error::None;
    std::uint8_t value = 1;
    Source source = Source::None;
};

// The default source fits only a JPEG; a case that hands over a bare TIFF file has to name
// Source::Tiff.
constexpr Want Found(std::uint8_t value, Source source = Source::Jpeg) {
    return {Error::None, value, source};
}
// A missing tag is a success, not an error: value 1 with Source::None. The source is what tells it
// from a tag that really says 1.
constexpr Want kAbsent{};
// The value and source only fill the struct here, as Check returns before comparing them when an
// error is wanted.
constexpr Want Fails(Error e) {
    return {e, 1, Source::None};
}

// File puts the Exif segment between APP0 and the quantization table, so the reader meets it
// before the frame header and the scan.
Bytes InJpeg(const Bytes& tiff) {
    return File(Frame(0xC0, 8, 64, 48, 3), ExifApp1(tiff));
}

// Runs one case. Without `limits` the reader's default limits hold, so only the limit tests need
// to pass their own.
void Check(const char* name, const Bytes& bytes, const Want& want,
           const exif::Limits& limits = {}) {
    const auto got = exif::ReadOrientation(bytes, limits);
    if (want.error != Error::None) {
        EXPECT_FALSE(got) << name;
        EXPECT_EQ(got.error(), want.error) << name << ": " << exif::ErrorName(got.error());
        return;
    }
    // A failed ASSERT leaves Check but not the caller's loop, so the remaining cases still run.
    // The message, and with it error(), is evaluated only when there is no result to read below.
    ASSERT_TRUE(got) << name << ": " << exif::ErrorName(got.error());
    EXPECT_EQ(got->value, want.value) << name;
    EXPECT_EQ(got->source, want.source) << name;
}

}  // namespace

TEST(ExifOrientation, WhereTheTagIsFound) {
    const Bytes frame = Frame(0xC0, 8, 64, 48, 3);
    // XMP shares the marker 0xE1 with Exif, so the reader has to tell them apart by how the
    // payload begins and go on to the next APP1.
    const Bytes xmp = Segment(0xE1, Text("http://ns.adobe.com/xap/1.0/\0<x/>"));
    const struct {
        const char* name;
        Bytes bytes;
        Want want;
    } cases[] = {
        {"JPEG, little-endian", InJpeg(Oriented(6)), Found(6)},
        {"JPEG, big-endian", InJpeg(Oriented(8, true)), Found(8)},
        {"Exif right after SOI", Join({kSoi, ExifApp1(Oriented(3)), frame, Scan(), kEoi}),
         Found(3)},
        {"Exif after APP0, COM, APP2 and fill bytes",
         Join({kSoi,
               App0Jfif(),
               Comment("hi"),
               Segment(0xE2, Bytes(300, 7)),
               {0xFF, 0xFF},
               ExifApp1(Oriented(5)),
               frame,
               Scan()}),
         Found(5)},
        {"XMP APP1 first", Join({kSoi, xmp, ExifApp1(Oriented(2)), frame, Scan()}), Found(2)},
        {"Exif after the frame header",
         Join({kSoi, Dqt(), frame, Dht(), ExifApp1(Oriented(7)), Scan()}), Found(7)},
        {"the first Exif decides",
         Join({kSoi, ExifApp1(Oriented(4)), ExifApp1(Oriented(6)), frame, Scan()}), Found(4)},
        {"Exif after the first scan is not looked at",
         Join({kSoi, frame, Scan(), ExifApp1(Oriented(6)), kEoi}), kAbsent},
        {"JPEG without Exif", File(frame), kAbsent},
        {"JPEG of SOI and EOI", Join({kSoi, kEoi}), kAbsent},
        {"APP1 shorter than the Exif mark", Join({kSoi, Segment(0xE1, Text("Exi")), frame, Scan()}),
         kAbsent},
        {"TIFF, little-endian", Oriented(3), Found(3, Source::Tiff)},
        {"TIFF, big-endian", Oriented(5, true), Found(5, Source::Tiff)},
        {"TIFF with IFD0 after the pixels", Build({.entries = {{.value = 8}}, .padding = 5000}),
         Found(8, Source::Tiff)},
        {"BigTIFF is not read", Join({{'I', 'I', 43, 0}, Bytes(16, 0)}), kAbsent},
        {"PNG", Join({{137, 80, 78, 71, 13, 10, 26, 10}, Bytes(30, 0)}), kAbsent},
        {"nothing", {}, kAbsent},
    };
    for (const auto& c : cases) Check(c.name, c.bytes, c.want);
}

// Several values are chosen to catch a careless reader. 0x10006 cut to 16 bits would pass for 6,
// and 0xFFFFFFFF plus the 2 bytes of the entry count wraps to 1 in 32 bits. The right-justified
// SHORT has 0 in its first two bytes, where a SHORT belongs, so it is refused as a value of 0.
TEST(ExifOrientation, Ifd0EntriesAndWritersQuirks) {
    const Entry width{.tag = 0x0100, .type = kLong, .value = 4032};
    // Four bytes of text fit in the value field itself, so `raw` holds them and no offset to data
    // elsewhere is needed.
    const Entry make{.tag = 0x010F, .type = kAscii, .count = 4, .raw = {{'A', 'B', 'C', 0}}};
    // The table keeps descriptions rather than bytes, because the loop builds each one into two
    // kinds of file.
    const struct {
        const char* name;
        Tiff tiff;
        Want want;
    } cases[] = {
        {"among other tags", {.entries = {width, make, {.value = 6}}}, Found(6)},
        {"unsorted", {.entries = {{.value = 6}, make, width}}, Found(6)},
        {"no orientation", {.entries = {width, make}}, kAbsent},
        {"no entries", {}, kAbsent},
        {"BYTE", {.entries = {{.type = kByte, .value = 7}}}, Found(7)},
        {"LONG", {.entries = {{.type = kLong, .value = 2}}}, Found(2)},
        {"LONG, big-endian",
         {.bigEndian = true, .entries = {{.type = kLong, .value = 2}}},
         Found(2)},
        {"ASCII is passed over", {.entries = {{.type = kAscii, .value = 6}}}, kAbsent},
        {"ASCII, then SHORT", {.entries = {{.type = kAscii, .value = 6}, {.value = 3}}}, Found(3)},
        {"the first of two", {.entries = {{.value = 8}, {.value = 3}}}, Found(8)},
        {"odd IFD0 offset", {.entries = {{.value = 6}}, .padding = 3}, Found(6)},
        {"no next-IFD offset", {.entries = {{.value = 6}}, .withNextIfd = false}, Found(6)},
        // Only IFD0 is read: a chain that points back at itself cannot hold the
        // reader.
        {"next IFD loops to IFD0", {.entries = {width}, .nextIfd = 8}, kAbsent},
        {"next IFD loops, tag present", {.entries = {{.value = 5}}, .nextIfd = 8}, Found(5)},
        {"count 2", {.entries = {{.count = 2, .value = 6}}}, Fails(Error::BadCount)},
        {"count 0", {.entries = {{.count = 0, .value = 6}}}, Fails(Error::BadCount)},
        {"value 0", {.entries = {{.value = 0}}}, Fails(Error::BadValue)},
        {"value 9", {.entries = {{.value = 9}}}, Fails(Error::BadValue)},
        {"LONG 0x10006", {.entries = {{.type = kLong, .value = 0x10006}}}, Fails(Error::BadValue)},
        // A SHORT in the wrong half of the value field is not guessed at.
        {"SHORT right-justified",
         {.bigEndian = true, .entries = {{.raw = {{0, 0, 0, 6}}}}},
         Fails(Error::BadValue)},
        {"IFD0 inside the header",
         {.entries = {{.value = 6}}, .ifdOffset = 4},
         Fails(Error::BadIfdOffset)},
        {"IFD0 at offset 0",
         {.entries = {{.value = 6}}, .ifdOffset = 0},
         Fails(Error::BadIfdOffset)},
        {"IFD0 past the end",
         {.entries = {{.value = 6}}, .ifdOffset = 4000},
         Fails(Error::BadIfdOffset)},
        {"IFD0 offset that would wrap",
         {.entries = {{.value = 6}}, .ifdOffset = 0xFFFFFFFF},
         Fails(Error::BadIfdOffset)},
    };
    for (const auto& c : cases) {
        Check(c.name, InJpeg(Build(c.tiff)), c.want);
        // The same IFD in a TIFF file.
        Want inTiff = c.want;
        // Only a found tag changes its source. Absent and failing cases keep Source::None, so both
        // kinds of file must give the same answer or the same error.
        if (inTiff.source == Source::Jpeg) inTiff.source = Source::Tiff;
        Check(c.name, Build(c.tiff), inTiff);
    }
}

// Damage must come back as its own error, never as a missing tag. In the segment cases, a length
// field counts its own two bytes: 40 promises 38 bytes of payload where 2 follow, and 1 is too
// small to be a length at all.
TEST(ExifOrientation, DamageIsNamed) {
    const Bytes frame = Frame(0xC0, 8, 64, 48, 3);
    Bytes shortEntries = Oriented(6);  // 1 entry, announced as 3
    // Byte 8 is the low byte of the little-endian entry count, right after the 8-byte header.
    // Three entries need 2 + 3 * 12 = 38 bytes, but only 18 are left.
    shortEntries[8] = 3;
    Bytes badOrder = Oriented(6);
    badOrder[0] = badOrder[1] = 'X';
    Bytes not42 = Oriented(6);
    // Byte 2 is the low byte of the 42. Within an Exif segment a 43 is damage, while a bare file
    // that starts this way is merely not a TIFF to the reader, as the BigTIFF case above shows.
    not42[2] = 43;
    // The Exif segment ends before IFD0, which the bytes after it would hold.
    const Bytes tiff = Oriented(6);
    // Nine bytes are the TIFF header and half of the entry count. The rest follows directly, so a
    // reader bounded by the file instead of the segment would find a 6. The explicit length 6
    // keeps the two zero bytes of the mark.
    Bytes cutSegment = Join({kSoi,
                             Segment(0xE1, Join({Text(std::string("Exif\0\0", 6)),
                                                 Bytes(tiff.begin(), tiff.begin() + 9)})),
                             Bytes(tiff.begin() + 9, tiff.end()), frame, Scan()});
    const struct {
        const char* name;
        Bytes bytes;
        Error want;
    } cases[] = {
        {"entries past the end", InJpeg(shortEntries), Error::Truncated},
        {"TIFF of 7 bytes", InJpeg(Bytes(tiff.begin(), tiff.begin() + 7)), Error::Truncated},
        {"byte order XX", InJpeg(badOrder), Error::BadTiffHeader},
        {"43 for 42", InJpeg(not42), Error::BadTiffHeader},
        {"IFD0 beyond its segment", cutSegment, Error::Truncated},
        {"cut after SOI", kSoi, Error::Truncated},
        {"cut in a length", Join({kSoi, {0xFF, 0xE0, 0x00}}), Error::Truncated},
        {"segment longer than the data", Join({kSoi, Segment(0xE0, {1, 2}, 40)}), Error::Truncated},
        {"fill bytes to the end", Join({kSoi, Bytes(10, 0xFF)}), Error::Truncated},
        {"a stray byte between segments", Join({kSoi, App0Jfif(), {0x00}, ExifApp1(tiff)}),
         Error::BadMarker},
        {"FF 00 for a marker", Join({kSoi, {0xFF, 0x00}, ExifApp1(tiff)}), Error::BadMarker},
        {"a second SOI", Join({kSoi, kSoi, ExifApp1(tiff)}), Error::BadMarker},
        {"length 1", Join({kSoi, Segment(0xDB, {}, 1), ExifApp1(tiff)}), Error::BadSegmentLength},
    };
    for (const auto& c : cases) Check(c.name, c.bytes, Fails(c.want));
}

TEST(ExifOrientation, LimitsAreTheirOwnErrors) {
    // Each comment segment takes 5 bytes: marker 2, length 2, text 1. With the SOI before them,
    // the Exif marker stands at offsets 17 and 18.
    const Bytes jpeg = Join({kSoi, Comment("a"), Comment("b"), Comment("c"), ExifApp1(Oriented(6)),
                             Frame(0xC0, 8, 8, 8, 1), Scan()});
    exif::Limits segments;
    // The Exif segment counts towards the limit too, so three comments use it up.
    segments.jpeg.maxSegments = 3;
    Check("three segments allowed, Exif is the fourth", jpeg, Fails(Error::SegmentLimit), segments);
    segments.jpeg.maxSegments = 4;
    Check("four allowed", jpeg, Found(6), segments);

    exif::Limits scan;
    // The three comments and the Exif marker's FF, not its code.
    scan.jpeg.maxScanBytes = 2 + 3 * 5 + 1;
    Check("Exif marker beyond the scan limit", jpeg, Fails(Error::ScanLimit), scan);
    // At 19 the marker's code is inside. The segment's length and payload lie beyond, yet the tag
    // is found, so the limit bounds the search for markers and not the Exif data.
    scan.jpeg.maxScanBytes += 1;
    Check("Exif marker inside the scan limit", jpeg, Found(6), scan);
    // The limit is still 19, so the search must stop within the run of fill bytes and not reach
    // the Exif segment behind it.
    Check("a long run of fill bytes", Join({kSoi, Bytes(100, 0xFF), ExifApp1(Oriented(6))}),
          Fails(Error::ScanLimit), scan);

    const Entry other{.tag = 0x0100, .type = kLong, .value = 1};
    // The orientation stands last, so a limit of two must give an error and not pass for a file
    // without the tag.
    const Bytes crowded = Build({.entries = {other, other, {.value = 6}}});
    exif::Limits entries;
    entries.maxIfdEntries = 2;
    Check("three entries, two allowed", crowded, Fails(Error::EntryLimit), entries);
    entries.maxIfdEntries = 3;
    Check("three allowed", crowded, Found(6, Source::Tiff), entries);
    // The data cannot hold them: damage, whatever the limit.
    Bytes claims = Build({.entries = {{.value = 6}}});
    // Both bytes of the count become 0xFF, which is 65535 entries or 786420 bytes. The limit is
    // still 3, so this also pins the order of the checks: what the data can hold comes before the
    // limit.
    claims[8] = 0xFF;
    claims[9] = 0xFF;
    Check("65535 entries claimed", claims, Fails(Error::Truncated), entries);

    // IsOverLimit has to separate the reader's own limits from damage in the file; these three are
    // limits, the next three are damage.
    for (Error e : {Error::ScanLimit, Error::SegmentLimit, Error::EntryLimit})
        EXPECT_TRUE(exif::IsOverLimit(e));
    for (Error e : {Error::Truncated, Error::BadIfdOffset, Error::BadValue})
        EXPECT_FALSE(exif::IsOverLimit(e));
}

// Every prefix of a file: cut before the Exif segment ends, the reader says
// Truncated; cut after it, the answer is already known.
TEST(ExifOrientation, FilesCutAnywhere) {
    for (bool bigEndian : {false, true}) {
        // The head ends exactly with the Exif segment: 2 + 18 + 36 = 56 bytes. Cuts of 2 to 55
        // bytes must fail, and from 56 on the answer must be 6.
        const Bytes head = Join({kSoi, App0Jfif(), ExifApp1(Oriented(6, bigEndian))});
        const Bytes file = Join({head, Frame(0xC0, 8, 16, 16, 3), Scan(), kEoi});
        for (std::size_t n = 0; n < file.size(); ++n) {
            // The copy has just n elements, so a read past the cut is a read past the vector and
            // not into the rest of the file.
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
            const auto got = exif::ReadOrientation(cut);
            // With 0 or 1 byte there is no whole SOI, so the data is not taken for a JPEG and
            // nothing is reported as damaged.
            if (n < 2) {
                EXPECT_TRUE(got && got->source == Source::None) << n;
            } else if (n < head.size()) {
                EXPECT_EQ(got.error(), Error::Truncated) << n;
            } else {
                ASSERT_TRUE(got) << n;
                EXPECT_EQ(got->value, 6) << n;
            }
        }
        // A TIFF file cut short: the header, then the entries.
        const Bytes tiff = Oriented(6, bigEndian);
        // The last 4 bytes are the next-IFD offset, which the reader does without. Of 26 bytes, 22
        // already hold the whole entry, so the loop ends at 21.
        for (std::size_t n = 0; n + 4 < tiff.size(); ++n) {
            const Bytes cut(tiff.begin(), tiff.begin() + static_cast<std::ptrdiff_t>(n));
            const auto got = exif::ReadOrientation(cut);
            if (n < 4) {
                EXPECT_TRUE(got && got->source == Source::None) << n;  // no TIFF mark yet
            } else {
                // From 4 bytes on the byte order and the 42 mark a TIFF, so a cut is a failure;
                // which error it gives is left open here.
                EXPECT_FALSE(got) << n;
            }
        }
    }
}
