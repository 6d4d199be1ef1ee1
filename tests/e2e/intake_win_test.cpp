// The start-up preview through the window: the picture stored for the
// selected slot is shown when it has the slot's size, and refused with the
// size message when it has not.
#include "driver_win.h"

#include "app/control_ids.h"
#include "imaging/alpha_dib.h"

#include <gtest/gtest.h>


using namespace driver;

namespace {

std::wstring TestName() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    return std::wstring(name.begin(), name.end());
}

std::wstring Sample(const wchar_t* name) {
    std::wstring dir = DemoTemplate();  // ...\demo-install\FIFA 10
    dir = dir.substr(0, dir.rfind(L'\\'));
    dir = dir.substr(0, dir.rfind(L'\\'));  // the build folder
    return dir + L"\\bin\\demo-samples\\" + name;
}

// A patterned picture of any size, as a PNG saved by the engine or as a
// plain 24-bit BMP.
bool MakePicture(const std::wstring& path, int width, int height, bool asBmp) {
    auto colour = [](int x, int y) { return RGB(x % 256, y % 256, (x + y) % 200); };
    if (asBmp) {
        const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
        BITMAPFILEHEADER fh{};
        BITMAPINFOHEADER ih{};
        ih.biSize = sizeof(ih);
        ih.biWidth = width;
        ih.biHeight = height;
        ih.biPlanes = 1;
        ih.biBitCount = 24;
        ih.biSizeImage = row * height;
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof(fh) + sizeof(ih);
        fh.bfSize = fh.bfOffBits + ih.biSizeImage;
        std::string bytes(reinterpret_cast<const char*>(&fh), sizeof(fh));
        bytes.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
        std::string line(row, '\0');
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x) {
                const COLORREF c = colour(x, y);
                line[x * 3] = static_cast<char>(GetBValue(c));
                line[x * 3 + 1] = static_cast<char>(GetGValue(c));
                line[x * 3 + 2] = static_cast<char>(GetRValue(c));
            }
            bytes += line;
        }
        return WriteFileBytes(path, bytes);
    }
    cAlphaDIB dib;
    if (!dib.InitializeDIB(width, height)) return false;
    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 5) dib.SetPixel(x, y, colour(x, y));
    return dib.SaveToFile_PNG(path);
}

class Intake : public testing::Test {
protected:
    void SetUp() override {
        root_ = FreshInstall(TestName());
        prog_ = ProgramFolder(root_);
        stored_ = prog_ + L"\\bg_main.png";
        SetSetting(L"2", L"0");
    }
    HWND Start() {
        app_ = std::make_unique<App>(AppExe(root_));
        return app_->WaitMainWindow();
    }
    std::wstring root_, prog_, stored_;
    std::unique_ptr<App> app_;
};

TEST_F(Intake, StartUpPreviewOfTheStoredPicture) {
    CopyFileW(Sample(L"bg_main.png").c_str(), stored_.c_str(), FALSE);
    HWND form = Start();
    ASSERT_TRUE(form);
    EXPECT_FALSE(app_->WaitMessageBox(1000ms));
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"2048x768");
}

TEST_F(Intake, StartUpWithAWrongSizedStoredPictureSaysSoThenOpens) {
    ASSERT_TRUE(MakePicture(stored_, 1024, 768, false));
    App app(AppExe(root_));
    auto box = app.WaitMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"The dimension must be 2048x768");
    EXPECT_EQ(box->icon, Icon::Stop);
    app.Answer(*box, L"OK");
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"Size");
}

}  // namespace
