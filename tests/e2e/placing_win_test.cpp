// Placing a fitted picture on the preview, through the window: a drag moves
// it (the preview following while the button is down), the wheel zooms
// around the pointer, the right-click menu changes the way it fits; each
// is stored as the very picture the fit makes of the original with that
// placement. The placement is kept across a restart while the original is
// there; a picture of the slot's size offers none; a failed store keeps the
// stored picture.
#include "e2e_test.h"
#include "fit_pictures.h"
#include "placing_driver.h"

#include "app/control_ids.h"
#include "imaging/alpha_dib.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace driver;
using namespace placing_driver;

namespace {

class Placing : public FreshInstallTest {
   protected:
    void SetUp() override {
        FreshInstallTest::SetUp();
        aside_.emplace();
        stored_ = prog_ + L"\\bg_main.png";
        photo_ = root_ + L"\\photo.png";
        ASSERT_TRUE(WritePng(photo_, kPhoto.width, kPhoto.height));
    }
    // Starts Pennaway and LOADs the photo, agreeing to fit it; returns once
    // the preview shows it.
    HWND StartWithPhoto() {
        HWND form = Start();
        if (!form || !app_->DropFiles(form, {photo_})) return nullptr;
        auto box = app_->WaitMessageBox(15s);
        if (!box || !app_->Answer(*box, L"Yes")) return nullptr;
        if (!WaitUntil(15s, [&] { return Exists(stored_); })) return nullptr;
        WaitText(Control(form, ids::LSize), L"2048x768");
        Drawn(form);
        return form;
    }
    // What the stored picture must hold for a placement of the photo.
    std::vector<std::uint8_t> Expected(const fit::Placement& p) { return ExpectedSlot(photo_, p); }
    // Waits for the stored picture to be replaced; its pixels.
    std::vector<std::uint8_t> StoredAfter(const Stamp& before) {
        WaitReplaced(stored_, before);
        return fitpics::Pixels(stored_);
    }

