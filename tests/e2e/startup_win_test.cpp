// Start-up, the install check, the single-instance refusal and the stored
// settings, driven from outside as a player's machine would see them.
#include "tools/driver/driver_win.h"
#include "e2e_test.h"

#include "app/control_ids.h"

#include <gtest/gtest.h>

using namespace driver;

namespace {

constexpr wchar_t kSecondMessage[] = L"Missing files ! Please re-install !";

// Expects the two messages of a failed install check, naming `missing`, and
// the program's end with nothing stored.
void ExpectInstallRefused(App& app, const std::wstring& missing) {
    // The boxes come one after the other, so each has to be answered before the next is awaited. A
    // failed ASSERT leaves only this helper, not the test that called it.
    auto first = app.WaitMessageBox();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->caption, L"Pennaway");
    EXPECT_EQ(first->text, L"Missing " + missing);
    EXPECT_EQ(first->icon, Icon::Stop);
    EXPECT_EQ(first->buttons, std::vector<std::wstring>{L"OK"});
    ASSERT_TRUE(app.Answer(*first, L"OK"));
    auto second = app.WaitMessageBox();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, kSecondMessage);
    EXPECT_EQ(second->icon, Icon::Stop);
    ASSERT_TRUE(app.Answer(*second, L"OK"));
    EXPECT_TRUE(app.WaitExit());
    // Settings 1 and 2 are the chosen background and the check box. They must be absent
    // beforehand, so callers start from a fresh install and store nothing themselves.
    EXPECT_FALSE(Setting(L"1"));
    EXPECT_FALSE(Setting(L"2"));
}

// One broken install. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct MissingCase {
    const char* name;
    std::vector<const wchar_t*> remove;  // relative to the game root
    const wchar_t* reported;             // the first missing path, relative to the game root
};

class MissingFile : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingFile, NamesTheFirstMissingPathAndEnds) {
    const std::wstring root = FreshInstall(TestName());
    for (const wchar_t* rel : GetParam().remove) DeleteTree(root + L"\\" + rel);
    App app(AppExe(root));
    ASSERT_TRUE(app.Started());
    ExpectInstallRefused(app, root + L"\\" + GetParam().reported);
}

// The peeker_before_db row removes two files and lists the database first, yet expects peeker.exe:
// the order of the program's check decides which path is named, not the order of removal. A new
// row with several files must report the one that is checked first.
INSTANTIATE_TEST_SUITE_P(
    InstallCheck, MissingFile,
    testing::Values(
        MissingCase{"glazier", {L"TOLV\\glazier.exe"}, L"TOLV\\glazier.exe"},
        MissingCase{"peeker_before_db", {L"data\\cmn\\fifa.db", L"TOLV\\peeker.exe"},
                    L"TOLV\\peeker.exe"},
        MissingCase{"game_exe", {L"fifa10.exe"}, L"fifa10.exe"},
        MissingCase{"data_ini", {L"TOLV\\PNWY\\data.ini"}, L"TOLV\\PNWY\\data.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallCheck, FolderOrHiddenFileDoesNotCount) {
    const std::wstring root = FreshInstall(TestName());
    // A folder named like the required file does not count.
    DeleteTree(root + L"\\fifa10.exe");
    // The path exists again after this, but as a folder, so a check for mere existence would
    // accept it.
    CreateDirectoryW((root + L"\\fifa10.exe").c_str(), nullptr);
    // Neither does a hidden file (tested earlier in the order, so it is named).
    SetFileAttributesW((root + L"\\data\\fifa.fat").c_str(), FILE_ATTRIBUTE_HIDDEN);
    App app(AppExe(root));
    ExpectInstallRefused(app, root + L"\\data\\fifa.fat");
}

TEST(InstallCheck, ProgramOneLevelTooDeepGetsWrongRoot) {
    const std::wstring root = FreshInstall(TestName());
    const std::wstring deep = root + L"\\TOLV\\PNWY\\DEEP";
    CreateDirectoryW(deep.c_str(), nullptr);
    // The files are copied, not moved, so the install itself stays complete and only the place the
    // program starts from is wrong.
    for (const wchar_t* f : {L"Pennaway.exe", L"zlib1.dll", L"name.ini", L"data.ini"})
        CopyFileW((root + L"\\TOLV\\PNWY\\" + f).c_str(), (deep + L"\\" + f).c_str(), FALSE);
    App app(deep + L"\\Pennaway.exe");
    // Dropping "DEEP\PNWY\" from the path leaves the suite folder as the root.
    ExpectInstallRefused(app, root + L"\\TOLV\\TOLV\\glazier.exe");
}

TEST(InstallCheck, FileDeletedWhileRunningEndsOnNextMouseMove) {
    const std::wstring root = FreshInstall(TestName());
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    ASSERT_TRUE(DeleteFileW((root + L"\\TOLV\\glazier.exe").c_str()));
    // Over the background, between the preview and the buttons: over a
    // button the move is the button's, and only the screen's own pointer
    // resting on the background would have crossed it.
    PostMessageW(form, WM_MOUSEMOVE, 0, MAKELPARAM(200, 301));
    ExpectInstallRefused(app, root + L"\\TOLV\\glazier.exe");
}

TEST(SingleInstance, SecondStartIsRefused) {
    const std::wstring root = FreshInstall(TestName());
    App first(AppExe(root));
    // The first copy must be fully up before the second starts, or it would be open which of the
    // two is refused.
    HWND form = first.WaitMainWindow();
    ASSERT_TRUE(form);
    App second(AppExe(root));
    auto box = second.WaitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"Already running !");
    EXPECT_EQ(box->caption, L"Pennaway");
    EXPECT_EQ(box->icon, Icon::Stop);
    second.Answer(*box, L"OK");
    EXPECT_TRUE(second.WaitExit());
    // No window is expected here, so the wait is kept short; it runs to its end when the test
    // passes.
    EXPECT_FALSE(second.WaitMainWindow(500ms));
    EXPECT_TRUE(first.Running());
    EXPECT_FALSE(Setting(L"1"));  // the refused copy stored nothing
}

TEST(Window, BorderlessCentredWithItsControls) {
    const std::wstring root = FreshInstall(TestName());
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    RECT rc;
    GetWindowRect(form, &rc);
    EXPECT_EQ(rc.right - rc.left, 406);
    EXPECT_EQ(rc.bottom - rc.top, 600);
    // Centred on the whole primary screen, taskbar included. On a 1920x1080 screen the left edge
    // is (1920 - 406) / 2 = 757 and the top (1080 - 600) / 2 = 240.
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - 406) / 2);
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - 600) / 2);
    EXPECT_FALSE(GetWindowLongW(form, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME));
    EXPECT_EQ(Text(form), L"Pennaway");

    struct Place {
        int id;
        RECT rc;  // x, y, right, bottom in the window's coordinates
        const wchar_t* text;
    };
    for (Place p : {Place{ids::SS, {181, 62, 385, 79}, L"Status"},
                    Place{ids::LSize, {257, 92, 385, 109}, L"Size"},
                    Place{ids::Check1, {17, 91, 128, 108}, L"Disable Motelle"},
                    Place{ids::Picture1, {17, 112, 386, 297}, L""}}) {
        HWND c = Control(form, p.id);
        ASSERT_TRUE(c) << p.id;
        RECT r;
        GetWindowRect(c, &r);
        // GetWindowRect gives screen coordinates. Mapping the rectangle as two points makes them
        // relative to the form, so the expected places hold wherever the window stands.
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, p.rc.left) << p.id;
        EXPECT_EQ(r.top, p.rc.top) << p.id;
        EXPECT_EQ(r.right, p.rc.right) << p.id;
        EXPECT_EQ(r.bottom, p.rc.bottom) << p.id;
        EXPECT_EQ(Text(c), p.text) << p.id;
    }
    // The catalogue's names, its heading and empty lines left out.
    ASSERT_EQ(ComboCount(form), 6);
    // Indexes count from 0, so 5 is the last of the six entries.
    EXPECT_EQ(ComboItem(form, 0), L"Main Menu");
    EXPECT_EQ(ComboItem(form, 1), L"Main Menu Night");
    EXPECT_EQ(ComboItem(form, 5), L"Loading Screen");
}

