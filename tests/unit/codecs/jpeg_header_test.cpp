// The JPEG frame header reader: the frame kinds, the segments the walk
// passes over, every damage it names, its limits, and files cut anywhere.
#include <gtest/gtest.h>

#include "imaging/codecs/jpeg_header.h"
#include "tests/unit/codecs/jpeg_builder.h"

namespace {

using namespace jpegtest;
using jpeg::HeaderError;

}  // namespace

// The rows cross the frame codes with the three flags. Among these codes, the ones whose low two
// bits are 2 (C2, C6, CA) are progressive, those with 3 (C3, CF) are lossless, and those with the
// bit of value 8 set (C9, CA, CF) are arithmetic.
TEST(JpegHeader, FrameKinds) {
    const struct {
        const char* name;
        // The whole segment as it stands in a file: FF, the code, two length bytes, then
        // precision, height, width and components.
        Bytes frame;
        std::uint16_t width, height;
        std::uint8_t components, precision;
        bool progressive, lossless, arithmetic;
    } cases[] = {
        {"baseline", Frame(0xC0, 8, 4032, 3024, 3), 4032, 3024, 3, 8, false, false, false},
        {"grey", Frame(0xC0, 8, 1, 1, 1), 1, 1, 1, 8, false, false, false},
        {"extended, 12-bit", Frame(0xC1, 12, 640, 480, 3), 640, 480, 3, 12, false, false, false},
        {"progressive", Frame(0xC2, 8, 65535, 65535, 3), 65535, 65535, 3, 8, true, false, false},
        {"lossless, 16-bit", Frame(0xC3, 16, 100, 50, 1), 100, 50, 1, 16, false, true, false},
        {"lossless, 2-bit", Frame(0xC3, 2, 100, 50, 1), 100, 50, 1, 2, false, true, false},
        {"arithmetic", Frame(0xC9, 8, 10, 20, 4), 10, 20, 4, 8, false, false, true},
        {"arithmetic progressive", Frame(0xCA, 12, 10, 20, 4), 10, 20, 4, 12, true, false, true},
        {"differential progressive", Frame(0xC6, 8, 10, 20, 2), 10, 20, 2, 8, true, false, false},
        {"arithmetic lossless", Frame(0xCF, 9, 10, 20, 2), 10, 20, 2, 9, false, true, true},
        {"CMYK", Frame(0xC0, 8, 7, 9, 4), 7, 9, 4, 8, false, false, false},
        {"255 components", Frame(0xC1, 8, 7, 9, 255), 7, 9, 255, 8, false, false, false},
    };
    for (const auto& c : cases) {
        const auto got = jpeg::ReadFrameHeader(File(c.frame));
        // This has to be an ASSERT, since the lines below read through got, which holds no header
        // after an error. A failing row therefore also ends the rows after it.
        ASSERT_TRUE(got) << c.name << ": " << jpeg::ErrorName(got.error());
        // The expected code is taken from the row's own bytes: index 0 is the FF, index 1 the
        // code.
        EXPECT_EQ(got->marker, c.frame[1]) << c.name;
        EXPECT_EQ(got->width, c.width) << c.name;
        EXPECT_EQ(got->height, c.height) << c.name;
        EXPECT_EQ(got->components, c.components) << c.name;
        EXPECT_EQ(got->precision, c.precision) << c.name;
        EXPECT_EQ(got->progressive, c.progressive) << c.name;
        EXPECT_EQ(got->lossless, c.lossless) << c.name;
        EXPECT_EQ(got->arithmetic, c.arithmetic) << c.name;
    }
}

