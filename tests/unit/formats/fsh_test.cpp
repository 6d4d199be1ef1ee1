// FSH containers: the documented example both ways, damaged headers and
// chains, block chains with attachments, and picture replacement on a template.
// Byte fixtures are laid out one header field or record per line, as the format
// description lists them; automatic formatting would scatter them.
// clang-format off
#include <gtest/gtest.h>

#include "fixture_bytes.h"
#include "formats/fsh.h"
#include "formats/refpack.h"

namespace {

using fsh::Error;

// In B, G, R, A order, which is also how code 0x7D stores pixels. The same bytes therefore serve
// as file content and as the expected decoded picture.
const std::vector<uint8_t> kExamplePixels = {
    0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF,  // red, green
    0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x80,  // blue, white at 50%
};

// The worked example: one 2x2 0x7D entry "0000", optionally with a label.
std::vector<uint8_t> Example(bool withLabel) {
    // The 16-byte header and one 8-byte directory record end at 0x18, and the eight letters of
    // "Buy ERTS" fill up to the entry at 0x20. The 16-byte bitmap header and 16 pixel bytes then
    // end at 0x40, where the label block begins if there is one.
    Bytes b;
    b.str("SHPI").le32(withLabel ? 0x50 : 0x40).le32(1).str("GIMX");
    b.str("0000").le32(0x20).str("Buy ERTS");
    // The 24-bit link counts from the start of its own block: 0x20 from the bitmap at 0x20 reaches
    // the label at 0x40. A link of 0 ends the chain.
    b.u8(0x7D).le24(withLabel ? 0x20 : 0).le16(2).le16(2).le16(0).le16(0).le16(0).le16(0);
    b.raw(kExamplePixels);
    // The label takes nine bytes, a four-byte prefix and "logo" with its zero, and is padded to
    // the length that the header already states.
    if (withLabel) b.u8(0x70).le24(0).cstr("logo").padTo(0x50);
    return b;
}

// For names of at most four characters; MakeName gives no value for longer ones.
fsh::Name N(std::string_view text) { return fsh::MakeName(text).value(); }

// Runs the plain and the labelled file through the same checks. The label must add a second block
// and leave the decoded picture as it was. Zero warnings also shows that the length field agrees
// with the bytes.
TEST(FshRead, ReadsTheDocumentedExample) {
    for (bool withLabel : {false, true}) {
        SCOPED_TRACE(withLabel);
        const auto bytes = Example(withLabel);
        auto file = fsh::Read(bytes);
        ASSERT_TRUE(file.ok()) << fsh::ErrorName(file.error());
        EXPECT_EQ(file->directoryId, fsh::kGimx);
        EXPECT_EQ(file->warnings, 0u);
        ASSERT_EQ(file->entries.size(), 1u);
        EXPECT_EQ(file->entries[0].name, N("0000"));
        ASSERT_EQ(file->entries[0].blocks.size(), withLabel ? 2u : 1u);
        auto picture = fsh::DecodeEntry(*file, 0);
        ASSERT_TRUE(picture.ok()) << fsh::ErrorName(picture.error());
        EXPECT_EQ(picture->width, 2u);
        EXPECT_EQ(picture->height, 2u);
        EXPECT_EQ(picture->bgra, kExamplePixels);
        if (withLabel) {
            // The last block runs to the end of the file, padding included. Keeping the padding in
            // the block is part of what lets a file be written back byte for byte.
            EXPECT_EQ(file->entries[0].blocks[1].bytes,
                      std::vector<uint8_t>(bytes.begin() + 0x40, bytes.end()));
        }
    }
}

// The file starts without a template, so the directory id, the pixel code, the filler text and the
// length all have to come from the library and match the hand-built bytes.
TEST(FshWrite, BuildsTheDocumentedExampleFromNothing) {
    fsh::File file = fsh::NewFile();
    ASSERT_EQ(fsh::ReplacePicture(file, N("0000"), {2, 2, kExamplePixels}), Error::Ok);
    auto out = fsh::Write(file);
    ASSERT_TRUE(out.ok()) << fsh::ErrorName(out.error());
    EXPECT_EQ(out.value(), Example(false));

    // The label goes in as nine unpadded bytes, and the bitmap before it still has a link of 0.
    // Write has to set that link to 0x20 and pad the file to 0x50 to equal the labelled example.
    file.entries[0].blocks.push_back({Bytes().u8(0x70).le24(0).cstr("logo")});
    out = fsh::Write(file);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value(), Example(true));
}

// Covers both a single block and a chain, comparing whole files, so a change to any link, length
// or padding byte shows up.
TEST(FshWrite, ReadThenWriteIsByteExact) {
    for (bool withLabel : {false, true}) {
        const auto bytes = Example(withLabel);
        auto out = fsh::Write(fsh::Read(bytes).value());
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out.value(), bytes);
    }
}

