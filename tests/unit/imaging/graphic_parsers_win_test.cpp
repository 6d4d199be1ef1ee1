// The Win32-bound GraphicParsers helpers: files by wide and narrow name,
// DLL export tests and OLE pictures.
#include "imaging/platform/graphic_parsers_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/platform/dynamic_library.h"

namespace {

// GetTempPathW returns a directory that ends in a backslash, so the name can be appended directly.
std::wstring TempPath(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

// A fatal assertion needs a void function and leaves only this helper: the calling test carries on
// after a failure here.
void WriteFile(const std::wstring& path, const std::string& text,
               DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The call below needs its leading :: because this helper hides the Win32 function of the same
    // name.
    DWORD n = 0;
    ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    // The file was opened with no sharing, so later opens would fail while this handle lives.
    CloseHandle(h);
}

class Files : public ::testing::TestWithParam<bool> {};  // the use-wide flag

TEST_P(Files, ExistsAndRemoveReadOnly) {
    const bool wide = GetParam();
    // Each value of the flag has its own file, so the two runs cannot disturb each other.
    const std::wstring path = TempPath(wide ? L"pw_gp_wide.txt" : L"pw_gp_narrow.txt");
    // DeleteFile refuses a file with the read-only attribute, so RemoveFile has to deal with the
    // attribute before the file can go.
    WriteFile(path, "x", FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(GraphicParsers::FileExists(path, wide));
    EXPECT_TRUE(GraphicParsers::RemoveFile(path, wide)) << "read-only files go too";
    EXPECT_FALSE(GraphicParsers::FileExists(path, wide));
    EXPECT_FALSE(GraphicParsers::RemoveFile(path, wide));
}

TEST_P(Files, OpenFileHandle) {
    const bool wide = GetParam();
    const std::wstring path = TempPath(wide ? L"pw_gp_open_w.bin" : L"pw_gp_open_n.bin");
    // A file left by an interrupted run would let the read below succeed.
    DeleteFileW(path.c_str());
    EXPECT_EQ(GraphicParsers::OpenFileHandle(path, true, wide), INVALID_HANDLE_VALUE)
        << "reading a missing file";

    HANDLE w = GraphicParsers::OpenFileHandle(path, false, wide);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(::WriteFile(w, "abc", 3, &n, nullptr));
    // Nobody else may open a file being written.
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The writer shares with nobody, so it must be closed before the file can be opened for
    // reading.
    CloseHandle(w);

    HANDLE r = GraphicParsers::OpenFileHandle(path, true, wide);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    // The first reader is still open here, which is what puts the sharing to the test.
    HANDLE r2 = GraphicParsers::OpenFileHandle(path, true, wide);
    EXPECT_NE(r2, INVALID_HANDLE_VALUE) << "readers share the file";
    char buf[4] = {};
    ASSERT_TRUE(ReadFile(r, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "abc");
    CloseHandle(r);
    CloseHandle(r2);
    DeleteFileW(path.c_str());
}

TEST_P(Files, WritingKeepsAHiddenFileHidden) {
    const bool wide = GetParam();
    const std::wstring path = TempPath(wide ? L"pw_gp_hidden_w.bin" : L"pw_gp_hidden_n.bin");
    // Resetting the attributes first lets the delete work on whatever an earlier run left; if
    // there is no file, both calls just fail.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
    WriteFile(path, "old", FILE_ATTRIBUTE_HIDDEN);
    // CreateFile with CREATE_ALWAYS is denied on an existing hidden file unless the hidden
    // attribute is passed as well, so a plain open for writing would fail here.
    HANDLE w = GraphicParsers::OpenFileHandle(path, false, wide);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    CloseHandle(w);
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, Files, ::testing::Bool());

TEST(GraphicParsersWin, IsFunctionExported) {
    EXPECT_TRUE(GraphicParsers::IsFunctionExported("gdiplus.dll", "GdiplusStartup"));
    EXPECT_FALSE(GraphicParsers::IsFunctionExported("gdiplus.dll", "NoSuchFunction"));
    // This holds only while nothing else in the test process has loaded the DLL.
    EXPECT_EQ(GetModuleHandleA("gdiplus.dll"), nullptr) << "the DLL is freed again";
    EXPECT_FALSE(GraphicParsers::IsFunctionExported("pw_no_such_library.dll", "GdiplusStartup"));
}

// A 2 x 1 24-bit BMP file: a blue and a red pixel.
std::vector<std::uint8_t> TinyBmp() {
    // The pixels start at 14 + 40 = 54. Two pixels of three bytes, blue first, make 6 and are
    // padded to 8, for a file of 62 bytes.
    std::vector<std::uint8_t>
        f =
            {
                'B', 'M', 62, 0, 0, 0, 0,   0, 0, 0, 54, 0,   0, 0,  // file header
                40,  0,   0,  0, 2, 0, 0,   0, 1, 0, 0,  0,   1, 0, 24, 0, 0,
                0,   0,   0,  8, 0, 0, 0,   0, 0, 0, 0,  0,   0, 0, 0,  0, 0,
                0,   0,   0,  0, 0, 0, 255, 0, 0, 0, 0,  255, 0, 0};  // pixels, row padded to 8
    return f;
}

class Ole : public ::testing::Test {
   protected:
    // The OLE picture calls need COM on this thread. A thread that already has it gets S_FALSE,
    // which also counts as success and also needs its CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(Ole, PictureFromBytes) {
    // Three junk bytes in front make the picture start at offset 3, so the offset argument
    // matters.
    std::vector<std::uint8_t> data = {9, 9, 9};
    const std::vector<std::uint8_t> bmp = TinyBmp();
    data.insert(data.end(), bmp.begin(), bmp.end());
    IPicture* pic = GraphicParsers::PictureFromBytes(data, 3, bmp.size());
    ASSERT_NE(pic, nullptr);
    SHORT type = 0;
    pic->get_Type(&type);
    EXPECT_EQ(type, PICTYPE_BITMAP);
    OLE_XSIZE_HIMETRIC w = 0;
    pic->get_Width(&w);
    // The width is in HIMETRIC units, not pixels, so it is only checked to be positive.
    EXPECT_GT(w, 0);
    pic->Release();

    EXPECT_EQ(GraphicParsers::PictureFromBytes(data, 0, data.size()), nullptr)
        << "not a picture at offset 0";
    // 4 + 62 is 66, one more than the 65 bytes there are.
    EXPECT_EQ(GraphicParsers::PictureFromBytes(data, 4, bmp.size()), nullptr) << "past the end";
    EXPECT_EQ(GraphicParsers::PictureFromBytes(data, 3, 0), nullptr);
}

TEST_F(Ole, PictureFromHandleOwnsTheHandle) {
    HBITMAP bmp = CreateBitmap(4, 4, 1, 32, nullptr);
    ASSERT_NE(bmp, nullptr);
    // From here the picture owns the bitmap, so the test must not delete it itself.
    IPicture* pic = GraphicParsers::PictureFromHandle(bmp, PICTYPE_BITMAP);
    ASSERT_NE(pic, nullptr);
    OLE_HANDLE h = 0;
    pic->get_Handle(&h);
    // OLE_HANDLE is 32 bits wide and is widened to pointer size before it becomes a handle again.
    EXPECT_EQ(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(h)), bmp);
    pic->Release();
    // GetObjectType returns 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(bmp), 0u) << "released with the picture";
}

}  // namespace
