// RefPack: the documented example streams, each command form built by hand,
// the decoder's refusals, and the literal-only encoder read back.
// Byte fixtures are laid out one header field or record per line, as the format
// description lists them; automatic formatting would scatter them.
// clang-format off
#include "formats/refpack.h"

#include <gtest/gtest.h>

#include "fixture_bytes.h"

namespace {

using refpack::Error;

// A refusal is recorded as a failure but does not stop the test. The empty vector returned then
// keeps the caller from reading a value that is not there.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& in, const refpack::Limits& limits = {}) {
    auto out = refpack::Decompress(in, limits);
    EXPECT_TRUE(out.ok()) << refpack::ErrorName(out.error());
    return out ? out.value() : std::vector<uint8_t>{};
}

TEST(RefPack, DecodesTheDocumentedExamples) {
    // 0xE0 is the shortest literal run, four bytes, and 0xFC ends the stream with no literals. The
    // three bytes after 0xFB are the big-endian output size.
    EXPECT_EQ(Decoded({0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0xFC}), Text("ABCD"));
    // 0x13: three literals, then seven bytes copied from three back (overlapping).
    EXPECT_EQ(Decoded({0x10, 0xFB, 0, 0, 10, 0x13, 0x02, 'A', 'B', 'C', 0xFC}),
              Text("ABCABCABCA"));
}

// The comparison is byte for byte, so it pins the header flags and the choice of commands, not
// just that the result can be decoded.
TEST(RefPack, EncodesTheDocumentedExample) {
    auto packed = refpack::Compress(Text("ABCD"));
    ASSERT_TRUE(packed.ok());
    EXPECT_EQ(packed.value(),
              (std::vector<uint8_t>{0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0xFC}));
}

struct StreamCase {
    const char* name;
    std::vector<uint8_t> stream;
    std::string want;
};

// In each stream the declared size equals the length of the wanted text, and a command's own
// literals are written before its copy. With 0x80 0x40 0x00, one literal A is followed by four
// copies at distance 1, giving five, and 0xFD adds the B. In 0xC5 the low bits give one literal
// and bits 2-3 add 256 to the base length of 5, so Z is followed by 261 more.
const StreamCase kCommandForms[] = {
    {"two-byte copy of distance 1 repeats one byte",
     Bytes().u8(0x10).u8(0xFB).be24(4).u8(0x01).u8(0x00).str("A").u8(0xFC), "AAAA"},
    {"three-byte copy (L = 4, D = 4)",
     Bytes().u8(0x10).u8(0xFB).be24(8).u8(0xE0).str("ABCD").u8(0x80).u8(0x00).u8(0x03).u8(0xFC),
     "ABCDABCD"},
    {"three-byte copy takes its literal count from b1",
     Bytes().u8(0x10).u8(0xFB).be24(6).u8(0x80).u8(0x40).u8(0x00).str("A").u8(0xFD).str("B"),
     "AAAAAB"},
    {"four-byte copy (L = 5, D = 4)",
     Bytes().u8(0x10).u8(0xFB).be24(9).u8(0xE0).str("ABCD").u8(0xC0).u8(0).u8(3).u8(0).u8(0xFC),
     "ABCDABCDA"},
    {"four-byte copy length uses bits 2-3 of b0",
     Bytes().u8(0x10).u8(0xFB).be24(1 + 256 + 5).u8(0xC5).u8(0).u8(0).u8(0).str("Z").u8(0xFC),
     "Z" + std::string(261, 'Z')},
    {"end command carries up to three literals",
     Bytes().u8(0x10).u8(0xFB).be24(3).u8(0xFF).str("xyz"), "xyz"},
    {"compressed-size field (flag 0x01) is skipped",
     Bytes().u8(0x11).u8(0xFB).be24(0xABCDEF).be24(4).u8(0xE0).str("ABCD").u8(0xFC), "ABCD"},
    {"large header (flag 0x80) has 4-byte sizes",
     Bytes().u8(0x90).u8(0xFB).be32(4).u8(0xE0).str("ABCD").u8(0xFC), "ABCD"},
    {"large header with compressed size",
     Bytes().u8(0x91).u8(0xFB).be32(99).be32(4).u8(0xE0).str("ABCD").u8(0xFC), "ABCD"},
    {"bytes after the end command are ignored",
     Bytes().u8(0x10).u8(0xFB).be24(1).u8(0xFD).str("A").str("junk"), "A"},
};

