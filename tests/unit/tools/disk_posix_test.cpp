// The native disk access the runs are tested on: products replace files
// whole, nothing is left beside them, names match ignoring letter case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/suite/file_system.h"

namespace {

namespace fs = std::filesystem;

// Runs DiskFileSystem against real files in a folder that belongs to one test, then looks at both
// the contents and the number of entries left. TempFolder takes its name from the running test, so
// it must be created inside a test body; it clears what an earlier run left, and its destructor
// removes the folder even when an ASSERT returns early.
struct TempFolder {
    fs::path path;
    TempFolder() {
        path = fs::temp_directory_path() /
               ("pw_disk_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    // Counts direct entries without descending, so a folder counts as one whatever it holds.
    size_t Count() const {
        return size_t(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    }
};

TEST(Disk, ReplaceWritesWholeAndLeavesNoTemporary) {
    TempFolder t;
    suite::DiskFileSystem disk;
    std::string why;
    ASSERT_TRUE(disk.Replace(t / "a.big", std::vector<uint8_t>{1, 2, 3}, why)) << why;
    // The second content is shorter, so a byte left over from the first would show in the read.
    ASSERT_TRUE(disk.Replace(t / "a.big", std::vector<uint8_t>{4, 5}, why)) << why;
    EXPECT_EQ(*disk.Read(t / "a.big", why), (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(t.Count(), 1u);
}

TEST(Disk, NamesMatchIgnoringCase) {
    TempFolder t;
    suite::DiskFileSystem disk;
    std::string why;
    ASSERT_TRUE(disk.Replace(t / "Ani1.fsh", std::vector<uint8_t>{7}, why));
    EXPECT_TRUE(disk.Exists(t / "ani1.FSH"));
    ASSERT_TRUE(disk.Replace(t / "ANI1.fsh", std::vector<uint8_t>{8}, why));
    // A second file differing just in letter case would make this 2.
    EXPECT_EQ(t.Count(), 1u);
    EXPECT_EQ(*disk.Read(t / "Ani1.fsh", why), std::vector<uint8_t>{8});
}

TEST(Disk, AFailedReplaceLeavesNothing) {
    TempFolder t;
    suite::DiskFileSystem disk;
    std::string why;
    EXPECT_FALSE(disk.Replace(t / "missing/a.big", std::vector<uint8_t>{1}, why));
    EXPECT_FALSE(why.empty());
    // A folder in the way of the target: the move fails, the temporary goes.
    fs::create_directories(t.path / "dir.big" / "x");
    EXPECT_FALSE(disk.Replace(t / "dir.big", std::vector<uint8_t>{1}, why));
    // The one entry is dir.big, so neither a temporary nor a "missing" folder was left behind.
    EXPECT_EQ(t.Count(), 1u);
    EXPECT_FALSE(disk.Read(t / "none", why));
}

}  // namespace