// One entry at 0x20 holding `block` (whatever it is), length field correct.
std::vector<uint8_t> OneEntry(const std::vector<uint8_t>& block) {
    // The header, one directory record and the filler take 16 + 8 + 8 = 0x20 bytes, so the block
    // lands exactly at the offset stated in the directory.
    Bytes b;
    b.str("SHPI").le32(static_cast<uint32_t>(0x20 + block.size())).le32(1).str("GIMX");
    b.str("0000").le32(0x20).str("Buy ERTS").raw(block);
    return b;
}

// The pixels are not checked against the width and height, so a test can build a block that is too
// short or has padding. The next link counts from the block's start, and 0 ends the chain. The top
// nibble of misc3 is the number of extra mip levels.
std::vector<uint8_t> BitmapBlock(uint8_t code, uint16_t w, uint16_t h,
                                 const std::vector<uint8_t>& pixels, uint32_t next = 0,
                                 uint16_t misc3 = 0) {
    return Bytes().u8(code).le24(next).le16(w).le16(h).le16(0).le16(0).le16(0).le16(misc3)
        .raw(pixels);
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    Error want;
};

// Each file is meant to fail for the one reason it names. Three directory records need 16 + 24 =
// 40 bytes where 32 exist. The count 0x20000001 times 8 would wrap to 8 in 32 bits and seem to
// fit. A one-entry directory ends at 24, so offset 20 lies inside it, and offset 48 equals the
// file size. A link of 2 would land inside the block's own four-byte prefix. The damaged QFS data
// declares 64 unpacked bytes but has only six bytes after that.
const BadCase kBadFiles[] = {
    {"empty", {}, Error::Truncated},
    {"three bytes", Text("SHP"), Error::Truncated},
    {"header cut", Bytes().str("SHPI").le32(12).le32(0), Error::Truncated},
    {"PlayStation 2 variant", Bytes().str("SHPS").zeros(12), Error::ConsoleVariant},
    {"Xbox variant", Bytes().str("ShpX").zeros(12), Error::ConsoleVariant},
    {"unknown magic", Bytes().str("SHPZ").zeros(12), Error::BadMagic},
    {"BIG archive", Bytes().str("BIGF").zeros(12), Error::BadMagic},
    {"directory past the end", Bytes().str("SHPI").le32(32).le32(3).str("GIMX").zeros(16),
     Error::DirectoryTruncated},
    {"count that overflows 32 bits",
     Bytes().str("SHPI").le32(32).le32(0x20000001).str("GIMX").zeros(16),
     Error::DirectoryTruncated},
    {"offset inside the directory",
     Bytes().str("SHPI").le32(48).le32(1).str("GIMX").str("0000").le32(20).zeros(24),
     Error::EntryOutOfRange},
    {"offset at the end of the file",
     Bytes().str("SHPI").le32(48).le32(1).str("GIMX").str("0000").le32(48).zeros(24),
     Error::EntryOutOfRange},
    {"entry shorter than a block prefix",
     Bytes().str("SHPI").le32(35).le32(1).str("GIMX").str("0000").le32(32).zeros(8).u8(0x7D)
         .u8(0).u8(0),
     Error::BlockTruncated},
    {"chain link of 2 bytes", OneEntry(BitmapBlock(0x7D, 1, 1, Bytes().zeros(20), 2)),
     Error::BadChain},
    {"other EA compression", Bytes().u8(0x30).u8(0xFB).zeros(20), Error::UnsupportedCompression},
    {"damaged QFS", Bytes().u8(0x10).u8(0xFB).be24(64).u8(0xE0).str("SHPI").u8(0x00).u8(0x10),
     Error::BadRefPack},
};

TEST(FshRead, RefusesDamagedFiles) {
    for (const auto& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        auto file = fsh::Read(c.bytes);
        // A file that is wrongly accepted ends the whole test here, because error() below is only
        // meaningful after a failure.
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.error(), c.want) << fsh::ErrorName(file.error());
    }
}

