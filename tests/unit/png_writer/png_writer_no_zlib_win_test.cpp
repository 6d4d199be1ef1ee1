// The PNG writer without zlib's compression: this program lies in a folder
// of its own whose zlib1.dll exports neither compress2 nor compress, and no
// zlib.dll is found (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "imaging/alpha_dib.h"
#include "imaging/platform/zlib_binding.h"
#include "imaging/png_writer.h"

namespace {

std::filesystem::path Folder() {
    std::wstring w =
        L"Z:" + (std::filesystem::path(PW_BINARY_DIR) / "png_writer_files" / "no_zlib").wstring();
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    // These overloads throw on failure, so a folder that cannot be emptied ends the test instead
    // of leaving old files to spoil the listing.
    std::filesystem::remove_all(w);
    std::filesystem::create_directories(w);
    return w;
}

TEST(PngWriterNoZlib, SaveFailsAndLeavesNothing) {
    // An empty DLL name means that no compressor was found. Without this the failures below would
    // prove nothing about the missing compression.
    ASSERT_EQ(zlib_binding::ChooseCompressor().dll, "");
    cAlphaDIB image;
    ASSERT_TRUE(image.InitializeDIB(8, 8));
    std::memset(image.BitsPointer(), 0x80, 8 * 8 * 4);
    image.Alpha(NoAlpha);

    cPNGwriter writer;
    // The three bytes show that a failed write also empties the caller's array.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_FALSE(writer.WritePng(image, {}, out));
    EXPECT_TRUE(out.empty());

    const auto dir = Folder();
    // The writer is tried on a file name directly, then through the image object, on a new name
    // and over an existing file.
    EXPECT_FALSE(writer.WritePng(image, (dir / "direct.png").wstring(), out));
    EXPECT_FALSE(image.SaveToFile_PNG((dir / "new.png").wstring()));
    { std::ofstream(dir / "old.png", std::ios::binary) << "old picture"; }
    EXPECT_FALSE(image.SaveToFile_PNG((dir / "old.png").wstring()));
    EXPECT_FALSE(image.SaveToStream_PNG(out));

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Only the file this test put there itself may remain: no new picture, no partial or temporary
    // file.
    EXPECT_EQ(names, std::vector<std::string>{"old.png"});
    std::ifstream f(dir / "old.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "old picture");
}

}  // namespace
