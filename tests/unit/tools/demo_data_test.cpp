// The demo install's generated data, and the tools' runs on it exactly as
// Pennaway starts them: a build of every slot passes the product check, and
// every slot's stock background can be exported and shown.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/big.h"
#include "formats/fsh.h"
#include "formats/nested.h"
#include "tests/unit/tools/fixtures.h"
#include "tests/unit/tools/memory_file_system.h"
#include "tools/demo_data/demo_data.h"
#include "tools/suite/runs.h"
#include "workflow/product_check.h"

namespace {

using namespace suite_test;

// Checks the generated demo data piece by piece, then runs the two tools on it in memory and reads
// back what they made. Slurp feeds the catalogue texts to Slots, Data builds the output from those
// slots, and FileOf looks up a file in it by path. Slots and Data are made once and shared by the
// tests, which don't change them: the tool runs work on copies held in a MemoryFileSystem. A
// catalogue file that can't be opened gives an empty string here, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::vector<demo_data::Slot>& Slots() {
    static const auto slots =
        demo_data::ParseCatalogue(Slurp(PW_SOURCE_DIR "/assets/catalogue/data.ini"),
                                  Slurp(PW_SOURCE_DIR "/assets/catalogue/name.ini"));
    return slots;
}

// Built on first use and kept until the program ends, so the references FileOf hands out stay
// valid across tests.
const demo_data::Output& Data() {
    static const auto data = demo_data::MakeDemoData(Slots());
    return data;
}

// The match is exact, including letter case and forward slashes. An unknown path records a failure
// but doesn't stop the test: the caller goes on with a static empty buffer, which is safe to refer
// to after the return.
const Bytes& FileOf(const std::string& path) {
    for (const auto& f : Data().files)
        if (f.path == path) return f.bytes;
    static const Bytes none;
    ADD_FAILURE() << "no file " << path;
    return none;
}

TEST(DemoData, CatalogueGivesEverySlotItsSuffixes) {
    // Must be an ASSERT, as the lines below index slots 0 and 4.
    ASSERT_EQ(Slots().size(), 5u);
    EXPECT_EQ(Slots()[0].prefix, "fe_main");
    EXPECT_EQ(Slots()[0].suffixes, (std::vector<std::string>{"_a", "_b"}));
    EXPECT_EQ(Slots()[4].path, "data\\gui\\assets\\back\\load\\");
    EXPECT_EQ(Slots()[4].width, 1024u);
    EXPECT_EQ(Slots()[4].suffixes, std::vector<std::string>{"_0"});
}

TEST(DemoData, ProgramFolderHoldsTheTemplates) {
    const Bytes& big = FileOf("TOLV/PNWY/big.big");
    EXPECT_EQ(Names(big), std::vector<std::string>{"j.apt"});
    for (const auto& slot : Slots()) {
        const auto file = fsh::Read(FileOf("TOLV/PNWY/" + slot.fshTemplate));
        ASSERT_TRUE(file) << slot.fshTemplate;
        // Entry names are four characters, so the short ones are padded with spaces: "1   " is the
        // entry the build test later has the picture written to.
        const auto index = fsh::FindEntry(*file, *fsh::MakeName("1   "));
        ASSERT_TRUE(index) << slot.fshTemplate;
        const auto header = fsh::ReadBitmapHeader(file->entries[*index].blocks[0]);
        EXPECT_EQ(header->width, slot.width);
        EXPECT_EQ(header->height, slot.height);
        for (const char* ext : {".apt", ".const", ".o"})
            EXPECT_FALSE(FileOf("TOLV/PNWY/" + slot.otherTemplate + ext).empty());
    }
    const auto ani = fsh::Read(FileOf("TOLV/PNWY/Ani1.fsh"));
    ASSERT_TRUE(ani);
    for (const char* id : {"1   ", "4   ", "6   ", "9   "})
        EXPECT_TRUE(fsh::FindEntry(*ani, *fsh::MakeName(id))) << id;
    EXPECT_TRUE(nested::FindFirstPicture(FileOf("TOLV/PNWY/ani.big")));
    int frames = 0;
    // Counts the pictures whose path starts with lower-case "an"; the total check after the loop
    // keeps the width check from passing on no frames at all.
    for (const auto& [path, image] : Data().pngs)
        if (path.rfind("TOLV/PNWY/an", 0) == 0) {
            ++frames;
            EXPECT_EQ(image.width, 256u);
        }
    EXPECT_EQ(frames, 4);
}