TEST(FshRead, LimitsAreLimitErrors) {
    // One entry against a limit of zero: the file itself is valid, so the error names the limit
    // and not damage.
    fsh::Limits few;
    few.maxEntries = 0;
    EXPECT_EQ(fsh::Read(Example(false), few).error(), Error::TooManyEntries);

    // 2000 entries sharing one 4 KB block: 40 KB that would load as 8 MB.
    Bytes b;
    // The directory ends at 16 + 2000 * 8 = 16016, and the shared block starts right there.
    const uint32_t count = 2000, data = 16 + count * 8;
    b.str("SHPI").le32(data + 4096).le32(count).str("GIMX");
    // Each record points at the same offset, so the file stays small while loading a copy for each
    // entry would take 2000 * 4096 = 8192000 bytes.
    for (uint32_t i = 0; i < count; ++i) b.str("same").le32(data);
    b.raw(BitmapBlock(0x7D, 32, 32, Bytes().zeros(4080)));
    fsh::Limits tight;
    // 1 MiB lies above the file's own size and far below the total of the loaded entries, so only
    // a check on that total can refuse it.
    tight.maxLoadBytes = 1 << 20;
    EXPECT_EQ(fsh::Read(b.done(), tight).error(), Error::TooLarge);
    // The same bytes load under the default limits, which shows that the refusal came from the
    // tightened one.
    EXPECT_TRUE(fsh::Read(b.done()).ok());

    fsh::Limits smallQfs;
    // The example unpacks to 64 bytes, over the limit of 32, so a packed file is held to a limit
    // on its unpacked size.
    smallQfs.maxUnpackedBytes = 32;
    EXPECT_EQ(fsh::Read(refpack::Compress(Example(false)).value(), smallQfs).error(),
              Error::TooLarge);
}

TEST(FshRead, LengthFieldIsOnlyAWarning) {
    auto bytes = Example(false);
    // The low byte of the length field: it now says 65 bytes for a file of 64. Reading goes on
    // with the real size and only sets the warning.
    bytes[4] = 0x41;
    auto file = fsh::Read(bytes);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->warnings, fsh::kLengthMismatch);
}

TEST(FshRead, EntriesEndAtTheNextHigherOffset) {
    // Two entries stored in the opposite order of the directory, 16 zero bytes
    // of gap after the directory, an even count (no "Buy ERTS").
    const auto first = BitmapBlock(0x7D, 1, 1, {1, 2, 3, 4}).size();  // 20 bytes
    // 16 header bytes and four pixel bytes. The offsets below leave 0x20 for each block, so twelve
    // padding bytes follow each one.
    ASSERT_EQ(first, 20u);
    Bytes b;
    b.str("SHPI").le32(0x60).le32(2).str("G264");
    // The first directory record points to the later data, so an entry's end has to be found by
    // comparing offsets and not by taking the next record.
    b.str("late").le32(0x40).str("soon").le32(0x20);
    b.padTo(0x20).raw(BitmapBlock(0x7D, 1, 1, {5, 6, 7, 8})).padTo(0x40);
    b.raw(BitmapBlock(0x7D, 1, 1, {1, 2, 3, 4})).padTo(0x60);
    auto file = fsh::Read(b.done());
    ASSERT_TRUE(file.ok()) << fsh::ErrorName(file.error());
    EXPECT_EQ(file->entries[0].name, N("late"));
    EXPECT_EQ(file->entries[0].blocks[0].bytes.size(), 0x20u);  // to the end of the file
    EXPECT_EQ(file->entries[1].blocks[0].bytes.size(), 0x20u);  // to the next entry
    // The padding that belongs to each block does not disturb the picture, since only the four
    // bytes a 1x1 level needs are used.
    EXPECT_EQ(fsh::DecodeEntry(*file, 0)->bgra, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(fsh::DecodeEntry(*file, 1)->bgra, (std::vector<uint8_t>{5, 6, 7, 8}));

    // Written back in directory order, with no gap and no "Buy ERTS".
    auto out = fsh::Write(*file);
    // The directory starts at 0x10 with a four-byte name before each offset, so the low offset
    // bytes of the two records are at 0x14 and 0x1C. The offsets have swapped places compared with
    // the input.
    ASSERT_TRUE(out.ok());
    EXPECT_EQ((*out)[0x14], 0x20);  // "late" now first at 0x20
    EXPECT_EQ((*out)[0x1C], 0x40);
    EXPECT_EQ(out->size(), 0x60u);
}

// bitmap 8-bit 2x2 | palette 0x2A, 2 colours | label "frame one"
std::vector<uint8_t> ChainedEntry() {
    // Both links are 0x20 because each counts from its own block: the bitmap at 0 leads to the
    // palette at 0x20, and that leads to the label at 0x40. Each padTo brings the next block to
    // the place its link names, so a change in one block's size must keep the two in step.
    return Bytes()
        .raw(BitmapBlock(0x7B, 2, 2, {0, 1, 1, 0}, 0x20)).padTo(0x20)
        .u8(0x2A).le24(0x20).le16(2).le16(1).le16(2).le16(0).le16(0).le16(0)
        .u8(10).u8(20).u8(30).u8(255).u8(40).u8(50).u8(60).u8(128).padTo(0x40)
        .u8(0x70).le24(0).cstr("frame one").padTo(0x50);
}

TEST(FshRead, FollowsTheChainOfBlocks) {
    auto file = fsh::Read(OneEntry(ChainedEntry()));
    ASSERT_TRUE(file.ok()) << fsh::ErrorName(file.error());
    const auto& blocks = file->entries[0].blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].Id(), 0x7B);
    EXPECT_EQ(blocks[1].Id(), 0x2A);
    EXPECT_EQ(blocks[2].Id(), 0x70);
    // The prefix and "frame one" with its zero take 14 bytes; the other two are padding, which
    // stays with the block.
    EXPECT_EQ(blocks[2].bytes.size(), 16u);
    auto picture = fsh::DecodeEntry(*file, 0);
    ASSERT_TRUE(picture.ok()) << fsh::ErrorName(picture.error());
    // Indices 0, 1, 1, 0 looked up in the entry's own palette. The second colour keeps its alpha
    // of 128, and no warning is set because a palette was found in the chain.
    EXPECT_EQ(picture->bgra, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 128,
                                                   40, 50, 60, 128, 10, 20, 30, 255}));
    EXPECT_EQ(picture->warnings, 0u);
    auto out = fsh::Write(*file);
    ASSERT_TRUE(out.ok());
    // Writing must rebuild the links and the padding of all three blocks exactly as they were
    // read.
    EXPECT_EQ(out.value(), OneEntry(ChainedEntry()));
}

