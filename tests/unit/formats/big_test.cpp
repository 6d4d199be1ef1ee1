// BIG archives: the documented two-file example both ways, a table of damaged
// directories, the warnings, and the editing the tools do on a template.
// Byte fixtures are laid out one header field or record per line, as the format
// description lists them; automatic formatting would scatter them.
// clang-format off
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixture_bytes.h"
#include "formats/big.h"
#include "formats/refpack.h"

namespace {

using big::Error;

// The worked example: a.txt = "ABC", b.bin = 01 02 03 04, tag L231, aligned to 16.
std::vector<uint8_t> TwoFileExample() {
    // The total size is little-endian and the other numbers big-endian. The directory ends at 16 +
    // 14 + 14 = 0x2C, the tag at 0x34, and zeros fill up to the first data at 0x40. The second
    // record starts at 0x1E, so its offset ends at byte 0x21 and its name starts at 0x26,
    // positions the damaged copies further down rely on.
    return Bytes()
        .str("BIGF").le32(0x54).be32(2).be32(0x2C)
        .be32(0x40).be32(3).cstr("a.txt")
        .be32(0x50).be32(4).cstr("b.bin")
        .str("L231").zeros(4)
        .padTo(0x40).str("ABC")
        .padTo(0x50).u8(1).u8(2).u8(3).u8(4);
}

// The span points into file, which has to outlive it. A missing name fails the test but returns an
// empty span, so the caller goes on without dereferencing an empty index.
std::span<const uint8_t> DataOf(const std::vector<uint8_t>& file, const big::Directory& dir,
                                std::string_view name) {
    auto index = big::FindEntry(dir, name);
    EXPECT_TRUE(index.has_value()) << name;
    return index ? big::EntryData(file, dir.entries[*index]) : std::span<const uint8_t>{};
}

// std::span has no operator==, so the bytes are copied into a vector to compare.
std::vector<uint8_t> Vec(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

TEST(BigRead, ReadsTheDocumentedExample) {
    const auto file = TwoFileExample();
    ASSERT_EQ(file.size(), 0x54u);
    auto dir = big::ReadDirectory(file);
    ASSERT_TRUE(dir.ok()) << big::ErrorName(dir.error());
    EXPECT_EQ(dir->magic, big::kMagicBIGF);
    ASSERT_EQ(dir->entries.size(), 2u);
    EXPECT_EQ(dir->entries[0].name, "a.txt");
    EXPECT_EQ(dir->entries[0].offset, 0x40u);
    EXPECT_EQ(dir->entries[0].size, 3u);
    EXPECT_EQ(dir->entries[1].name, "b.bin");
    EXPECT_EQ(dir->entries[1].offset, 0x50u);
    EXPECT_EQ(dir->headerSize, 0x2Cu);
    EXPECT_EQ(dir->directoryEnd, 0x2Cu);
    EXPECT_EQ(dir->tag, (std::vector<uint8_t>{'L', '2', '3', '1', 0, 0, 0, 0}));
    // Alignment is not a header field; it is worked out from the offsets. 0x40 and 0x50 are both
    // divisible by 16, and 0x50 by no larger power of two.
    EXPECT_EQ(dir->alignment, 16u);
    EXPECT_EQ(dir->warnings, 0u);
    EXPECT_EQ(Vec(DataOf(file, *dir, "A.TXT")), Text("ABC"));
    EXPECT_EQ(Vec(DataOf(file, *dir, "b.bin")), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Relies on the defaults of NewArchive: BIGF, the L231 tag, alignment 16 and sorting by name.
// Changing one of them changes these bytes.
TEST(BigWrite, BuildsTheDocumentedExampleFromNothing) {
    big::Archive archive = big::NewArchive();
    ASSERT_EQ(big::Put(archive, "b.bin", {1, 2, 3, 4}), Error::Ok);
    ASSERT_EQ(big::Put(archive, "a.txt", Text("ABC")), Error::Ok);  // sorted on write
    auto out = big::Write(archive);
    ASSERT_TRUE(out.ok()) << big::ErrorName(out.error());
    EXPECT_EQ(out.value(), TwoFileExample());
}

TEST(BigWrite, LoadThenWriteOfACanonicalArchiveIsByteExact) {
    const auto file = TwoFileExample();
    auto archive = big::Load(file);
    ASSERT_TRUE(archive.ok());
    // A loaded archive keeps its stored order, where a new one is sorted; without that, writing
    // back an unsorted file would move its entries.
    EXPECT_EQ(archive->order, big::Order::Keep);
    auto out = big::Write(*archive);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value(), file);
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    Error want;
};

// The directory ends at 16 + 8 + 4 = 28, so 28 is the lowest offset at which data clears it. The
// cases below place their data around that point and around fileSize.
std::vector<uint8_t> OneEntry(uint32_t offset, uint32_t size, size_t fileSize) {
    return Bytes().str("BIGF").le32(static_cast<uint32_t>(fileSize)).be32(1).be32(27)
        .be32(offset).be32(size).cstr("x.y").padTo(fileSize);
}

// Each case should trip just the check it names. Three records need at least 27 bytes (8 and a
// terminator each) where 18 remain, while two records fit that minimum and fail later, when the
// second is really read. 0xFFFFFFF0 + 0x20 wraps to 0x10, which a 32-bit range check would accept
// in a file of 64 bytes. Offset 33 in 32 bytes is refused even though its size is 0.
const BadCase kBadArchives[] = {
    {"empty", {}, Error::Truncated},
    {"fifteen bytes", Bytes().str("BIGF").zeros(11), Error::Truncated},
    {"legacy C0 FB archive", Bytes().u8(0xC0).u8(0xFB).zeros(30), Error::LegacyFormat},
    {"unknown magic", Bytes().str("BIGX").le32(16).be32(0).be32(16), Error::BadMagic},
    {"RefPack instead of an archive", Bytes().u8(0x10).u8(0xFB).zeros(20), Error::BadMagic},
    {"count larger than the file can hold",
     Bytes().str("BIGF").le32(34).be32(3).be32(16).zeros(18), Error::DirectoryTruncated},
    {"count that overflows 32-bit arithmetic",
     Bytes().str("BIGF").le32(64).be32(0xFFFFFFFF).be32(16).zeros(48), Error::DirectoryTruncated},
    {"second record cut off",
     Bytes().str("BIGF").le32(34).be32(2).be32(34).be32(0).be32(0).cstr("abcdefghi"),
     Error::DirectoryTruncated},
    {"name without terminator",
     Bytes().str("BIGF").le32(30).be32(1).be32(30).be32(30).be32(0).str("abcdef"),
     Error::NameUnterminated},
    {"name of 260 bytes",
     Bytes().str("BIGF").le32(0).be32(1).be32(0).be32(0).be32(0).cstr(std::string(260, 'n')),
     Error::NameTooLong},
    {"data past the end", OneEntry(28, 5, 32), Error::EntryOutOfRange},
    {"offset past the end", OneEntry(33, 0, 32), Error::EntryOutOfRange},
    {"offset + size wraps 32 bits", OneEntry(0xFFFFFFF0, 0x20, 64), Error::EntryOutOfRange},
    {"size larger than the file", OneEntry(28, 0xFFFFFFFF, 64), Error::EntryOutOfRange},
    {"data inside the header", OneEntry(4, 4, 40), Error::EntryInsideDirectory},
    {"data inside the directory", OneEntry(26, 1, 40), Error::EntryInsideDirectory},
};

TEST(BigRead, RefusesDamagedArchives) {
    for (const auto& c : kBadArchives) {
        SCOPED_TRACE(c.name);
        auto dir = big::ReadDirectory(c.bytes);
        ASSERT_FALSE(dir.ok());
        EXPECT_EQ(dir.error(), c.want) << big::ErrorName(dir.error());
        // Load has to pass on the directory's error unchanged.
        EXPECT_EQ(big::Load(c.bytes).error(), c.want);
    }
}

TEST(BigRead, LegacyArchiveIsNamedInItsMessage) {
    EXPECT_STREQ(big::ErrorName(Error::LegacyFormat), "legacy 24-bit BIG (C0FB) not supported");
}

TEST(BigRead, EdgeShapesThatAreAccepted) {
    // A 259-byte name, a zero-size entry at the very end, BIG4, no entries.
    const std::string longName(259, 'n');
    // 16 + 8 + 259 + 1 = 284 serves as file size, header size and data offset alike. An offset
    // equal to the file size is accepted for an empty entry; one byte further is out of range.
    const uint32_t end = static_cast<uint32_t>(16 + 8 + longName.size() + 1);
    auto longOne = Bytes().str("BIG4").le32(end).be32(1).be32(end).be32(end).be32(0)
                       .cstr(longName).done();
    auto dir = big::ReadDirectory(longOne);
    ASSERT_TRUE(dir.ok()) << big::ErrorName(dir.error());
    EXPECT_EQ(dir->magic, big::kMagicBIG4);
    EXPECT_EQ(dir->entries[0].name, longName);
    EXPECT_TRUE(big::EntryData(longOne, dir->entries[0]).empty());
    EXPECT_TRUE(dir->tag.empty());

    auto none = big::ReadDirectory(Bytes().str("BIGF").le32(16).be32(0).be32(16).done());
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->entries.empty());
    // With no offsets to work it out from, the alignment falls back to 16.
    EXPECT_EQ(none->alignment, 16u);
}

TEST(BigRead, WarnsButReads) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t want;
    };
    // Each copy changes bytes in place and moves nothing, so one property differs at a time.
    auto file = TwoFileExample();
    auto sizeBE = file;
    sizeBE[4] = 0; sizeBE[7] = 0x54;  // big-endian length: NFS-era readers, no warning
    auto sizeWrong = file;
    sizeWrong[4] = 0x99;
    auto headerWrong = file;
    headerWrong[15] = 0x80;  // H beyond the first data
    auto duplicate = file;
    // Both names are five letters long, so the terminator stays where it was.
    for (int i = 0; i < 5; ++i) duplicate[0x26 + i] = "A.TXT"[i];  // second name
    auto overlap = file;
    // This is the low byte of the second offset: 0x50 becomes 0x40, and the four bytes of b.bin
    // then cover the three of a.txt.
    overlap[0x21] = 0x40;  // b.bin now starts at a.txt's data