// Every row holds the same 300 x 200 frame, so any other size means that the reader took a payload
// or a later frame for the one it wanted.
TEST(JpegHeader, SegmentsBeforeTheFrameArePassedOver) {
    const Bytes frame = Frame(0xC2, 8, 300, 200, 3);
    // Segments whose payload looks like a frame header of another size.
    const Bytes decoy = Frame(0xC0, 8, 999, 999, 1);
    // Drops FF, the code and the two length bytes, so that Segment can put the same payload under
    // another marker with a length of its own.
    const Bytes decoyPayload(decoy.begin() + 4, decoy.end());
    // A third argument to Segment states a length that need not fit the payload. Lengths 0 and 1,
    // too small to count their own two bytes, are passed over for APPn, COM and DNL, while
    // DamageIsNamed expects BadSegmentLength for DB and C4. The largest APP1 has 65533 payload
    // bytes, plus 2 for the length field, which gives 65535.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"frame right after SOI", Join({kSoi, frame, Scan()})},
        {"APPn and COM in any order", Join({kSoi, Comment("x"), Segment(0xED, Bytes(50, 1)),
                                            App0Jfif(), Segment(0xE1, {}), Dqt(), frame, Scan()})},
        {"fill bytes before markers", Join({kSoi, {0xFF, 0xFF, 0xFF}, Dqt(), {0xFF}, frame})},
        {"DHT, JPG and DAC are not frames",
         Join({kSoi, Segment(0xC4, decoyPayload), Segment(0xC8, decoyPayload),
               Segment(0xCC, decoyPayload), frame})},
        {"DRI, DNL, DHP, EXP and reserved markers",
         Join({kSoi, Segment(0xDD, {0, 4}), Segment(0xDC, {0, 9}), Segment(0xDE, decoyPayload),
               Segment(0xDF, {0x11}), Segment(0x02, {}), Segment(0xF0, {1}), frame})},
        {"RSTn and TEM stand alone", Join({kSoi, {0xFF, 0xD0, 0xFF, 0xD7, 0xFF, 0x01}, frame})},
        {"a segment of length 2", Join({kSoi, Segment(0xE3, {}), frame})},
        {"APPn, COM and DNL of length 0 or 1",
         Join({kSoi, Segment(0xE0, {}, 0), Segment(0xFE, {}, 1), Segment(0xDC, {}, 0), frame})},
        {"an APP1 of the largest length", Join({kSoi, Segment(0xE1, Bytes(65533, 0xFF)), frame})},
        {"only the first frame", Join({kSoi, frame, decoy, Scan()})},
    };
    for (const auto& c : cases) {
        const auto got = jpeg::ReadFrameHeader(c.bytes);
        ASSERT_TRUE(got) << c.name << ": " << jpeg::ErrorName(got.error());
        EXPECT_EQ(got->width, 300) << c.name;
        EXPECT_EQ(got->height, 200) << c.name;
    }
}