TEST(FshRead, ToleratedChainEnds) {
    // A last bitmap whose link is "16 + pixel bytes" (older writers), and one
    // whose link points past the entry: both end the chain.
    for (uint32_t next : {20u, 0x1000u}) {
        SCOPED_TRACE(next);
        // The entry is 20 bytes long, so a link of 20 points exactly at its end, where no further
        // block prefix exists. The picture must still decode in both cases.
        auto file = fsh::Read(OneEntry(BitmapBlock(0x7D, 1, 1, {1, 2, 3, 4}, next)));
        ASSERT_TRUE(file.ok()) << fsh::ErrorName(file.error());
        EXPECT_EQ(file->entries[0].blocks.size(), 1u);
        EXPECT_TRUE(fsh::DecodeEntry(*file, 0).ok());
    }
}

TEST(FshRead, ChainStopsAt64Blocks) {
    Bytes entry;
    entry.raw(BitmapBlock(0x7D, 1, 1, {1, 2, 3, 4}, 0x20)).padTo(0x20);
    // 80 more blocks of 16 bytes, each linked to the next, make a chain of 81 together with the
    // bitmap.
    for (int i = 0; i < 80; ++i) entry.u8(0x69).le24(16).zeros(12);
    auto file = fsh::Read(OneEntry(entry));
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->entries[0].blocks.size(), 64u);
    EXPECT_EQ(file->warnings, fsh::kChainCut);
    // The bitmap is block 0 and blocks 1 to 62 take 62 of the small ones. The last block kept
    // holds the remaining 80 - 62 = 18, so no bytes are dropped.
    EXPECT_EQ(file->entries[0].blocks[63].bytes.size(), 18u * 16);  // the rest in one piece
}

// The entry bytes get wrapped by OneEntry and must pass Read, so that the expected error comes
// from decoding.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> entry;
    Error want;
};

// The high bit of a code marks a compressed block: 0xFD is 0x7D with it and 0xAA is 0x2A with it.
// The short cases miss by little: 2x2 at four bytes a pixel needs 16 and has 12, and DXT1 at 5x5
// needs four blocks, 32 bytes, and has 31. The palette that claims 256 colours would need 1024
// bytes behind its header and has 16.
const DecodeCase kUndecodable[] = {
    {"compressed block flag", BitmapBlock(0xFD, 1, 1, {1, 2, 3, 4}), Error::CompressedBlock},
    {"format of unknown storage", BitmapBlock(0x66, 1, 1, Bytes().zeros(16)),
     Error::UnsupportedFormat},
    {"ETC1 of the mobile ports", BitmapBlock(0x63, 4, 4, Bytes().zeros(16)),
     Error::UnsupportedFormat},
    {"zero width", BitmapBlock(0x7D, 0, 2, Bytes().zeros(16)), Error::ZeroSize},
    {"zero height", BitmapBlock(0x7D, 2, 0, Bytes().zeros(16)), Error::ZeroSize},
    {"level 0 past the block", BitmapBlock(0x7D, 2, 2, Bytes().zeros(12)),
     Error::PixelsTruncated},
    {"DXT1 level 0 past the block", BitmapBlock(0x60, 5, 5, Bytes().zeros(31)),
     Error::PixelsTruncated},
    {"bitmap header cut", Bytes().u8(0x7D).le24(0).le16(1).le16(1), Error::BlockTruncated},
    {"label first", Bytes().u8(0x70).le24(0).cstr("name").zeros(7), Error::NotABitmap},
    {"palette first", Bytes().u8(0x2A).le24(0).le16(1).le16(1).zeros(12), Error::NotABitmap},
    {"palette shorter than its colour count",
     Bytes().raw(BitmapBlock(0x7B, 1, 1, {0}, 0x20)).padTo(0x20)
         .u8(0x2A).le24(0).le16(256).le16(1).zeros(8).zeros(16),
     Error::PaletteTruncated},
    {"compressed palette",
     Bytes().raw(BitmapBlock(0x7B, 1, 1, {0}, 0x20)).padTo(0x20)
         .u8(0xAA).le24(0).le16(1).le16(1).zeros(12).zeros(4),
     Error::CompressedBlock},
};