TEST(Settings, DefaultsThenRoundTrip) {
    const std::wstring root = FreshInstall(TestName());
    {
        // Each run has its own block, so the first App is gone before the second starts; two at
        // once would meet the single-instance refusal.
        App app(AppExe(root));
        HWND form = app.WaitMainWindow();
        ASSERT_TRUE(form);
        // Nothing stored yet: the first background, and the box ticked.
        EXPECT_EQ(ComboSelection(form), 0);
        EXPECT_TRUE(Checked(form));
        ChooseCombo(form, 3);
        ClickCheck(form);
        EXPECT_FALSE(Checked(form));
        PostMessageW(form, WM_CLOSE, 0, 0);
        // The settings are stored on closing, so they can be read only once the program has ended.
        ASSERT_TRUE(app.WaitExit());
    }
    // The selection is stored as its index in decimal text, the check box as 1 or 0.
    EXPECT_EQ(Setting(L"1"), L"3");
    EXPECT_EQ(Setting(L"2"), L"0");
    {
        App app(AppExe(root));
        HWND form = app.WaitMainWindow();
        ASSERT_TRUE(form);
        EXPECT_EQ(ComboSelection(form), 3);
        EXPECT_FALSE(Checked(form));
        PostMessageW(form, WM_CLOSE, 0, 0);
        ASSERT_TRUE(app.WaitExit());
    }
    // A run in which nothing was changed writes back what it read.
    EXPECT_EQ(Setting(L"1"), L"3");
}

// The two keys are the raw texts put into the settings before the start; selection and checked are
// what the window must make of them. A selection of -1 means that no entry is chosen.
struct StoredCase {
    const char* name;
    const wchar_t* key1;
    const wchar_t* key2;
    int selection;
    bool checked;
};

class StoredSettings : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredSettings, AppliedOrPassedOver) {
    const std::wstring root = FreshInstall(TestName());
    // Both are stored before the program starts, since it applies them while it builds its window.
    SetSetting(L"1", GetParam().key1);
    SetSetting(L"2", GetParam().key2);
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    EXPECT_EQ(ComboSelection(form), GetParam().selection);
    EXPECT_EQ(Checked(form), GetParam().checked);
    // Restoring a selection loads no picture, so the size label still has its first text.
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"Size");
    PostMessageW(form, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.WaitExit());
    // What is stored on closing is the selection in effect, not the text that was found: "abc" and
    // "70000" both end up as "-1".
    EXPECT_EQ(Setting(L"1"), std::to_wstring(GetParam().selection));
}

// The list has six entries, 0 to 5, so "5" is the last valid index and "6" the first one past it.
// An unusable index leaves nothing selected instead of falling back to the first background, which
// is the choice only when nothing is stored. For the check box, "x" counts as unticked.
INSTANTIATE_TEST_SUITE_P(
    Settings, StoredSettings,
    testing::Values(StoredCase{"last", L"5", L"0", 5, false},
                    StoredCase{"beyond_list", L"6", L"1", -1, true},
                    StoredCase{"minus_one", L"-1", L"0", -1, false},
                    StoredCase{"not_a_number", L"abc", L"x", -1, false},
                    StoredCase{"beyond_16_bits", L"70000", L"1", -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