// Each row pins one error, and some pin which error wins: with width and height both 0 the answer
// is BadFrame, not UndefinedHeight.
TEST(JpegHeader, DamageIsNamed) {
    Bytes longFrame = Frame(0xC0, 8, 10, 10, 3);
    longFrame[3] += 1;  // Lf one more than 8 + 3 x 3
    // The added byte makes the segment really as long as its length says (18), so the component
    // count is what fails and the answer is not Truncated.
    longFrame.push_back(0);
    Bytes shortFrame = Frame(0xC0, 8, 10, 10, 3);
    // Index 3 is the low byte of the length: 17 - 3 = 14, with no borrow from the high byte. The
    // component count stays 3, which needs 17.
    shortFrame[3] -= 3;  // the last component's 3 bytes left out
    // The data shrinks along with the length, again so that the frame is wrong in itself and not
    // merely cut off.
    shortFrame.resize(shortFrame.size() - 3);
    const struct {
        const char* name;
        Bytes bytes;
        HeaderError want;
    } cases[] = {
        {"empty", {}, HeaderError::NotJpeg},
        {"EOI first", kEoi, HeaderError::NotJpeg},
        {"PNG", {137, 80, 78, 71, 13, 10, 26, 10}, HeaderError::NotJpeg},
        {"SOI alone", kSoi, HeaderError::Truncated},
        {"cut in a marker", Join({kSoi, {0xFF}}), HeaderError::Truncated},
        {"cut in a length", Join({kSoi, {0xFF, 0xE0, 0x00}}), HeaderError::Truncated},
        {"segment longer than the data", Join({kSoi, Segment(0xE0, {1, 2, 3}, 6)}),
         HeaderError::Truncated},
        {"fill bytes to the end", Join({kSoi, Bytes(50, 0xFF)}), HeaderError::Truncated},
        {"a stray byte", Join({kSoi, App0Jfif(), {0x00}, Frame(0xC0, 8, 1, 1, 1)}),
         HeaderError::BadMarker},
        {"FF 00", Join({kSoi, {0xFF, 0x00}, Frame(0xC0, 8, 1, 1, 1)}), HeaderError::BadMarker},
        {"second SOI", Join({kSoi, kSoi, Frame(0xC0, 8, 1, 1, 1)}), HeaderError::BadMarker},
        {"length 0", Join({kSoi, Segment(0xDB, {}, 0)}), HeaderError::BadSegmentLength},
        {"length 1", Join({kSoi, Segment(0xC4, {}, 1)}), HeaderError::BadSegmentLength},
        {"scan before a frame", Join({kSoi, Dqt(), Scan(), kEoi}), HeaderError::NoFrame},
        {"EOI before a frame", Join({kSoi, Dqt(), kEoi}), HeaderError::NoFrame},
        {"frame one byte long", File(longFrame), HeaderError::BadFrame},
        {"frame three bytes short", File(shortFrame), HeaderError::BadFrame},
        {"frame of 5 bytes", File(Segment(0xC0, {8, 0, 1, 0, 1})), HeaderError::BadFrame},
        {"no components", File(Frame(0xC0, 8, 10, 10, 0)), HeaderError::BadFrame},
        {"width 0", File(Frame(0xC0, 8, 0, 10, 3)), HeaderError::BadFrame},
        {"baseline 12-bit", File(Frame(0xC0, 12, 10, 10, 3)), HeaderError::BadFrame},
        {"extended 16-bit", File(Frame(0xC1, 16, 10, 10, 3)), HeaderError::BadFrame},
        {"progressive 5 components", File(Frame(0xC2, 8, 10, 10, 5)), HeaderError::BadFrame},
        {"lossless 1-bit", File(Frame(0xC3, 1, 10, 10, 1)), HeaderError::BadFrame},
        {"lossless 17-bit", File(Frame(0xC3, 17, 10, 10, 1)), HeaderError::BadFrame},
        {"height from DNL", File(Frame(0xC0, 8, 10, 0, 3)), HeaderError::UndefinedHeight},
        {"height from DNL, width 0", File(Frame(0xC0, 8, 0, 0, 3)), HeaderError::BadFrame},
    };
    for (const auto& c : cases) {
        const auto got = jpeg::ReadFrameHeader(c.bytes);
        EXPECT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.want) << c.name << ": " << jpeg::ErrorName(got.error());
        // Damage and limits must stay apart: none of these errors may count as over a limit.
        EXPECT_FALSE(jpeg::IsOverLimit(got.error())) << c.name;
    }
}

// The limits are tested on both sides of the boundary, with a file that is otherwise valid.
TEST(JpegHeader, LimitsAreTheirOwnErrors) {
    const Bytes frame = Frame(0xC0, 8, 64, 48, 3);
    const Bytes file = Join({kSoi, Comment("a"), Comment("b"), frame, Scan()});
    // SOI takes 2 bytes and each one-letter comment 5 (FF, FE, two length bytes, the letter), so
    // the FF is at offset 12 and the frame's code at 13. A limit of 13 stops short of the code,
    // and 14 just takes it in.
    const std::size_t frameMarker = 2 + 2 * 5;  // where the frame's FF stands
    const struct {
        const char* name;
        Bytes bytes;
        // Limits a row does not name keep their defaults, so each row tests one limit at a time.
        jpeg::HeaderLimits limits;
        HeaderError want;
    } cases[] = {
        {"two segments allowed, the frame is the third",
         file,
         {.maxSegments = 2},
         HeaderError::SegmentLimit},
        {"three allowed", file, {.maxSegments = 3}, HeaderError::None},
        {"the frame's code at the limit",
         file,
         {.maxScanBytes = frameMarker + 1},
         HeaderError::ScanLimit},
        {"the frame's code inside the limit",
         file,
         {.maxScanBytes = frameMarker + 2},
         HeaderError::None},
        {"fill bytes up to the limit",
         Join({kSoi, Bytes(5000, 0xFF), frame}),
         {.maxScanBytes = 4096},
         HeaderError::ScanLimit},
        {"4096 comments",
         Join({kSoi,
               [] {
                   Bytes many;
                   // The frame comes as segment 4097 under the default limits. Raising the default
                   // maxSegments that far would make this row fail.
                   for (int i = 0; i < 4096; ++i) {
                       // The named copy is needed because begin and end must come from the same
                       // vector; two calls to Comment would give two.
                       const Bytes c = Comment("");
                       many.insert(many.end(), c.begin(), c.end());
                   }
                   return many;
               }(),
               frame}),
         {},
         HeaderError::SegmentLimit},
    };
    for (const auto& c : cases) {
        const auto got = jpeg::ReadFrameHeader(c.bytes, c.limits);
        // Success is mapped to None so that one comparison serves both outcomes, and error() is
        // read only when there is one.
        EXPECT_EQ(got ? HeaderError::None : got.error(), c.want) << c.name;
        if (c.want != HeaderError::None) {
            EXPECT_TRUE(jpeg::IsOverLimit(c.want)) << c.name;
        }
    }
}

