// LOAD of a JPEG, which the platform's picture object decodes and measures
// in HIMETRIC, at the screen densities players use (100 % to 200 %): the
// picture keeps its size in pixels. Like the window's density tests, these
// run in a Wine session of their own (density-session).
#include "e2e_test.h"

#include "app/control_ids.h"
#include "imaging/alpha_dib.h"

using namespace driver;

namespace {

class PictureSize : public FreshInstallTest {
   protected:
    void TearDown() override {
        if (app_ && app_->Running()) app_->Kill();
        SetScreenDensity(96);
    }
};

TEST_F(PictureSize, JpegLoadsAtItsSizeInPixelsAtEveryDensity) {
    // A 2048 x 768 JPEG of the demo's own picture, by the engine's writer.
    const std::wstring jpeg = root_ + L"\\pitch.jpg";
    {
        cAlphaDIB image;
        ASSERT_TRUE(image.LoadPicture_File(DemoSample(L"bg_main.png")));
        ASSERT_TRUE(image.SaveToFile_JPG(jpeg, 90, 0, false));
    }
    // 168 and 192 dpi give no whole number of twips per pixel.
    for (const UINT dpi : {96u, 120u, 144u, 168u, 192u}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        DeleteFileW((prog_ + L"\\bg_main.png").c_str());
        ASSERT_TRUE(SetScreenDensity(dpi));
        HWND form = Start();
        ASSERT_TRUE(form);
        // The program runs at that density (its window is laid out for it).
        RECT rc{};
        GetWindowRect(form, &rc);
        EXPECT_EQ(rc.right - rc.left, MulDiv(406, static_cast<int>(dpi), 96));
        ASSERT_TRUE(app_->DropFiles(form, {jpeg}));
        EXPECT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
        const auto refused = app_->WaitMessageBox(500ms);
        EXPECT_FALSE(refused) << std::string(refused->text.begin(), refused->text.end());
        cAlphaDIB stored;
        ASSERT_TRUE(stored.LoadPicture_File(prog_ + L"\\bg_main.png"));
        EXPECT_EQ(stored.Width(), 2048);
        EXPECT_EQ(stored.Height(), 768);
        ClickPictureButton(form, 0);
        EXPECT_TRUE(app_->WaitExit());
    }
}

}  // namespace
