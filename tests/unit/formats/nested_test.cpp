// Following nested containers to the first picture, as the game stores its
// stock backgrounds: a BIG of per-slot BIGs, each holding an FSH.
// Byte fixtures are laid out one header field or record per line, as the format
// description lists them; automatic formatting would scatter them.
// clang-format off
#include "formats/nested.h"

#include <gtest/gtest.h>

#include "fixture_bytes.h"
#include "formats/big.h"
#include "formats/refpack.h"

namespace {

using nested::Error;

// A one-pixel FSH: the shade goes into blue, green and red alike with alpha 255, so a test can
// tell which picture was found from a single byte. The entry is named "1   ", four characters
// including the spaces, and that name ends each expected path.
std::vector<uint8_t> Fsh(uint8_t shade) {
    fsh::File file = fsh::NewFile();
    const std::vector<uint8_t> px = {shade, shade, shade, 255};
    fsh::ReplacePicture(file, fsh::MakeName("1   ").value(), {1, 1, px});
    return fsh::Write(file).value();
}

// Order::Keep writes the members in the order the test lists them. The tests that ask which
// picture comes first depend on it. The list is taken by value so the data can be moved out of it.
std::vector<uint8_t> Big(std::vector<std::pair<std::string, std::vector<uint8_t>>> members) {
    big::Archive archive = big::NewArchive();
    archive.order = big::Order::Keep;
    for (auto& [name, data] : members) archive.members.push_back({name, std::move(data)});
    return big::Write(archive).value();
}

TEST(Nested, FindsThePictureOfTheGamesBackgroundArchive) {
    // The picture sits behind a text member, so the search has to step over a member that is no
    // container before it reaches shade 7.
    const auto slot = Big({{"bg_1.apt", Text("not a picture")}, {"bg_1.fsh", Fsh(7)}});
    // The slot with shade 7 is compressed and the one with shade 9 is not. Finding 7 shows that a
    // RefPack member is unpacked in its turn rather than passed over for the plain one after it.
    const auto outer = Big({{"data/gui/assets/back/readme.txt", Text("text")},
                            {"data/gui/assets/back/bg_1.big", refpack::Compress(slot).value()},
                            {"data/gui/assets/back/bg_2.big", Big({{"bg_2.fsh", Fsh(9)}})}});
    auto found = nested::FindFirstPicture(outer);
    ASSERT_TRUE(found.ok()) << nested::ErrorName(found.error());
    EXPECT_EQ(found->picture.bgra, (std::vector<uint8_t>{7, 7, 7, 255}));
    // One name per level, outermost first. Unpacking RefPack adds no step of its own to the path.
    EXPECT_EQ(found->path, (std::vector<std::string>{"data/gui/assets/back/bg_1.big", "bg_1.fsh",
                                                     "1   "}));
}

TEST(Nested, PlainFshAndQfs) {
    auto plain = nested::FindFirstPicture(Fsh(3));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->path, std::vector<std::string>{"1   "});
    auto packed = nested::FindFirstPicture(refpack::Compress(Fsh(4)).value());
    ASSERT_TRUE(packed.ok());
    EXPECT_EQ(packed->picture.bgra[0], 4);
}