    std::wstring stored_, photo_;
    std::optional<PointerAside> aside_;
};

TEST_F(Placing, DragMovesThePictureLiveAndStoresItWhereItWasLetGo) {
    HWND form = StartWithPhoto();
    ASSERT_TRUE(form);
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Drag to move, wheel to zoom, right-click for more");
    const std::optional<std::string> fitted = ReadFileBytes(stored_);
    ASSERT_TRUE(fitted);
    const Stamp fittedStamp = StampOf(stored_);
    EXPECT_TRUE(fitpics::Pixels(stored_) == Expected({}));
    HWND box = Control(form, ids::Picture1);
    const PreviewBox preview = PreviewOf(box);
    const Shot before = Settled(box);

    // Down and through three moves; up at the last: the picture follows,
    // nothing is stored before the button is let go.
    const POINT from{120, 90}, to{150, 40};
    Press(box, from);
    DragTo(box, from, to, 3);
    EXPECT_TRUE(WaitUntil(5s, [&] { return TakeBox(box).pixels != before.pixels; }));
    EXPECT_TRUE(ReadFileBytes(stored_) == fitted);
    Release(box, to);

    const fit::Placement moved =
        fit::Moved(kPhoto, fitpics::kRegion, {}, preview.ToRegionX(to.x - from.x),
                   preview.ToRegionY(to.y - from.y));
    EXPECT_GT(moved.y, 50);  // the picture went up: a point below its centre is there now
    EXPECT_TRUE(StoredAfter(fittedStamp) == Expected(moved));
    EXPECT_FALSE(app_->WaitMessageBox(300ms));
    EXPECT_EQ(Setting(L"Placement bg_main.png").value_or(L"").substr(0, 5), L"fill ");
}

TEST_F(Placing, WheelZoomsAroundThePointer) {
    HWND form = StartWithPhoto();
    ASSERT_TRUE(form);
    HWND box = Control(form, ids::Picture1);
    const PreviewBox preview = PreviewOf(box);
    auto stamp = StampOf(stored_);
    fit::Placement expected{};
    // In two notches, then one back out: each stored once the wheel rests.
    for (const auto& [at, notches] :
         {std::pair{POINT{60, 40}, 2}, std::pair{POINT{200, 100}, -1}}) {
        SCOPED_TRACE(testing::Message() << notches << " notches");
        Wheel(box, at, notches);
        expected = fit::Zoomed(kPhoto, fitpics::kRegion, expected, std::pow(1.25, notches),
                               preview.ToRegionX(at.x + 0.5), preview.ToRegionY(at.y + 0.5));
        EXPECT_TRUE(StoredAfter(stamp) == Expected(expected));
        stamp = StampOf(stored_);
    }
    EXPECT_NEAR(expected.zoom, 1.25, 1e-12);
}

// Each choice of the menu from where the one before left the placement: the
// mode shown checked, the choice stored.
TEST_F(Placing, MenuChoicesChangeTheWayItFits) {
    HWND form = StartWithPhoto();
    ASSERT_TRUE(form);
    HWND box = Control(form, ids::Picture1);
    const PreviewBox preview = PreviewOf(box);
    // Moved and zoomed first, so that each choice shows what it keeps.
    auto stamp = StampOf(stored_);
    Wheel(box, {100, 60}, 3);
    fit::Placement now = fit::Zoomed(kPhoto, fitpics::kRegion, {}, std::pow(1.25, 3),
                                     preview.ToRegionX(100.5), preview.ToRegionY(60.5));
    ASSERT_TRUE(StoredAfter(stamp) == Expected(now));
    struct Case {
        int item;  // 0 Fill, 1 Fit whole picture, 2 Stretch, 3 Centre again
        int checkedBefore;
        fit::Placement (*then)(fit::Placement);
    };
    const Case cases[] = {
        {1, 0, [](fit::Placement p) { return p.mode = fit::Mode::Fit, p.zoom = 1, p; }},
        {2, 1, [](fit::Placement p) { return p.mode = fit::Mode::Stretch, p; }},
        {0, 2, [](fit::Placement p) { return p.mode = fit::Mode::Fill, p; }},
        {3, 0, [](fit::Placement p) { return p.x = p.y = 50, p.zoom = 1, p; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item);
        stamp = StampOf(stored_);
        const auto menu = OpenMenu(app_->Pid(), box, {90, 70});
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->rows, 4);  // Fill, Fit whole picture, Stretch; Centre again
        EXPECT_EQ(menu->checked, c.checkedBefore);
        if (c.item == 1) SaveShot(TakeBox(menu->window), root_ + L"\\..\\menu.png");
        Choose(*menu, c.item);
        now = c.then(now);
        EXPECT_TRUE(StoredAfter(stamp) == Expected(now));
    }
    EXPECT_FALSE(app_->WaitMessageBox(300ms));
}

// Closed and started again: the slot's picture is placed on from where it
// was; once its original has changed or gone, the preview acts as it did
// before.
TEST_F(Placing, PlacementIsKeptAcrossARestartWhileTheOriginalIsThere) {
    HWND form = StartWithPhoto();
    ASSERT_TRUE(form);
    HWND box = Control(form, ids::Picture1);
    const PreviewBox preview = PreviewOf(box);
    auto stamp = StampOf(stored_);
    Drag(box, {100, 100}, {100, 60});
    const fit::Placement first =
        fit::Moved(kPhoto, fitpics::kRegion, {}, preview.ToRegionX(0), preview.ToRegionY(-40));
    ASSERT_TRUE(StoredAfter(stamp) == Expected(first));
    ClickPictureButton(form, 0);
    ASSERT_TRUE(app_->WaitExit());

    form = Start();
    ASSERT_TRUE(form);
    box = Control(form, ids::Picture1);
    stamp = StampOf(stored_);
    Drag(box, {100, 60}, {100, 80});
    const fit::Placement second =
        fit::Moved(kPhoto, fitpics::kRegion, first, preview.ToRegionX(0), preview.ToRegionY(20));
    EXPECT_TRUE(StoredAfter(stamp) == Expected(second));
    ClickPictureButton(form, 0);
    ASSERT_TRUE(app_->WaitExit());

    // The original changed since, then gone: nothing to place from.
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "changed");
        if (gone)
            ASSERT_TRUE(DeleteFileW(photo_.c_str()));
        else
            ASSERT_TRUE(WritePng(photo_, 1000, 600));
        form = Start();
        ASSERT_TRUE(form);
        box = Control(form, ids::Picture1);
        const auto bytes = ReadFileBytes(stored_);
        const Shot shown = Drawn(form);
        Drag(box, {100, 60}, {100, 90});
        Wheel(box, {100, 60}, 2);
        EXPECT_FALSE(OpenMenu(app_->Pid(), box, {90, 70}, 1s));
        EXPECT_FALSE(app_->WaitMessageBox(1000ms));
        EXPECT_TRUE(ReadFileBytes(stored_) == bytes);
        EXPECT_TRUE(TakeBox(box).pixels == shown.pixels);
        ClickPictureButton(form, 0);
        ASSERT_TRUE(app_->WaitExit());
    }
}