TEST(DemoData, DxtEncodingKeepsThePictureClose) {
    const demo_data::Image image = demo_data::DrawBackground(64, 32, 2);
    const Bytes blocks = demo_data::EncodeDxt1(image);
    // DXT1 stores 4x4 pixels in 8 bytes, so 64x32 gives 16 x 8 blocks, 1024 bytes.
    ASSERT_EQ(blocks.size(), 16u * 8u * 8u);
    const auto decoded = fsh::DecodePixels(fsh::kDxt1, 64, 32, blocks, {});
    ASSERT_TRUE(decoded);
    // The encoding is lossy, so each channel byte may be off by up to 24. The ASSERT stops at the
    // first byte beyond that and prints its index.
    for (size_t i = 0; i < image.bgra.size(); ++i)
        ASSERT_NEAR(int((*decoded)[i]), int(image.bgra[i]), 24) << i;
}

// The five runs of a build, with the parameter texts Pennaway passes, split as
// the platform splits them.
TEST(DemoData, EveryBuildPassesTheProductCheck) {
    for (const auto& slot : Slots())
        for (const auto& suffix : slot.suffixes) {
            const std::string stem = slot.prefix + suffix;
            // A new file system for each suffix keeps the products of one build from helping the
            // next one pass.
            MemoryFileSystem fs;
            // The prefix "TOLV/PNWY/" is 10 characters long, so substr(10) leaves the bare file
            // name, as the runs below name their files without a folder.
            for (const auto& f : Data().files)
                if (f.path.rfind("TOLV/PNWY/", 0) == 0) fs.Add(f.path.substr(10), f.bytes);
            // The -p run takes these three under the stem's name, so the slot's templates are
            // copied to those names first.
            for (const char* ext : {".apt", ".const", ".o"})
                fs.Add(stem + ext, fs.At(slot.otherTemplate + ext));
            const fsh::Picture picture = Pattern(slot.width, slot.height, 5);
            fs.AddPicture(slot.pngName, picture);
            // slot.path already ends in a backslash, so the stem follows it directly.
            const std::string archive = "C:\\FIFA10~1\\" + slot.path + stem + ".big";
            // The archive starts as a copy of big.big, whose sole entry is j.apt; the -d run names
            // that entry.
            fs.Add(archive, fs.At("big.big"));

            // The order matters: this run makes the stem's .fsh, which the /i run further down
            // takes as input. An exit code other than 0 ends the test there, before later steps
            // can fail for a misleading reason.
            ASSERT_EQ(
                suite::RunGlazier({"-c", slot.fshTemplate, stem + ".fsh", slot.pngName, "1   "}, fs)
                    .code,
                0);
            ASSERT_EQ(
                suite::RunGlazier({"-p", archive, stem + ".apt", stem + ".const", stem + ".o"}, fs)
                    .code,
                0);
            ASSERT_EQ(suite::RunGlazier({"-d", archive, "j.apt"}, fs).code, 0);
            ASSERT_EQ(suite::RunStower({"/i", archive, stem + ".fsh", stem + ".fsh"}, fs).code, 0);
            ASSERT_EQ(suite::RunStower({"/r", archive}, fs).code, 0);

            EXPECT_TRUE(product::IsBuiltArchive(fs.At(archive), stem, slot.width, slot.height))
                << stem;
            const auto shown = nested::FindFirstPicture(fs.At(archive));
            ASSERT_TRUE(shown) << stem;
            // Compares the pixels byte for byte, with no tolerance, so the picture must come
            // through the whole build unchanged.
            EXPECT_EQ(shown->picture.bgra, picture.bgra) << stem;
        }
}

TEST(DemoData, EveryStockBackgroundExportsAndShows) {
    for (const auto& slot : Slots())
        for (const auto& suffix : slot.suffixes) {
            const std::string stem = slot.prefix + suffix;
            MemoryFileSystem fs;
            // Stored under a fixed name, while the run below forms its path from slot.bigFile;
            // both must lead to the same file for the export to succeed.
            fs.Add("C:\\FIFA10~1\\DATA\\GUI\\fe_back.big", FileOf("data/gui/" + slot.bigFile));
            std::string reverse = slot.path;
            std::replace(reverse.begin(), reverse.end(), '\\', '/');
            const auto out = suite::RunStower({"/e", "C:\\FIFA10~1\\DATA\\GUI\\" + slot.bigFile,
                                               reverse + stem + ".big", "ex.big"},
                                              fs);
            ASSERT_EQ(out.code, 0) << out.message;
            const auto shown = nested::FindFirstPicture(fs.At("ex.big"));
            ASSERT_TRUE(shown) << stem;
            EXPECT_EQ(shown->picture.width, slot.width);
            EXPECT_EQ(shown->picture.height, slot.height);
            // The exported ex.big is an archive itself, and the picture's path in it must begin
            // with the stem's own .fsh.
            EXPECT_EQ(shown->path.front(), stem + ".fsh");
        }
}

}  // namespace
