// Saving onto targets that Windows guards: a file another program holds
// open, and a file marked read-only.
#include <windows.h>

#include <gtest/gtest.h>

#include "imaging/alpha_dib.h"
#include "tests/unit/png_writer/png_test_support.h"

namespace {

using namespace png_test;

// The ASSERT leaves only this helper, so a failed fill marks the test as failed but the caller
// still goes on to save. The products stay within a byte: x * 8 ends at 232 and y * 12 at 228.
void FillPhoto(cAlphaDIB& image) {
    ASSERT_TRUE(Fill(image,
                     MakePixels(30, 20,
                                [](int x, int y) {
                                    return Bgra{static_cast<std::uint8_t>(x * 8),
                                                static_cast<std::uint8_t>(y * 12),
                                                static_cast<std::uint8_t>(x ^ y), 255};
                                }),
                     NoAlpha));
}

TEST(PngSavingWin, LockedTargetStaysAsItWas) {
    const auto dir = FreshFolder("locked");
    const auto target = dir / "slot.png";
    // Not a PNG, so even a partial overwrite shows against these 321 bytes.
    const Bytes old(321, 'o');
    WriteFile(target, old);
    cAlphaDIB image;
    FillPhoto(image);
    // Held open for reading without delete sharing, as a viewer might.
    HANDLE h = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the handle nothing would hold the target, and the refusal below would prove nothing.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const bool saved = image.SaveToFile_PNG(target.wstring());
    // Closed before the checks, because the second save needs the target released.
    CloseHandle(h);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(target), old);
    // Also catches a temporary file left in the folder by the failed save.
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"slot.png"});

    // Released, the same save goes through.
    EXPECT_TRUE(image.SaveToFile_PNG(target.wstring()));
    // The same image saved to memory gives the exact bytes the file must hold.
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(image.SaveToStream_PNG(expected));
    EXPECT_EQ(ReadFile(target), expected);
}

TEST(PngSavingWin, ReadOnlyFileIsReplacedLikeADeletedOne) {
    const auto dir = FreshFolder("read_only");
    const auto target = dir / "slot.png";
    WriteFile(target, Bytes(50, 'o'));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    cAlphaDIB image;
    FillPhoto(image);
    ASSERT_TRUE(image.SaveToFile_PNG(target.wstring()));
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(image.SaveToStream_PNG(expected));
    EXPECT_EQ(ReadFile(target), expected);
    // A failed query returns all bits set, so a missing file fails this check too.
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"slot.png"});
}

TEST(PngSavingWin, TargetThatIsAFolderStays) {
    const auto dir = FreshFolder("folder_target");
    const auto target = dir / "slot.png";
    // An empty folder takes the file's name; the save must fail without removing it.
    std::filesystem::create_directory(target);
    cAlphaDIB image;
    FillPhoto(image);
    EXPECT_FALSE(image.SaveToFile_PNG(target.wstring()));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"slot.png"});
}

}  // namespace