// LOAD of a picture of the slot's size after a placed one: taken as it is,
// and nothing to place any more, now or after a restart.
TEST_F(Placing, PictureOfTheSlotsSizeOffersNoPlacement) {
    HWND form = StartWithPhoto();
    ASSERT_TRUE(form);
    ASSERT_TRUE(Setting(L"Placement bg_main.png"));
    const std::wstring exact = DemoSample(L"bg_main.png");
    const Stamp placed = StampOf(stored_);
    ASSERT_TRUE(app_->DropFiles(form, {exact}));
    ASSERT_TRUE(WaitReplaced(stored_, placed));
    EXPECT_TRUE(ReadFileBytes(stored_) == ReadFileBytes(exact));
    EXPECT_TRUE(WaitUntil(5s, [] { return !Setting(L"Placement bg_main.png"); }));
    HWND box = Control(form, ids::Picture1);
    Drag(box, {100, 100}, {100, 40});
    Wheel(box, {100, 60}, 2);
    EXPECT_FALSE(OpenMenu(app_->Pid(), box, {90, 70}, 1s));
    EXPECT_FALSE(app_->WaitMessageBox(1000ms));
    EXPECT_TRUE(ReadFileBytes(stored_) == ReadFileBytes(exact));
}

// A placement that cannot be stored is said so; the stored picture and its
// placement stay, and the preview shows them again.
TEST_F(Placing, FailedStoreKeepsTheStoredPicture) {
    HWND form = StartWithPhoto();
    ASSERT_TRUE(form);
    HWND box = Control(form, ids::Picture1);
    const auto bytes = ReadFileBytes(stored_);
    const std::optional<std::wstring> setting = Setting(L"Placement bg_main.png");
    const Shot shown = Drawn(form);
    {
        // Held open for reading only: it can be read, not replaced.
        scoped::File held(CreateFileW(stored_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
        Drag(box, {100, 100}, {100, 40});
        auto told = app_->WaitMessageBox(15s);
        ASSERT_TRUE(told);
        EXPECT_EQ(told->text.rfind(L"The picture could not be stored: ", 0), 0u)
            << testing::PrintToString(told->text);
        app_->Answer(*told, told->buttons.size() > 1 ? L"No" : L"OK");
    }
    Drawn(form);
    EXPECT_TRUE(ReadFileBytes(stored_) == bytes);
    EXPECT_EQ(Setting(L"Placement bg_main.png"), setting);
    EXPECT_TRUE(WaitUntil(5s, [&] { return TakeBox(box).pixels == shown.pixels; }));
}

}  // namespace