TEST(FshDecode, RefusesWhatItCannotShow) {
    for (const auto& c : kUndecodable) {
        SCOPED_TRACE(c.name);
        auto file = fsh::Read(OneEntry(c.entry));
        // Reading succeeds for these files. An entry that cannot be shown does not make the
        // container unreadable, so the other entries of a real file stay usable.
        ASSERT_TRUE(file.ok()) << fsh::ErrorName(file.error());
        auto picture = fsh::DecodeEntry(*file, 0);
        ASSERT_FALSE(picture.ok());
        EXPECT_EQ(picture.error(), c.want) << fsh::ErrorName(picture.error());
    }
}

TEST(FshDecode, IndexAndPixelLimits) {
    auto file = fsh::Read(Example(false)).value();
    // The file has one entry, so index 1 is just past the end.
    EXPECT_EQ(fsh::DecodeEntry(file, 1).error(), Error::NotFound);
    fsh::Limits limits;
    // The picture has 2 * 2 = 4 pixels, one more than allowed.
    limits.maxPixels = 3;
    EXPECT_EQ(fsh::DecodeEntry(file, 0, limits).error(), Error::TooLarge);
}

TEST(FshDecode, PaletteFromThePalEntryOrBlack) {
    const auto bitmap = BitmapBlock(0x7B, 2, 1, {1, 7});
    // "!pal" holds a 24-bit palette (bytes R, G, B) of two colours.
    const auto palette = Bytes().u8(0x24).le24(0).le16(2).le16(1).le16(2).zeros(6)
                             .u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).done();
    Bytes b;
    // "!pal" comes first in the directory but its data lies second, at 0x40. The picture's own
    // chain has no palette, so the colours can only come from that other entry.
    b.str("SHPI").le32(0x60).le32(2).str("GIMX").str("!pal").le32(0x40).str("pic0").le32(0x20);
    b.padTo(0x20).raw(bitmap).padTo(0x40).raw(palette).padTo(0x60);
    auto file = fsh::Read(b.done());
    ASSERT_TRUE(file.ok()) << fsh::ErrorName(file.error());
    // Entry 0 starts with a palette block and is passed over.
    EXPECT_EQ(fsh::FirstBitmapEntry(*file), 1u);
    auto picture = fsh::DecodeEntry(*file, 1);
    ASSERT_TRUE(picture.ok()) << fsh::ErrorName(picture.error());
    // Index 1 = R4 G5 B6; index 7 lies beyond the palette: opaque black.
    EXPECT_EQ(picture->bgra, (std::vector<uint8_t>{6, 5, 4, 255, 0, 0, 0, 255}));
    // An index beyond the palette is no reason for a warning; only having no palette at all is, as
    // the second half shows.
    EXPECT_EQ(picture->warnings, 0u);

    // The same bitmap without a "!pal" entry still decodes, with both pixels opaque black and the
    // missing palette reported.
    auto alone = fsh::Read(OneEntry(bitmap));
    ASSERT_TRUE(alone.ok());
    auto black = fsh::DecodeEntry(*alone, 0);
    ASSERT_TRUE(black.ok());
    EXPECT_EQ(black->bgra, (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255}));
    EXPECT_EQ(black->warnings, fsh::kNoPalette);
}

TEST(FshDecode, OverstatedMipCountIsLoweredWithAWarning) {
    // Nibble says 3 extra levels, the block holds level 0 and level 1 only.
    auto file = fsh::Read(OneEntry(BitmapBlock(0x7D, 2, 2, Bytes().zeros(20), 0, 0x3000)));
    ASSERT_TRUE(file.ok());
    auto picture = fsh::DecodeEntry(*file, 0);
    ASSERT_TRUE(picture.ok());
    // A 2x2 level of 16 bytes and a 1x1 level of 4 use up the 20 bytes, so the second and third
    // extra levels have no data. Level 0 is complete, which is why the picture still decodes.
    EXPECT_EQ(picture->warnings, fsh::kMipCountLowered);
}

