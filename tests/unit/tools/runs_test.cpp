// The runs of glazier and stower on in-memory fixtures: every product read
// back with formats/, and every refused run shown to leave the files alone.
#include <gtest/gtest.h>

#include "formats/big.h"
#include "formats/fsh.h"
#include "tests/unit/tools/fixtures.h"
#include "tests/unit/tools/memory_file_system.h"
#include "tools/suite/runs.h"

namespace {

using namespace suite_test;
using suite::RunGlazier;
using suite::RunStower;

// The files and pictures the runs start from. Tests build their own, and the loops over cases
// build one per pass, so no run sees what another wrote. Add stores directly and leaves the write
// counter at 0, so the counter shows the runs' writes alone.
struct Fixture {
    MemoryFileSystem fs;
    Fixture() {
        // Same size as bg_main.png, 8 x 4, as Ani1.fsh matches the 4 x 2 frames. The container
        // bitmaps are filled with 0x11 throughout, so a picture that was not replaced cannot pass
        // for a Pattern.
        fs.Add("main.fsh", Container({"1   "}, 8, 4));
        fs.Add("Ani1.fsh", Container({"1   ", "4   ", "6   ", "9   "}));
        fs.AddPicture("bg_main.png", Pattern(8, 4, 1));
        // The seeds 10, 20, 30 and 40 make the four frames differ, so a frame put under the wrong
        // name is noticed.
        for (int i = 1; i <= 4; ++i)
            fs.AddPicture("an" + std::to_string(i) + ".png", Pattern(4, 2, uint8_t(10 * i)));
        fs.Add("big.big", Archive({{"j.apt", Text("J")}, {"j.o", Text("JO")}}));
        fs.Add("fe_x.apt", Text("apt"));
        fs.Add("fe_x.const", Text("const"));
        fs.Add("fe_x.o", Text("object"));
        fs.Add("junk.bin", Text("this is neither a BIG nor an FSH file"));
    }
};

// The arguments after the switch are template, output, picture and entry name. The template is
// read and must keep its bytes, since the output goes to a file of its own.
TEST(Glazier, CreateBuildsTheContainerFromTemplateAndPicture) {
    Fixture f;
    const Bytes before = f.fs.At("main.fsh");
    const auto out = RunGlazier({"-c", "main.fsh", "fe_x.fsh", "bg_main.png", "1   "}, f.fs);
    ASSERT_EQ(out.code, suite::kOk) << out.message;
    EXPECT_EQ(f.fs.At("main.fsh"), before);

    const auto file = fsh::Read(f.fs.At("fe_x.fsh"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->entries.size(), 1u);
    const auto picture = EntryPicture(f.fs.At("fe_x.fsh"), "1   ");
    EXPECT_EQ(picture.bgra, Pattern(8, 4, 1).bgra);
    // The template's label stays; the bitmap keeps its centre.
    ASSERT_EQ(file->entries[0].blocks.size(), 2u);
    EXPECT_EQ(file->entries[0].blocks[1], Label("label 1   "));
    // Bitmap8888 puts a 3 right after width and height, which is misc[0]. A header built anew
    // instead of carried over from the template would lose it.
    EXPECT_EQ(fsh::ReadBitmapHeader(file->entries[0].blocks[0])->misc[0], 3);
}

// The template holds just "1   ", so asking for "7   " must give two entries: the old one stays
// and the new one carries the picture.
TEST(Glazier, CreateUnderANameTheTemplateLacksAppendsIt) {
    Fixture f;
    ASSERT_EQ(RunGlazier({"-c", "main.fsh", "out.fsh", "bg_main.png", "7   "}, f.fs).code,
              suite::kOk);
    const auto file = fsh::Read(f.fs.At("out.fsh"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->entries.size(), 2u);
    EXPECT_EQ(EntryPicture(f.fs.At("out.fsh"), "7   ").bgra, Pattern(8, 4, 1).bgra);
}

TEST(Glazier, ReplaceFramesPairsEachPictureWithTheNameAfterIt) {
    Fixture f;
    const auto out = RunGlazier({"-r", "Ani1.fsh", "an1.png", "1   ", "an2.png", "4   ", "an3.png",
                                 "6   ", "an4.png", "9   "},
                                f.fs);
    ASSERT_EQ(out.code, suite::kOk) << out.message;
    const char* ids[] = {"1   ", "4   ", "6   ", "9   "};
    // Frame i was made with seed 10 * (i + 1): index 2 is an3.png with seed 30, expected under "6
    // ". The container was added as Ani1.fsh and is fetched as ani1.fsh, which the file system
    // treats as one file.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(EntryPicture(f.fs.At("ani1.fsh"), ids[i]).bgra,
                  Pattern(4, 2, uint8_t(10 * (i + 1))).bgra)
            << i;
    const auto file = fsh::Read(f.fs.At("Ani1.fsh"));
    // Still four entries: the frames replaced those of the same name and none was appended.
    EXPECT_EQ(file->entries.size(), 4u);
}

TEST(Glazier, OverlayReplaceThenPackUseOneContainerWhateverTheLetterCase) {
    Fixture f;
    ASSERT_EQ(RunGlazier({"-r", "Ani1.fsh", "an1.png", "1   "}, f.fs).code, suite::kOk);
    // No ani1.big exists in the fixture, so this pack has to start a new archive instead of
    // refusing.
    ASSERT_EQ(RunGlazier({"-p", "ani1.big", "ani1.fsh"}, f.fs).code, suite::kOk);
    const Bytes archive = f.fs.At("ani1.big");
    // The entry is named as the argument spells it, ani1.fsh, and not as the file was first added,
    // Ani1.fsh.
    EXPECT_EQ(Names(archive), std::vector<std::string>{"ani1.fsh"});
    EXPECT_EQ(Member(archive, "ani1.fsh"), f.fs.At("Ani1.fsh"));
    // A new archive is made the way we make them.
    EXPECT_TRUE(std::equal(archive.begin(), archive.begin() + 4, "BIGF"));
}

TEST(Glazier, PackAddsFilesUnderTheirNamesKeepingTheTemplate) {
    Fixture f;
    ASSERT_EQ(RunGlazier({"-p", "big.big", "fe_x.apt", "fe_x.const", "fe_x.o"}, f.fs).code,
              suite::kOk);
    const Bytes archive = f.fs.At("big.big");
    // The template's entries keep their place at the front and the added files follow in argument
    // order.
    EXPECT_EQ(Names(archive),
              (std::vector<std::string>{"j.apt", "j.o", "fe_x.apt", "fe_x.const", "fe_x.o"}));
    EXPECT_EQ(Member(archive, "fe_x.const"), Text("const"));
    EXPECT_EQ(Member(archive, "j.o"), Text("JO"));
}

TEST(Glazier, PackNamesAFileGivenWithAFolderByItsFileName) {
    Fixture f;
    // The file system knows this file by its whole path, so the run must read it by the full
    // argument and yet name the entry by the part after the last backslash.
    f.fs.Add("C:\\GAME~1\\x\\fe_y.apt", Text("y"));
    ASSERT_EQ(RunGlazier({"-p", "big.big", "C:\\GAME~1\\x\\fe_y.apt"}, f.fs).code, suite::kOk);
    EXPECT_EQ(Member(f.fs.At("big.big"), "fe_y.apt"), Text("y"));
}

TEST(Glazier, RemoveDropsTheEntry) {
    Fixture f;
    // The entry is stored as j.apt: names inside an archive are matched without regard to letter
    // case too.
    ASSERT_EQ(RunGlazier({"-d", "big.big", "J.APT"}, f.fs).code, suite::kOk);
    EXPECT_EQ(Names(f.fs.At("big.big")), std::vector<std::string>{"j.o"});
}

TEST(Stower, ImportPutsTheFileUnderTheGivenName) {
    Fixture f;
    f.fs.Add("fe_x.fsh", Container({"1   "}));
    // The second argument is the file to read, the third the entry name. They are equal here; the
    // second import below tells them apart by putting other.bin under fe_x.fsh.
    ASSERT_EQ(RunStower({"/i", "big.big", "fe_x.fsh", "fe_x.fsh"}, f.fs).code, suite::kOk);
    EXPECT_EQ(Member(f.fs.At("big.big"), "fe_x.fsh"), f.fs.At("fe_x.fsh"));
    // Importing again replaces the entry in place.
    f.fs.Add("other.bin", Text("other"));
    ASSERT_EQ(RunStower({"/i", "big.big", "other.bin", "fe_x.fsh"}, f.fs).code, suite::kOk);
    EXPECT_EQ(Names(f.fs.At("big.big")), (std::vector<std::string>{"j.apt", "j.o", "fe_x.fsh"}));
    EXPECT_EQ(Member(f.fs.At("big.big"), "fe_x.fsh"), Text("other"));
}

TEST(Stower, FinishRewritesALooseArchiveCompact) {
    Fixture f;
    // A hand-made archive with a wrong size field, a gap and unaligned data.
    const Bytes head = {'B', 'I',  'G', 'F', 0, 0,    0, 0, 0, 0, 0,   1,   0,   0,
                        0,   0x17, 0,   0,   0, 0x30, 0, 0, 0, 3, 'a', '.', 'b', 0};
    // The directory above ends at byte 28 and places 3 bytes of data at 0x30, so 20 filler bytes
    // lie before the data and 45 after it. The filler is not zero, so it cannot be mistaken for
    // ordinary padding.
    Bytes loose(0x60, 0xEE);
    std::copy(head.begin(), head.end(), loose.begin());
    loose[0x30] = 'x', loose[0x31] = 'y', loose[0x32] = 'z';
    f.fs.Add("loose.big", loose);
    ASSERT_EQ(RunStower({"/r", "loose.big"}, f.fs).code, suite::kOk);
    const Bytes out = f.fs.At("loose.big");
    const auto dir = big::ReadDirectory(out);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->warnings, 0u);
    // The size field is put together low byte first, unlike the count and offsets in the head
    // above, which have their high byte first. It was 0 in the loose archive and must now equal
    // the real length.
    EXPECT_EQ(uint32_t(out[4] | out[5] << 8 | out[6] << 16 | out[7] << 24), out.size());
    EXPECT_EQ(Member(out, "a.b"), Text("xyz"));
    EXPECT_LT(out.size(), loose.size());
}

TEST(Stower, FinishLeavesAnArchiveAlreadyInOrderAlone) {
    Fixture f;
    // An import's product is in order: the build's last run need not write it.
    ASSERT_EQ(RunStower({"/i", "big.big", "fe_x.apt", "fe_x.apt"}, f.fs).code, suite::kOk);
    const Bytes built = f.fs.At("big.big");
    const int writes = f.fs.writes;
    ASSERT_EQ(RunStower({"/r", "big.big"}, f.fs).code, suite::kOk);
    // Equal bytes alone would not prove the point, because rewriting the same content would pass
    // that check. The counter shows that Replace was not called with success.
    EXPECT_EQ(f.fs.writes, writes);
    EXPECT_EQ(f.fs.At("big.big"), built);
}

TEST(Stower, ExportWritesTheEntryOut) {
    Fixture f;
    // An archive within an archive: the export must hand over the inner one byte for byte, without
    // unpacking it further. The entry is asked for with other letter case than it is stored with.
    const Bytes inner = Archive({{"fe_x.fsh", Container({"1   "})}});
    f.fs.Add("fe_back.big", Archive({{"data/gui/assets/back/fe_x.big", inner}}));
    ASSERT_EQ(
        RunStower({"/e", "fe_back.big", "data/gui/assets/back/FE_X.big", "ex.big"}, f.fs).code,
        suite::kOk);
    EXPECT_EQ(f.fs.At("ex.big"), inner);
}

// Refused runs: the outcome, and no file written.
struct Refusal {
    // Printed with the failing checks, since all the cases share one test.
    const char* what;
    // Picks the program: true runs RunGlazier, false RunStower. It also decides which prefix the
    // message must have.
    bool glazier;
    std::vector<std::string> args;
    int code;
    // A piece of text the message must contain, such as the name of the missing file or the switch
    // that was misused.
    const char* messagePart;
};

// In this table kUsage goes with arguments of the wrong number or form, and kFailed with
// well-formed runs that meet a missing, damaged or unacceptable file or name. Two cases fail late,
// with a good first item before a missing second one: they show that nothing is written until
// every input has been read.
TEST(Tools, RefuseBadRunsWithoutChangingAnything) {
    const Refusal cases[] = {
        {"no switch", true, {}, suite::kUsage, "usage"},
        {"unknown switch", true, {"-x", "a"}, suite::kUsage, "usage"},
        {"create short of arguments",
         true,
         {"-c", "main.fsh", "o.fsh", "bg_main.png"},
         suite::kUsage,
         "-c"},
        {"id too long",
         true,
         {"-c", "main.fsh", "o.fsh", "bg_main.png", "12345"},
         suite::kUsage,
         "four"},
        {"id empty", true, {"-c", "main.fsh", "o.fsh", "bg_main.png", ""}, suite::kUsage, "four"},
        {"template missing",
         true,
         {"-c", "none.fsh", "o.fsh", "bg_main.png", "1   "},
         suite::kFailed,
         "none.fsh"},
        {"template damaged",
         true,
         {"-c", "junk.bin", "o.fsh", "bg_main.png", "1   "},
         suite::kFailed,
         "FSH"},
        {"picture missing",
         true,
         {"-c", "main.fsh", "o.fsh", "none.png", "1   "},
         suite::kFailed,
         "none.png"},
        {"frames unpaired",
         true,
         {"-r", "Ani1.fsh", "an1.png", "1   ", "an2.png"},
         suite::kUsage,
         "pairs"},
        {"one frame missing",
         true,
         {"-r", "Ani1.fsh", "an1.png", "1   ", "gone.png", "4   "},
         suite::kFailed,
         "gone.png"},
        {"container damaged", true, {"-r", "junk.bin", "an1.png", "1   "}, suite::kFailed, "FSH"},
        {"pack nothing", true, {"-p", "big.big"}, suite::kUsage, "-p"},
        {"pack a missing file",
         true,
         {"-p", "big.big", "fe_x.apt", "gone.o"},
         suite::kFailed,
         "gone.o"},
        {"pack into a damaged archive",
         true,
         {"-p", "junk.bin", "fe_x.apt"},
         suite::kFailed,
         "BIG"},
        {"remove what is not there", true, {"-d", "big.big", "k.apt"}, suite::kFailed, "k.apt"},
        {"remove from a missing archive",
         true,
         {"-d", "none.big", "j.apt"},
         suite::kFailed,
         "none.big"},
        {"stower without switch", false, {"big.big"}, suite::kUsage, "usage"},
        {"import into a missing archive",
         false,
         {"/i", "none.big", "fe_x.apt", "fe_x.apt"},
         suite::kFailed,
         "none.big"},
        {"import a missing file",
         false,
         {"/i", "big.big", "gone.fsh", "gone.fsh"},
         suite::kFailed,
         "gone.fsh"},
        {"import under a bad name",
         false,
         {"/i", "big.big", "fe_x.apt", "../x"},
         suite::kFailed,
         "../x"},
        {"finish a damaged archive", false, {"/r", "junk.bin"}, suite::kFailed, "BIG"},
        {"finish two archives", false, {"/r", "big.big", "big.big"}, suite::kUsage, "/r"},
        {"export a missing entry",
         false,
         {"/e", "big.big", "nothing", "ex.big"},
         suite::kFailed,
         "nothing"},
        {"export from a damaged archive",
         false,
         {"/e", "junk.bin", "j.apt", "ex.big"},
         suite::kFailed,
         "BIG"},
    };
    for (const Refusal& c : cases) {
        Fixture f;
        const auto before = f.fs.files;
        const auto out = c.glazier ? RunGlazier(c.args, f.fs) : RunStower(c.args, f.fs);
        EXPECT_EQ(out.code, c.code) << c.what;
        EXPECT_NE(out.message.find(c.messagePart), std::string::npos)
            << c.what << ": " << out.message;
        // The message is a single line without its line end, and starts with the program's name:
        // rfind from position 0 matches at the start or not at all.
        EXPECT_EQ(out.message.find('\n'), std::string::npos) << c.what;
        EXPECT_EQ(out.message.rfind(c.glazier ? "glazier: " : "stower: ", 0), 0u) << c.what;
        // Comparing the whole map also catches a new file, such as a half-made o.fsh or ex.big.
        // The counter adds writes that left the content as it was.
        EXPECT_EQ(f.fs.files, before) << c.what;
        EXPECT_EQ(f.fs.writes, 0) << c.what;
    }
}

TEST(Tools, AFailedWriteIsReportedAndChangesNothing) {
    Fixture f;
    // Replace now gives its reason and returns before it stores or counts anything. The run must
    // turn that into kFailed and pass the reason on in its message.
    f.fs.failWrites = true;
    const auto before = f.fs.files;
    const auto out = RunGlazier({"-p", "big.big", "fe_x.apt"}, f.fs);
    EXPECT_EQ(out.code, suite::kFailed);
    EXPECT_NE(out.message.find("disk full"), std::string::npos);
    EXPECT_EQ(f.fs.files, before);
}

TEST(Tools, SwitchesTakeEitherLeadAndEitherCase) {
    for (const char* sw : {"-P", "/p"}) {
        // A fresh fixture for each spelling, so that new.big is missing both times and the second
        // pass does not add to the archive of the first.
        Fixture f;
        EXPECT_EQ(RunGlazier({sw, "new.big", "fe_x.o"}, f.fs).code, suite::kOk) << sw;
    }
    Fixture f;
    EXPECT_EQ(RunStower({"-R", "big.big"}, f.fs).code, suite::kOk);
}

}  // namespace