    const Case cases[] = {
        {"length stored big-endian", sizeBE, 0},
        {"length matching neither order", sizeWrong, big::kSizeFieldMismatch},
        {"header size past the data", headerWrong, big::kHeaderSizeInconsistent},
        {"names equal but for case", duplicate, big::kDuplicateNames},
        {"overlapping data", overlap, big::kOverlappingData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = big::ReadDirectory(c.bytes);
        ASSERT_TRUE(dir.ok()) << big::ErrorName(dir.error());
        // Compared as a whole value, so an extra warning bit fails the case too.
        EXPECT_EQ(dir->warnings, c.want);
    }
}

TEST(BigRead, EntryLimitIsALimitError) {
    big::Limits limits;
    limits.maxEntries = 1;
    auto dir = big::ReadDirectory(TwoFileExample(), limits);
    ASSERT_FALSE(dir.ok());
    EXPECT_EQ(dir.error(), Error::TooManyEntries);
}

TEST(BigRead, LoadCapsTheBytesOverlappingEntriesWouldCopy) {
    // 1000 entries that all name the same 1000 bytes: a 24 KB file that would
    // load as 1 MB.
    Bytes b;
    // A record takes 8 bytes plus "n" and its terminator, so the directory ends at 16 + 1000 * 10
    // = 10016 and the file at 11016.
    const uint32_t count = 1000, headerEnd = 16 + count * (8 + 2);
    const uint32_t total = headerEnd + 1000;
    b.str("BIGF").le32(total).be32(count).be32(headerEnd);
    for (uint32_t i = 0; i < count; ++i) b.be32(headerEnd).be32(1000).cstr("n");
    b.padTo(total);
    big::Limits limits;
    // The entries add up to 1000 * 1000 = 1000000 bytes, twice this limit. ReadDirectory gets the
    // same limits and still succeeds, as it hands out offsets and sizes and not the data.
    limits.maxLoadBytes = 500000;
    auto archive = big::Load(b.done(), limits);
    ASSERT_FALSE(archive.ok());
    EXPECT_EQ(archive.error(), Error::TooLarge);
    EXPECT_TRUE(big::ReadDirectory(b.done(), limits).ok());
}

// A template as the game's archives look: backslash names, an L255 tag with
// flags, data aligned to 2048, and one RefPack entry.
std::vector<uint8_t> GameTemplate() {
    auto packed = refpack::Compress(Text("packed text")).value();
    // Each term is 8 bytes of offset and size plus the name with its terminator, 86 in all. The
    // packed entry comes last so that its length, which depends on the compressor, affects the
    // total size but no offset.
    const uint32_t h = 16 + (8 + 15) + (8 + 15) + (8 + 16);
    return Bytes()
        .str("BIG4").le32(2048 * 3 + static_cast<uint32_t>(packed.size())).be32(3).be32(h)
        .be32(2048).be32(5).cstr("data\\gui\\j.apt")
        .be32(4096).be32(3).cstr("data\\gui\\k.cst")
        .be32(6144).be32(static_cast<uint32_t>(packed.size())).cstr("data\\gui\\pk.bin")
        .str("L255").u8(1).u8(2).u8(3).u8(4)
        .padTo(2048).str("JJJJJ").padTo(4096).str("KKK").padTo(6144).raw(packed);
}

TEST(BigEdit, TemplateKeepsMagicTagAlignmentAndOrder) {
    const auto file = GameTemplate();
    auto archive = big::Load(file);
    ASSERT_TRUE(archive.ok()) << big::ErrorName(archive.error());
    EXPECT_EQ(archive->alignment, 2048u);
    EXPECT_EQ(archive->tag, (std::vector<uint8_t>{'L', '2', '5', '5', 1, 2, 3, 4}));

    // Writing before any edit shows that the compressed entry, the tag and the padding survive a
    // round trip byte for byte.
    auto same = big::Write(*archive);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value(), file);