// The packing is remembered in the file object, so Write packs again without being told to.
TEST(FshRead, QfsIsUnpackedAndWrittenPackedAgain) {
    auto packed = refpack::Compress(Example(true)).value();
    auto file = fsh::Read(packed);
    ASSERT_TRUE(file.ok()) << fsh::ErrorName(file.error());
    EXPECT_EQ(file->packing, fsh::Packing::RefPack);
    EXPECT_EQ(fsh::DecodeEntry(*file, 0)->bgra, kExamplePixels);
    auto out = fsh::Write(*file);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(refpack::IsRefPack(*out));
    // Compares the unpacked bytes and not the packed ones, so the test does not depend on how the
    // compressor chooses its matches.
    EXPECT_EQ(refpack::Decompress(*out).value(), Example(true));
}

// Two records end the directory at 16 + 16 = 0x20, already on a 16-byte boundary. Three end it at
// 0x28, and the eight letters of the filler bring the first entry to 0x30.
TEST(FshWrite, BuyErtsOnlyAfterAnOddDirectory) {
    fsh::File file = fsh::NewFile();
    const std::vector<uint8_t> pixel = {1, 2, 3, 4};
    ASSERT_EQ(fsh::ReplacePicture(file, N("a"), {1, 1, pixel}), Error::Ok);
    ASSERT_EQ(fsh::ReplacePicture(file, N("b"), {1, 1, pixel}), Error::Ok);
    auto even = fsh::Write(file).value();
    EXPECT_EQ(even[0x14], 0x20);  // first entry right after a 32-byte header + directory
    ASSERT_EQ(fsh::ReplacePicture(file, N("c"), {1, 1, pixel}), Error::Ok);
    auto odd = fsh::Write(file).value();
    EXPECT_EQ(std::string(odd.begin() + 0x28, odd.begin() + 0x30), "Buy ERTS");
    EXPECT_EQ(odd[0x14], 0x30);
    EXPECT_EQ(odd.size() % 16, 0u);
    auto back = fsh::Read(odd);
    ASSERT_TRUE(back.ok());
    // Reading the file back shows that the shifted offsets still lead each entry to its own pixel.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(fsh::DecodeEntry(*back, i)->bgra, pixel);
}

TEST(FshWrite, RefusesBlocksItCannotLink) {
    fsh::File file = fsh::NewFile();
    // An entry without blocks has nothing for its directory offset to point at.
    file.entries.push_back({N("none"), {}});
    EXPECT_EQ(fsh::Write(file).error(), Error::EmptyEntry);
    // Two bytes cannot hold the four-byte prefix with the code and the 24-bit link.
    file.entries[0].blocks.push_back({{0x70, 0}});
    EXPECT_EQ(fsh::Write(file).error(), Error::BlockTruncated);
    // The largest 24-bit link is 0xFFFFFF, one less than this size. The limit matters only when
    // another block follows, because only then is the link needed.
    file.entries[0].blocks[0].bytes.assign(1u << 24, 0);  // 16 MiB: its link would not fit
    file.entries[0].blocks.push_back({{0x70, 0, 0, 0}});
    EXPECT_EQ(fsh::Write(file).error(), Error::BlockTooLarge);
    file.entries[0].blocks.pop_back();  // as the last block its link is 0: fine
    EXPECT_TRUE(fsh::Write(file).ok());
}

TEST(FshNames, FourBytesPaddedWithZeros) {
    // Spaces are part of the name and stay, while a shorter name is filled up with zero bytes.
    // Five characters are refused and not cut, so two long names cannot end up as the same one.
    EXPECT_EQ(N("1   "), (fsh::Name{'1', ' ', ' ', ' '}));
    EXPECT_EQ(N("TB2"), (fsh::Name{'T', 'B', '2', 0}));
    EXPECT_FALSE(fsh::MakeName("12345").has_value());
}

// ---- Replacing a picture in a template --------------------------------------

std::vector<uint8_t> Gradient(uint32_t w, uint32_t h) {
    // The width is widened before multiplying so that the size is not computed in 32 bits. Adding
    // the pixel number i / 4 to the per-byte step makes neighbouring pixels and channels differ,
    // so swapped or shifted data is noticed. The same size gives the same bytes, so tests can call
    // this again for the expected value.
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + i / 4);
    return px;
}