TEST(JpegHeader, FilesCutAnywhere) {
    const Bytes head = Join({kSoi, App0Jfif(), Dqt(), Frame(0xC1, 12, 40, 30, 3)});
    const Bytes file = Join({head, Dht(), Scan(), kEoi});
    // The bound is inclusive, so the last round reads the uncut file.
    for (std::size_t n = 0; n <= file.size(); ++n) {
        // A copy of exactly n bytes, so the reader cannot find the rest of the file behind the
        // cut.
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        const auto got = jpeg::ReadFrameHeader(cut);
        // With less than a whole SOI, the data cannot be told to be a JPEG at all.
        if (n < 2) {
            EXPECT_EQ(got.error(), HeaderError::NotJpeg) << n;
        } else if (n < head.size()) {
            // A cut between two segments or inside the frame itself gives the same answer; a
            // partial frame is not BadFrame.
            EXPECT_EQ(got.error(), HeaderError::Truncated) << n;
        } else {
            // Once the frame is complete the reader needs nothing more, so cuts in the tables, the
            // scan or EOI do no harm.
            ASSERT_TRUE(got) << n;
            EXPECT_EQ(got->width, 40) << n;
        }
    }
}

// The walk itself: each segment where it stands, and an error that stays.
TEST(JpegHeader, MarkerWalk) {
    // Offsets: SOI 0, fill bytes 2 and 3, the comment's FF 4 and code 5, its length 6, its text 8
    // and 9, D3's FF 10, EOI 12, the stray byte 14.
    const Bytes bytes = Join({kSoi, {0xFF, 0xFF}, Comment("ab"), {0xFF, 0xD3}, kEoi, {0x00}});
    jpeg::MarkerWalk walk(bytes);
    jpeg::Segment s;
    // The first segment reported is the comment; SOI and the fill bytes are not handed out.
    ASSERT_EQ(walk.Next(s), HeaderError::None);
    EXPECT_EQ(s.marker, 0xFE);
    // The offset is that of the code byte, not of the FF before it.
    EXPECT_EQ(s.markerOffset, 5u);
    EXPECT_EQ(s.payloadOffset, 8u);
    EXPECT_EQ(s.payloadBytes, 2u);
    ASSERT_EQ(walk.Next(s), HeaderError::None);
    EXPECT_EQ(s.marker, 0xD3);
    // D3 has no length field. Reading one would take the FF D9 of EOI as a length of 65497.
    EXPECT_EQ(s.payloadBytes, 0u);
    ASSERT_EQ(walk.Next(s), HeaderError::None);
    // The walk hands out EOI like any other marker; it is ReadFrameHeader that answers NoFrame for
    // it.
    EXPECT_EQ(s.marker, 0xD9);
    EXPECT_EQ(walk.Next(s), HeaderError::BadMarker);
    // No byte follows the stray one, yet a repeated call must still give the first error and not
    // one about the end of the data.
    EXPECT_EQ(walk.Next(s), HeaderError::BadMarker);
}