    // The pack / remove / import runs of a build, one after the other.
    ASSERT_EQ(big::Put(*archive, "data/gui/slot.apt", Text("apt")), Error::Ok);
    // Names are matched without regard to case, here and in the Put that follows.
    ASSERT_EQ(big::Remove(*archive, "DATA\\GUI\\J.APT"), Error::Ok);
    ASSERT_EQ(big::Put(*archive, "data\\gui\\K.CST", Text("new const")), Error::Ok);
    auto out = big::Write(*archive);
    ASSERT_TRUE(out.ok());

    auto dir = big::ReadDirectory(*out);
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir->magic, big::kMagicBIG4);
    EXPECT_EQ(dir->warnings, 0u);
    ASSERT_EQ(dir->entries.size(), 3u);
    // Order kept, the replaced name keeps its stored case, the new name takes
    // the template's backslashes and goes last.
    EXPECT_EQ(dir->entries[0].name, "data\\gui\\k.cst");
    EXPECT_EQ(dir->entries[1].name, "data\\gui\\pk.bin");
    EXPECT_EQ(dir->entries[2].name, "data\\gui\\slot.apt");
    for (const auto& e : dir->entries) EXPECT_EQ(e.offset % 2048, 0u) << e.name;
    EXPECT_EQ(dir->tag, archive->tag);
    EXPECT_EQ(Vec(DataOf(*out, *dir, "data\\gui\\k.cst")), Text("new const"));
    EXPECT_EQ(Vec(DataOf(*out, *dir, "data\\gui\\slot.apt")), Text("apt"));
    // Header size by the formula, total size little-endian and exact.
    uint32_t h = 16;
    // For the three names left this gives 16 + 23 + 24 + 26 = 89.
    for (const auto& e : dir->entries) h += 8 + static_cast<uint32_t>(e.name.size()) + 1;
    EXPECT_EQ(dir->headerSize, h);
    EXPECT_EQ((*out)[4] | ((*out)[5] << 8) | ((*out)[6] << 16) | ((*out)[7] << 24), out->size());
}

