// Replacing files safely on the real file system (natively and under Wine):
// the new content or nothing, the old file kept on every failure, and no
// temporary file left behind either way.
#include "util/safe_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test works in its own folder, named after the test, so one test's leftovers can't change
// another's count of entries.
class SafeReplace : public testing::Test {
   protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("pw safe ") + info->name());
        // Clears what an interrupted run left behind. An error here throws and fails the test,
        // while TearDown takes an error code so that a failed cleanup doesn't.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::wstring Path(const char* name) const { return (dir_ / name).wstring(); }
    // The stream is a temporary, so the file is flushed and closed before Put returns. Binary mode
    // keeps line ends as they are.
    void Put(const char* name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // A missing file also reads as empty text, so an empty result alone doesn't prove that the
    // file exists.
    std::string Get(const char* name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Counts files and folders directly inside the test's folder; a forgotten temporary file would
    // raise the number.
    size_t Entries() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    // Only a view: the string must outlive its use. Bytes("new") inside a call works because the
    // temporary lives until the full expression ends.
    static std::span<const uint8_t> Bytes(const std::string& s) {
        return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    }

    fs::path dir_;
};

TEST_F(SafeReplace, WriteCreatesThenReplacesWholly) {
    // The sizes go from 13 bytes to 100000 and then to none, so both growing and shrinking are
    // covered, and a leftover tail of the old content would show.
    const std::string first = "first content", second(100000, 'x');
    ASSERT_TRUE(safe_replace::Write(Path("a.big"), Bytes(first)));
    EXPECT_EQ(Get("a.big"), first);
    ASSERT_TRUE(safe_replace::Write(Path("a.big"), Bytes(second)));
    EXPECT_EQ(Get("a.big"), second);
    ASSERT_TRUE(safe_replace::Write(Path("a.big"), {}));
    EXPECT_EQ(Get("a.big"), "");
    // Proves that the emptied file is still there, which the empty read above can't.
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(SafeReplace, CopyTakesTheSourceByteForByte) {
    std::string bytes;
    // Since 7 is odd, i * 7 runs through all 256 byte values, zero, CR and LF among them, so any
    // text translation would show.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7));
    Put("from.png", bytes);
    Put("to.png", "old");
    std::wstring why;
    ASSERT_TRUE(safe_replace::Copy(Path("from.png"), Path("to.png"), &why)) << why.size();
    EXPECT_EQ(Get("to.png"), bytes);
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(SafeReplace, FailuresKeepTheOldFileAndLeaveNoTemporary) {
    Put("kept.png", "old");
    fs::create_directory(dir_ / "folder.png");
    std::wstring why;
    // A missing source: nothing is written.
    EXPECT_FALSE(safe_replace::Copy(Path("missing.png"), Path("kept.png"), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Get("kept.png"), "old");
    // A folder where the file should go cannot be replaced by a file.
    why.clear();
    EXPECT_FALSE(safe_replace::Write(Path("folder.png"), Bytes("new")));
    EXPECT_FALSE(safe_replace::Copy(Path("kept.png"), Path("folder.png"), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.png"));
    // A folder that does not exist takes no temporary file.
    EXPECT_FALSE(safe_replace::Write((dir_ / "no such folder" / "x.big").wstring(), Bytes("new")));
    // The two entries are kept.png and folder.png: no temporary file is left and the missing
    // folder was not created.
    EXPECT_EQ(Entries(), 2u);
}

// On Windows, removing the write permissions sets the read-only attribute, which by itself makes
// an ordinary overwrite fail.
TEST_F(SafeReplace, ReadOnlyTargetIsReplaced) {
    Put("stored.png", "old");
    fs::permissions(dir_ / "stored.png",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_TRUE(safe_replace::Write(Path("stored.png"), Bytes("new")));
    EXPECT_EQ(Get("stored.png"), "new");
    EXPECT_TRUE(safe_replace::Remove(Path("stored.png")));
    EXPECT_EQ(Entries(), 0u);
}

}  // namespace