TEST(RefPack, DecodesEveryCommandForm) {
    for (const auto& c : kCommandForms) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoded(c.stream), Text(c.want));
    }
}

TEST(RefPack, FourByteCopyReachesBeyond64KiB) {
    // Literal runs of 112 bytes, then a copy with distance bit 0x10 set:
    // D = 0x10000 + 0 + 0 + 1.
    std::vector<uint8_t> plain(65540);
    // The pattern repeats every 251 bytes, which does not divide 65536, so a distance wrong by 64
    // KiB yields different bytes. Ignoring bit 0x10 would give distance 1 and repeat the last
    // byte, 28, instead of 3, 4, 5, 6, 7.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i % 251);
    Bytes stream;
    stream.u8(0x10).u8(0xFB).be24(static_cast<uint32_t>(plain.size() + 5));
    // The literals go out four at a time, one 0xE0 command for each group. 65540 is a multiple of
    // 4, so the last group ends exactly at the end of the data.
    for (size_t pos = 0; pos < plain.size(); pos += 4) {
        stream.u8(0xE0).raw({plain.begin() + pos, plain.begin() + pos + 4});
    }
    stream.u8(0xD0).u8(0).u8(0).u8(0).u8(0xFC);
    std::vector<uint8_t> want = plain;
    // The vector grows with each step, so the index moves on from 65540 - 65537 = 3 to 7, as the
    // decoder's copy does.
    for (size_t i = 0; i < 5; ++i) want.push_back(want[want.size() - 65537]);
    EXPECT_EQ(Decoded(stream), want);
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> stream;
    Error want;
};

// Each stream is built to break one rule. 0xE1 asks for 8 literals and 8 bytes are declared, so
// the missing input is the only fault. In "copy reaching one byte too far" one literal is out and
// the distance is 1 + 1 = 2. In "copy past the declared size" one literal and the shortest copy of
// 3 make 4 bytes where 3 are declared.
const BadCase kBadStreams[] = {
    {"empty", {}, Error::BadMagic},
    {"wrong flags byte", {0x12, 0xFB, 0, 0, 0, 0xFC}, Error::BadMagic},
    {"wrong second byte", {0x10, 0xFA, 0, 0, 0, 0xFC}, Error::BadMagic},
    {"header cut in the size", {0x10, 0xFB, 0, 0}, Error::Truncated},
    {"large header cut", {0x90, 0xFB, 0, 0, 0}, Error::Truncated},
    {"no end command", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D'}, Error::Truncated},
    {"literals past the input", {0x10, 0xFB, 0, 0, 8, 0xE1, 'A', 'B', 'C'}, Error::Truncated},
    {"end literals past the input", {0x10, 0xFB, 0, 0, 3, 0xFF, 'A'}, Error::Truncated},
    {"command cut in its bytes", {0x10, 0xFB, 0, 0, 8, 0xE0, 'A', 'B', 'C', 'D', 0xC0, 0},
     Error::Truncated},
    {"copy before any output", {0x10, 0xFB, 0, 0, 3, 0x00, 0x00, 0xFC}, Error::BadDistance},
    {"copy reaching one byte too far", {0x10, 0xFB, 0, 0, 4, 0x01, 0x01, 'A', 0xFC},
     Error::BadDistance},
    {"copy past the declared size", {0x10, 0xFB, 0, 0, 3, 0x01, 0x00, 'A', 0xFC}, Error::Overrun},
    {"literals past the declared size", {0x10, 0xFB, 0, 0, 3, 0xE0, 'A', 'B', 'C', 'D', 0xFC},
     Error::Overrun},
    {"stream ends short of the declared size", {0x10, 0xFB, 0, 0, 5, 0xFD, 'A'},
     Error::SizeMismatch},
};

TEST(RefPack, RefusesDamagedStreams) {
    for (const auto& c : kBadStreams) {
        SCOPED_TRACE(c.name);
        auto out = refpack::Decompress(c.stream);
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), c.want) << refpack::ErrorName(out.error());
    }
}