TEST(BigEdit, ReplacingACompressedEntryKeepsItCompressed) {
    auto archive = big::Load(GameTemplate());
    ASSERT_TRUE(archive.ok());
    ASSERT_EQ(big::Put(*archive, "data\\gui\\pk.bin", Text("fresh plain bytes")), Error::Ok);
    // Members stay in the template's order, so index 2 is pk.bin and index 0 is j.apt. Put looks
    // at what the old entry holds to decide whether the new bytes are compressed.
    const auto& stored = archive->members[2].data;
    ASSERT_TRUE(refpack::IsRefPack(stored));
    EXPECT_EQ(refpack::Decompress(stored).value(), Text("fresh plain bytes"));

    // Data that already is RefPack is stored as given, not packed twice.
    auto packed = refpack::Compress(Text("already")).value();
    ASSERT_EQ(big::Put(*archive, "data\\gui\\pk.bin", packed), Error::Ok);
    EXPECT_EQ(archive->members[2].data, packed);

    // A plain entry stays plain.
    ASSERT_EQ(big::Put(*archive, "data\\gui\\j.apt", Text("plain")), Error::Ok);
    EXPECT_EQ(archive->members[0].data, Text("plain"));
}

TEST(BigEdit, NewNamesMustBePlainRelativeAscii) {
    const std::pair<const char*, std::string> bad[] = {
        {"empty", ""},
        {"leading slash", "/abs.txt"},
        {"leading backslash", "\\abs.txt"},
        {"drive letter", "c:\\x.txt"},
        {"parent step", "data/../x.txt"},
        {"only a parent step", ".."},
        {"non-ASCII byte", "caf\xE9.txt"},
        {"control byte", "a\tb"},
        {"260 bytes", std::string(260, 'a')},
    };
    for (const auto& [what, name] : bad) {
        SCOPED_TRACE(what);
        // A fresh archive for each name, so the check on members shows that a refused Put adds
        // nothing.
        big::Archive archive = big::NewArchive();
        EXPECT_EQ(big::Put(archive, name, {}), Error::BadName);
        EXPECT_TRUE(archive.members.empty());
    }
    big::Archive archive = big::NewArchive();
    EXPECT_EQ(big::Put(archive, "data/a..b/x.y", {}), Error::Ok);  // ".." only as a whole step
    // The longest name Put accepts is also the longest ReadDirectory accepts: 259 bytes.
    EXPECT_EQ(big::Put(archive, std::string(259, 'a'), {}), Error::Ok);
}

