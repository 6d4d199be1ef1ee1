// Placing the picture at the screen's density: at 96 and at 192 dpi a drag
// of the same length on the screen's scale moves the picture about as far
// in the slot (the box's frame stays a pixel), the wheel zooms around the same point of the
// picture, and the menu opens at its size. The window with a placed picture, and its menu, are left
// beside the test's install for a person to look at. In the density tests' Wine session of their
// own (density-session).
#include "e2e_test.h"
#include "placing_driver.h"

#include "app/control_ids.h"

#include <cmath>

using namespace driver;
using namespace placing_driver;

namespace {

int Scale(int n, UINT dpi) {
    return MulDiv(n, static_cast<int>(dpi), 96);
}

class PlacingDensity : public FreshInstallTest {
   protected:
    void SetUp() override {
        CountInPixels();
        FreshInstallTest::SetUp();
        aside_.emplace();
        stored_ = prog_ + L"\\bg_main.png";
        photo_ = root_ + L"\\photo.png";
        ASSERT_TRUE(WritePng(photo_, kPhoto.width, kPhoto.height));
        folder_ = root_.substr(0, root_.rfind(L'\\')) + L"\\";
    }
    void TearDown() override {
        if (app_ && app_->Running()) app_->Kill();
        SetScreenDensity(96);
    }
    std::wstring stored_, photo_, folder_;
    std::optional<PointerAside> aside_;
};

TEST_F(PlacingDensity, DragWheelAndMenuAtTheScreensDensity) {
    for (const UINT dpi : {96u, 192u}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        DeleteFileW(stored_.c_str());
        ASSERT_TRUE(SetScreenDensity(dpi));
        HWND form = Start();
        ASSERT_TRUE(form);
        ASSERT_TRUE(app_->DropFiles(form, {photo_}));
        auto asked = app_->WaitMessageBox(15s);
        ASSERT_TRUE(asked);
        ASSERT_TRUE(app_->Answer(*asked, L"Yes"));
        ASSERT_TRUE(WaitUntil(15s, [&] { return Exists(stored_); }));
        HWND box = Control(form, ids::Picture1);
        const PreviewBox preview = PreviewOf(box);
        // Inside its frame, which stays one pixel.
        ASSERT_EQ(preview.inner.cx, Scale(369, dpi) - 2);

        // 40 pixels up at 96 dpi, as far on the screen at this density.
        Stamp stamp = StampOf(stored_);
        Drag(box, {Scale(100, dpi), Scale(100, dpi)}, {Scale(100, dpi), Scale(60, dpi)});
        const double dy = preview.ToRegionY(Scale(-40, dpi));
        EXPECT_NEAR(dy, -40.0 * 768 / 183, 1);
        fit::Placement expected = fit::Moved(kPhoto, fitpics::kRegion, {}, 0, dy);
        ASSERT_TRUE(WaitReplaced(stored_, stamp));
        EXPECT_TRUE(fitpics::Pixels(stored_) == ExpectedSlot(photo_, expected));

        // Two notches in, over the same point of the picture.
        stamp = StampOf(stored_);
        const POINT at{Scale(60, dpi), Scale(40, dpi)};
        Wheel(box, at, 2);
        expected = fit::Zoomed(kPhoto, fitpics::kRegion, expected, 1.25 * 1.25,
                               preview.ToRegionX(at.x + 0.5), preview.ToRegionY(at.y + 0.5));
        ASSERT_TRUE(WaitReplaced(stored_, stamp));
        EXPECT_TRUE(fitpics::Pixels(stored_) == ExpectedSlot(photo_, expected));

        Drawn(form);
        const std::wstring at_dpi = std::to_wstring(dpi) + L"dpi.png";
        RECT rc{};
        GetWindowRect(form, &rc);
        EXPECT_TRUE(SaveShot({rc.right - rc.left, rc.bottom - rc.top, CaptureScreen(rc)},
                             folder_ + L"placed-" + at_dpi));
        const auto menu = OpenMenu(app_->Pid(), box, at);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->rows, 4);
        EXPECT_EQ(menu->checked, 0);
        RECT mr{};
        GetWindowRect(menu->window, &mr);
        // Its text at the density's size: about twice as tall at 192 dpi.
        EXPECT_GT(mr.bottom - mr.top, Scale(60, dpi));
        EXPECT_TRUE(SaveShot(TakeBox(menu->window), folder_ + L"placing-menu-" + at_dpi));
        PostMessageW(menu->window, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(WaitUntil(5s, [&] { return !FindPopupMenu(app_->Pid()); }));
        ClickPictureButton(form, 0);
        EXPECT_TRUE(app_->WaitExit());
    }
}

}  // namespace