TEST(Nested, DamagedMembersArePassedOverButReportedWhenNothingIsFound) {
    auto brokenFsh = Fsh(1);
    // Twenty bytes keep the 16-byte header and the four-character name of the first entry, but cut
    // off the offset that should follow it.
    brokenFsh.resize(20);
    const auto brokenBig = Text("BIGF\x01");
    // The damage lies one level down, inside a.big. The search has to come back out of that
    // archive and go on with b.fsh.
    auto found = nested::FindFirstPicture(
        Big({{"a.big", Big({{"x.fsh", brokenFsh}})}, {"b.fsh", Fsh(5)}}));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->path.front(), "b.fsh");

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        Error want;
    };
    // With no picture to return, the result names what went wrong. The damaged RefPack member
    // declares 9 bytes but its first command is the end command. An empty member, as in "b", does
    // not count as damage, so that archive gives NoPicture.
    const Case cases[] = {
        {"only a damaged FSH", Big({{"x.fsh", brokenFsh}}), Error::DamagedFsh},
        {"only a damaged BIG", Big({{"x.big", brokenBig}}), Error::DamagedBig},
        {"damaged RefPack member", Big({{"x", {0x10, 0xFB, 0, 0, 9, 0xFC}}}),
         Error::DamagedRefPack},
        {"other EA codec member", Big({{"x", {0x46, 0xFB, 0, 0, 9}}}),
         Error::UnsupportedCompression},
        {"plain files only", Big({{"a.txt", Text("a")}, {"b", {}}}), Error::NoPicture},
        {"empty archive", Big({}), Error::NoPicture},
        {"FSH with a palette only", Big({{"p.fsh", [] {
                                              fsh::File f = fsh::NewFile();
                                              // The file is well formed, but its one entry holds a
                                              // palette record and no bitmap, which must give
                                              // NoPicture rather than BadPicture.
                                              f.entries.push_back(
                                                  {fsh::MakeName("!pal").value(),
                                                   {{Bytes().u8(0x2A).le24(0).zeros(12)}}});
                                              return fsh::Write(f).value();
                                          }()}}),
         Error::NoPicture},
        {"bitmap that cannot be decoded",
         Big({{"x.fsh",
               Bytes().str("SHPI").le32(48).le32(1).str("GIMX").str("1   ").le32(32)
                   .str("Buy ERTS").u8(0x66).le24(0).le16(1).le16(1).zeros(8)}}),
         Error::BadPicture},
        {"outer damaged BIG", brokenBig, Error::DamagedBig},
        {"not a container", Text("PNG?"), Error::NotAContainer},
        {"nothing", {}, Error::NotAContainer},
    };
    // The trace puts the case name into a failure message, since the assertions are shared by all
    // the cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = nested::FindFirstPicture(c.data);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.want) << nested::ErrorName(result.error());
    }
}

TEST(Nested, DepthIsLimited) {
    auto data = Fsh(1);
    // Nine archives end up around the FSH. That is too deep for the default limits, while maxDepth
    // = 9 is just enough: the FSH inside the ninth archive needs no further level.
    for (int i = 0; i < 9; ++i) data = Big({{"in.big", data}});
    EXPECT_EQ(nested::FindFirstPicture(data).error(), Error::TooDeep);
    nested::Limits deeper;
    deeper.maxDepth = 9;
    EXPECT_TRUE(nested::FindFirstPicture(data, deeper).ok());
}

}  // namespace

namespace {

TEST(Nested, OverlappingMembersCannotMultiplyTheWork) {
    // One 64 KB FSH whose only bitmap cannot be decoded, named by 200 entries
    // of one archive: every member is read, so the reading is budgeted.
    fsh::File file = fsh::NewFile();
    file.entries.push_back({fsh::MakeName("1   ").value(), {{std::vector<uint8_t>(65536, 0x66)}}});
    const auto picture = fsh::Write(file).value();
    big::Archive archive = big::NewArchive();
    for (int i = 0; i < 200; ++i) archive.members.push_back({"same.fsh", {}});
    auto bytes = big::Write(archive).value();
    // Point every record at one copy of the picture appended to the file.
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    // The records start after a 16-byte header. Each one is a 4-byte offset and a 4-byte size,
    // both big-endian, then "same.fsh" with its terminating zero: 8 + 9 = 17 bytes.
    size_t pos = 16;
    for (size_t i = 0; i < 200; ++i, pos += 8 + 9) {
        for (int k = 0; k < 4; ++k) bytes[pos + k] = static_cast<uint8_t>(at >> (24 - 8 * k));
        const uint32_t size = static_cast<uint32_t>(picture.size());
        for (int k = 0; k < 4; ++k) bytes[pos + 4 + k] = static_cast<uint8_t>(size >> (24 - 8 * k));
    }
    nested::Limits limits;
    // 200 readings of about 64 KB come to some 13 MB, which the default budget allows, so the
    // error is that of the picture itself.
    EXPECT_EQ(nested::FindFirstPicture(bytes, limits).error(), Error::BadPicture);
    // This budget covers at most 100 of the 200 readings. Running out of it must end the search
    // with TooLarge, not with the BadPicture of the members already tried.
    limits.maxTotalBytes = 100 * picture.size();
    EXPECT_EQ(nested::FindFirstPicture(bytes, limits).error(), Error::TooLarge);
}

}  // namespace