TEST(BigEdit, RemoveOfAMissingNameIsNotFound) {
    big::Archive archive = big::NewArchive();
    EXPECT_EQ(big::Remove(archive, "j.apt"), Error::NotFound);
}

TEST(BigWrite, EmptyAndZeroSizeEntriesReadBack) {
    big::Archive archive = big::NewArchive();
    auto empty = big::Write(archive);
    ASSERT_TRUE(empty.ok());
    // 16 bytes of header and the 8-byte default tag, with no padding after them when there is no
    // data.
    EXPECT_EQ(empty->size(), 24u);  // header and tag only
    ASSERT_TRUE(big::ReadDirectory(*empty).ok());

    // Sorting puts z last, after the one byte of a at 48. The next multiple of 16 is 64, beyond
    // the end at 49, so Write has to give z an offset the file really reaches, or ReadDirectory
    // would refuse it as out of range.
    ASSERT_EQ(big::Put(archive, "z", {}), Error::Ok);
    ASSERT_EQ(big::Put(archive, "a", {7}), Error::Ok);
    auto out = big::Write(archive);
    ASSERT_TRUE(out.ok());
    auto dir = big::ReadDirectory(*out);
    ASSERT_TRUE(dir.ok()) << big::ErrorName(dir.error());
    EXPECT_EQ(dir->entries[1].name, "z");
    EXPECT_EQ(dir->entries[1].size, 0u);
}

TEST(BigWrite, RefusesWhatTheGameCannotLoad) {
    big::Archive archive = big::NewArchive();
    // 24 is not a power of two; 8192 is one but is too large.
    archive.alignment = 24;
    EXPECT_EQ(big::Write(archive).error(), Error::BadAlignment);
    archive.alignment = 8192;
    EXPECT_EQ(big::Write(archive).error(), Error::BadAlignment);

    // Header + directory over 2 MiB: 8100 records of 268 bytes.
    big::Archive wide = big::NewArchive();
    // 8100 * 268 + 16 is 2170816, above the 2097152 of 2 MiB, while the 7000 kept afterwards come
    // to 1876016. The names go straight into members, and the number in front keeps them distinct
    // after padding with x.
    for (int i = 0; i < 8100; ++i) {
        std::string name = std::to_string(i);
        name.resize(259, 'x');
        wide.members.push_back({name, {}});
    }
    EXPECT_EQ(big::Write(wide).error(), Error::DirectoryTooLarge);
    wide.members.resize(7000);
    EXPECT_TRUE(big::Write(wide).ok());
}