TEST(RefPack, DeclaredSizeOverTheLimitIsALimitError) {
    refpack::Limits limits;
    // The declared 1001 is one byte over the limit. The stream is also too short for that size, so
    // TooLarge shows that the limit is checked first.
    limits.maxOutputBytes = 1000;
    auto out = refpack::Decompress(Bytes().u8(0x10).u8(0xFB).be24(1001).u8(0xFC).done(), limits);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), Error::TooLarge);
    // A short stream declaring a huge size is refused as short, not allocated.
    auto huge = refpack::Decompress(Bytes().u8(0x90).u8(0xFB).be32(200u << 20).u8(0xFC).done());
    // 200u << 20 is 200 MiB, which the default limit lets through, or the error would be TooLarge.
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error(), Error::SizeMismatch);
}

TEST(RefPack, Detection) {
    EXPECT_TRUE(refpack::IsRefPack(Bytes().u8(0x10).u8(0xFB).be24(0).done()));
    for (uint8_t flags : {0x11, 0x90, 0x91})
        EXPECT_TRUE(refpack::IsRefPack(Bytes().u8(flags).u8(0xFB).be24(0).done()));
    // Four bytes are refused even though the first two match: the shortest header has two magic
    // bytes and a 3-byte size.
    EXPECT_FALSE(refpack::IsRefPack(Bytes().u8(0x10).u8(0xFB).u8(0).done()));  // under 5 bytes
    EXPECT_FALSE(refpack::IsRefPack(Bytes().u8(0x30).u8(0xFB).be24(0).done()));
    // A known codec byte before 0xFB is enough here, without a size field. The two checks exclude
    // each other for 0x30 and 0x10, so a caller can tell an unsupported codec from RefPack.
    EXPECT_TRUE(refpack::IsOtherEaCodec(Bytes().u8(0x30).u8(0xFB).done()));
    EXPECT_TRUE(refpack::IsOtherEaCodec(Bytes().u8(0x47).u8(0xFB).done()));
    EXPECT_FALSE(refpack::IsOtherEaCodec(Bytes().u8(0x10).u8(0xFB).done()));
}

TEST(RefPack, CompressThenDecompressIsExact) {
    // Literal runs come in multiples of 4 up to 112 bytes and the end command takes the last 0 to
    // 3, so the sizes sit on both sides of those steps.
    for (size_t size : {0, 1, 3, 4, 5, 111, 112, 113, 115, 116, 1000, 70000}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> plain(size);
        for (size_t i = 0; i < size; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
        auto packed = refpack::Compress(plain);
        ASSERT_TRUE(packed.ok());
        // The 7 covers the 5-byte header, the end command and one run shorter than 112. For 116
        // bytes: 5 + 113 + 5 + 1 = 124, exactly 116 + 1 + 7.
        EXPECT_LE(packed->size(), size + size / 112 + 7);
        EXPECT_EQ(Decoded(packed.value()), plain);
    }
}

TEST(RefPack, SixteenMiBAndMoreGetTheLargeHeader) {
    // 16 MiB is 0x1000000, the first size that does not fit in three bytes. One byte less,
    // 0xFFFFFF, still gets the small header below.
    std::vector<uint8_t> plain(16u << 20, 0x5A);
    auto packed = refpack::Compress(plain);
    ASSERT_TRUE(packed.ok());
    EXPECT_EQ((*packed)[0], 0x90);
    EXPECT_EQ((*packed)[1], 0xFB);
    EXPECT_EQ((*packed)[2], 0x01);  // 0x01000000 big-endian
    EXPECT_EQ(Decoded(packed.value()), plain);

    plain.pop_back();
    auto small = refpack::Compress(plain);
    ASSERT_TRUE(small.ok());
    EXPECT_EQ((*small)[0], 0x10);
    EXPECT_EQ(refpack::DeclaredSize(small.value()).value(), plain.size());
}

}  // namespace