// Frame "1   ": an 8-bit 4x4 bitmap with two mip levels, a position and pivot,
// its palette, a label and a hot-spot block; then "0000", a 1x1 0x7D bitmap.
std::vector<uint8_t> FrameTemplate() {
    // The top nibble of the last value is the count of two extra levels; its low twelve bits,
    // 0x045, belong to the position fields and must survive a replacement.
    const uint16_t misc[4] = {0x0010, 0x0020, 0x1123, 0x2045};
    Bytes frame;
    frame.u8(0x7B).le24(0x30).le16(4).le16(4);
    for (uint16_t m : misc) frame.le16(m);
    // Level 0 takes 16 index bytes, level 1 takes 4 and level 2 takes 1. With the header that
    // makes 37 bytes, padded to the link target 0x30.
    frame.zeros(16 + 4 + 1).padTo(0x30);
    // One colour, so 19 bytes, padded to 0x50 where the label begins. The label and the hot-spot
    // block are 16 bytes each, which makes the frame 0x70 long.
    frame.u8(0x24).le24(0x20).le16(1).le16(1).le16(1).zeros(6).u8(9).u8(9).u8(9).padTo(0x50);
    frame.u8(0x70).le24(0x10).cstr("frame").zeros(6);
    frame.u8(0x7C).le24(0).le32(1).u8(0xAB).u8(0xCD).zeros(6);
    Bytes b;
    // The frame at 0x20 ends at 0x20 + 0x70 = 0x90, the offset of the second entry. Changing the
    // size of any block above means changing these offsets too.
    b.str("SHPI").le32(0xB0).le32(2).str("G359").str("1   ").le32(0x20).str("0000").le32(0x90);
    b.raw(frame).padTo(0x90).raw(BitmapBlock(0x7D, 1, 1, {1, 2, 3, 4})).padTo(0xB0);
    return b;
}

TEST(FshReplace, KeepsEverythingOfTheTemplateButThePicture) {
    const auto bytes = FrameTemplate();
    auto file = fsh::Read(bytes);
    ASSERT_TRUE(file.ok()) << fsh::ErrorName(file.error());
    // Copies taken before the replacement, because ReplacePicture changes the file in place.
    const auto label = file->entries[0].blocks[2].bytes;
    const auto hotSpot = file->entries[0].blocks[3].bytes;
    const auto other = file->entries[1].blocks;

    const auto pixels = Gradient(8, 8);
    ASSERT_EQ(fsh::ReplacePicture(*file, N("1   "), {8, 8, pixels}), Error::Ok);
    auto out = fsh::Write(*file);
    ASSERT_TRUE(out.ok());
    auto back = fsh::Read(*out);
    ASSERT_TRUE(back.ok()) << fsh::ErrorName(back.error());
    EXPECT_EQ(back->directoryId, (fsh::Name{'G', '3', '5', '9'}));
    ASSERT_EQ(back->entries.size(), 2u);
    EXPECT_EQ(back->entries[0].name, N("1   "));
    EXPECT_EQ(back->entries[1].blocks, other);

    const auto& blocks = back->entries[0].blocks;
    ASSERT_EQ(blocks.size(), 3u);  // palette dropped
    EXPECT_EQ(blocks[1].bytes, label);
    // The hot-spot block is the last one now as before: only its link changed.
    EXPECT_EQ(blocks[2].bytes, hotSpot);

    auto header = fsh::ReadBitmapHeader(blocks[0]);
    ASSERT_TRUE(header.ok());
    // The eight-bit template bitmap becomes 32-bit, which is why its palette has no more use.
    EXPECT_EQ(header->code, fsh::kArgb8888);
    // All four values stay, the mip nibble included, since an 8x8 picture has room for the two
    // levels the template had.
    EXPECT_EQ(header->misc, (std::array<uint16_t, 4>{0x0010, 0x0020, 0x1123, 0x2045}));

    auto picture = fsh::DecodeEntry(*back, 0);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture->bgra, pixels);
    EXPECT_EQ(picture->warnings, 0u);
    // Levels 1 and 2 follow level 0 back to back: box-filtered 4x4 and 2x2.
    const auto level1 = fsh::HalveBgra(8, 8, pixels);
    const auto level2 = fsh::HalveBgra(4, 4, level1);
    // Skips the 16-byte bitmap header. Level 0 takes 8 * 8 * 4 = 256 bytes, level 1 the next 64
    // and level 2 the last 16, together 336 with no padding after them.
    const auto* data = blocks[0].bytes.data() + 16;
    EXPECT_EQ(std::vector<uint8_t>(data + 256, data + 256 + 64), level1);
    EXPECT_EQ(std::vector<uint8_t>(data + 320, data + 320 + 16), level2);
    EXPECT_EQ(blocks[0].bytes.size(), 16u + 336u);
}