TEST(BigWrite, AlignmentOneAndTemplateOrderAreHonoured) {
    big::Archive archive = big::NewArchive();
    // With alignment 1 and no tag the data follows the directory at once: 16 + 10 + 10 = 36 for b,
    // then 38 for a, 39 bytes in total. Order::Keep leaves b first.
    archive.alignment = 1;
    archive.order = big::Order::Keep;
    archive.tag.clear();
    ASSERT_EQ(big::Put(archive, "b", Text("BB")), Error::Ok);
    ASSERT_EQ(big::Put(archive, "a", Text("A")), Error::Ok);
    auto out = big::Write(archive);
    ASSERT_TRUE(out.ok());
    const std::vector<uint8_t> want = Bytes()
        .str("BIGF").le32(39).be32(2).be32(36)
        .be32(36).be32(2).cstr("b")
        .be32(38).be32(1).cstr("a")
        .str("BBA");
    EXPECT_EQ(out.value(), want);
    auto dir = big::ReadDirectory(*out);
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir->alignment, 2u);  // 36 and 38: the largest power of two dividing both
}

// The tools load archives borrowing every member's bytes from the file read,
// write them in pieces, and leave alone one that would come out as it is.
TEST(BigWrite, BorrowedPiecesAreWhatWriteGivesAndMatchTellsAnUnchangedFile) {
    std::vector<uint8_t> wrongSize = TwoFileExample();
    // Turns the stored size 0x54 into 0x55. The archive still loads, but writing it gives the true
    // size, so the file would not come out as it is.
    wrongSize[4] ^= 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        // Returns void because ASSERT_EQ leaves a function with a plain return.
        std::function<void(big::Archive&)> edit;
        bool unchanged;
    };
    const Case cases[] = {
        {"canonical", TwoFileExample(), [](big::Archive&) {}, true},
        {"game template", GameTemplate(), [](big::Archive&) {}, true},
        {"wrong size field", wrongSize, [](big::Archive&) {}, false},
        {"same length, new bytes", TwoFileExample(),
         [](big::Archive& a) { ASSERT_EQ(big::Put(a, "A.TXT", Text("XYZ")), Error::Ok); }, false},
        {"compressed entry replaced", GameTemplate(),
         [](big::Archive& a) {
             ASSERT_EQ(big::Put(a, "data\\gui\\pk.bin", Text("new")), Error::Ok);
         },
         false},
        {"entry removed", GameTemplate(),
         [](big::Archive& a) { ASSERT_EQ(big::Remove(a, "data\\gui\\j.apt"), Error::Ok); }, false},
        {"entry added", TwoFileExample(),
         [](big::Archive& a) { ASSERT_EQ(big::Put(a, "c.bin", {9}), Error::Ok); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto copied = big::Load(c.file);
        // Members may point into c.file, so it has to stay alive and unchanged while borrowed and
        // layout are in use.
        auto borrowed = big::LoadBorrowing(c.file);
        ASSERT_TRUE(copied.ok() && borrowed.ok());
        // The same edit runs on both archives, so a difference further down can come only from
        // borrowing.
        c.edit(*copied);
        c.edit(*borrowed);
        const auto want = big::Write(*copied);
        const auto layout = big::LayOut(*borrowed);
        ASSERT_TRUE(want.ok() && layout.ok());
        EXPECT_EQ(layout->Join(), *want);
        EXPECT_EQ(layout->size, want->size());
        // Equal length is not enough: putting XYZ in place of ABC keeps the size and must still
        // count as changed.
        EXPECT_EQ(layout->Matches(c.file), c.unchanged);
        EXPECT_TRUE(layout->Matches(*want));
    }
}

}  // namespace