TEST(FshReplace, MipCountFollowsThePictureSize) {
    struct Case {
        uint32_t w, h;
        unsigned wantLevels;
    };
    // The template has two extra levels.
    const Case cases[] = {
        {8, 8, 2}, {16, 4, 2}, {2, 2, 1}, {1, 1, 0}, {2, 1, 1}, {6, 4, 0}, {4, 3, 0},
    };
    // In these cases the power-of-two sizes get as many levels as it takes to reach 1x1, but no
    // more than the template's two: 16x4 stops at 2, and 2x2 gets 1. Sizes with another side
    // length, such as 6x4 and 4x3, get none. The file is read afresh each time because the
    // replacement changes it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto file = fsh::Read(FrameTemplate()).value();
        ASSERT_EQ(fsh::ReplacePicture(file, N("1   "), {c.w, c.h, Gradient(c.w, c.h)}),
                  Error::Ok);
        auto back = fsh::Read(fsh::Write(file).value()).value();
        auto header = fsh::ReadBitmapHeader(back.entries[0].blocks[0]).value();
        EXPECT_EQ(header.MipNibble(), c.wantLevels);
        EXPECT_EQ(header.misc[3] & 0x0FFF, 0x045);
        // The levels stated in the header must really be present in the block, so that reading it
        // would not lower the count.
        EXPECT_EQ(fsh::MipLevelsThatFit(header, back.entries[0].blocks[0].bytes.size() - 16)
                      .value(),
                  c.wantLevels);
        EXPECT_EQ(fsh::DecodeEntry(back, 0)->bgra, Gradient(c.w, c.h));
    }
}

TEST(FshReplace, AdoptingThePicturesBufferBuildsTheSameBlock) {
    struct Case {
        uint32_t w, h;
        size_t spare;
    };
    // With mip levels and without, padded and not, with room to spare and without.
    const Case cases[] = {
        {8, 8, fsh::kBitmapSpareBytes}, {8, 8, 0}, {6, 4, fsh::kBitmapSpareBytes},
        {6, 4, 0}, {3, 5, fsh::kBitmapSpareBytes}, {3, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " spare " << c.spare);
        auto byView = fsh::Read(FrameTemplate()).value();
        // The version that copies from a view is the reference for the one that takes over the
        // picture's buffer.
        ASSERT_EQ(fsh::ReplacePicture(byView, N("1   "), {c.w, c.h, Gradient(c.w, c.h)}),
                  Error::Ok);
        auto adopted = fsh::Read(FrameTemplate()).value();
        fsh::Picture picture{c.w, c.h, Gradient(c.w, c.h), 0};
        // Reserving changes the capacity but not the content, and moving the vector carries the
        // capacity along. The header and levels may then fit without a new allocation or may need
        // one, and the written file must be the same either way.
        picture.bgra.reserve(picture.bgra.size() + c.spare);
        ASSERT_EQ(fsh::ReplacePictureAdopting(adopted, N("1   "), std::move(picture)), Error::Ok);
        EXPECT_EQ(fsh::Write(adopted).value(), fsh::Write(byView).value());
    }
    // A 2x2 picture needs 16 bytes and gets three; taking over a buffer does not skip the size
    // check.
    auto file = fsh::Read(FrameTemplate()).value();
    EXPECT_EQ(fsh::ReplacePictureAdopting(file, N("1   "), fsh::Picture{2, 2, {1, 2, 3}, 0}),
              Error::BadPicture);
}

TEST(FshReplace, AMissingNameIsAppended) {
    auto file = fsh::Read(FrameTemplate()).value();
    const auto pixels = Gradient(3, 5);
    ASSERT_EQ(fsh::ReplacePicture(file, N("9   "), {3, 5, pixels}), Error::Ok);
    auto back = fsh::Read(fsh::Write(file).value()).value();
    ASSERT_EQ(back.entries.size(), 3u);
    EXPECT_EQ(back.entries[2].name, N("9   "));
    auto header = fsh::ReadBitmapHeader(back.entries[2].blocks[0]).value();
    // There is no old bitmap to take values from, so position and mip count are all zero.
    EXPECT_EQ(header.misc, (std::array<uint16_t, 4>{}));
    EXPECT_EQ(fsh::DecodeEntry(back, 2)->bgra, pixels);
    EXPECT_EQ(back.entries[0].blocks.size(), 4u);  // the template's frame untouched
}

TEST(FshReplace, RefusesPicturesThatDoNotFit) {
    auto file = fsh::NewFile();
    const std::vector<uint8_t> four(4);
    EXPECT_EQ(fsh::ReplacePicture(file, N("1"), {0, 1, {}}), Error::BadPicture);
    // One byte short of the four a 1x1 picture needs.
    EXPECT_EQ(fsh::ReplacePicture(file, N("1"), {1, 1, std::span(four).first(3)}),
              Error::BadPicture);
    // The buffer has the right size for 65536x1, so the width alone is the reason: it is one more
    // than the 16-bit header field can hold.
    std::vector<uint8_t> wide(size_t{65536} * 4);
    EXPECT_EQ(fsh::ReplacePicture(file, N("1"), {65536, 1, wide}), Error::BadPicture);
    // A refused picture must not leave an entry behind, not even an empty one, which Write would
    // reject.
    EXPECT_TRUE(file.entries.empty());
}

}  // namespace
