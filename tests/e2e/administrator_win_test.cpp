// A game in a folder only an administrator may change, as FIFA 10 under
// "Program Files" is for most players: a refused write says which folder and
// offers to start Pennaway again as administrator; start-up asks nothing.
#include "tools/driver/driver_win.h"
#include "e2e_test.h"

#include <shellapi.h>

#include <optional>

#include "app/control_ids.h"

using namespace driver;

namespace {

std::string Narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

class Administrator : public FreshInstallTest {
   protected:
    // The copy started as administrator runs on after the test's own.
    void TearDown() override { EndProcesses(L"Pennaway.exe", root_); }

    std::wstring Back() const { return back_.substr(0, back_.size() - 1); }
};

TEST_F(Administrator, RefusedMakeOffersToStartAgainAsAdministrator) {
    ASSERT_TRUE(WriteFileBytes(installed_, "OLD"));
    HWND form = Start();
    ASSERT_TRUE(form);
    ASSERT_TRUE(WriteFileBytes(prog_ + L"\\bg_main.png", "picture"));
    WriteProtected protect(Back());
    if (!protect.Protected()) GTEST_SKIP() << "no folder can be write-protected here";

    for (const wchar_t* answer : {L"No", L"Yes"}) {
        SCOPED_TRACE(Narrow(answer));
        EXPECT_TRUE(ProcessesFrom(L"Pennaway.exe", root_, app_->Pid()).empty());
        EXPECT_TRUE(IsWindowEnabled(form));
        ClickPictureButton(form, 2);
        auto box = app_->WaitMessageBox();
        ASSERT_TRUE(box);
        ASSERT_EQ(box->text, L"Do you want to make this background ?");
        app_->Answer(*box, L"Yes");
        box = app_->WaitMessageBox(20s);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text.rfind(L"big.big could not be copied: ", 0), 0u) << Narrow(box->text);
        EXPECT_NE(box->text.find(L"\n\nWindows does not let Pennaway write into the folder\n" +
                                 Back() + L"\nPennaway must be started as administrator"),
                  std::wstring::npos)
            << Narrow(box->text);
        const std::wstring question = L"\n\nStart Pennaway again as administrator now?";
        EXPECT_EQ(box->text.substr(box->text.size() - question.size()), question);
        EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"&Yes", L"&No"}));
        EXPECT_EQ(box->icon, Icon::Stop);
        // The build has been rolled back before the question.
        EXPECT_EQ(ReadFileBytes(installed_), "OLD");
        EXPECT_EQ(Text(Control(form, ids::SS)), L"Making failed !");
        // The stand-in picture would make the new copy's start-up preview
        // say that its size is wrong.
        if (answer == std::wstring(L"Yes")) DeleteFileW((prog_ + L"\\bg_main.png").c_str());
        ASSERT_TRUE(app_->Answer(*box, answer));
    }
    // No left everything as it was; Yes ended this copy and started a new
    // one, as administrator, without arguments, which opens its window.
    const auto ended = app_->WaitExit();
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, 0u);
    std::vector<DWORD> started;
    for (int i = 0; i < 100 && started.empty(); ++i, Sleep(100))
        started = ProcessesFrom(L"Pennaway.exe", root_, app_->Pid());
    ASSERT_EQ(started.size(), 1u);
    const auto line = CommandLineOf(started[0]);
    ASSERT_TRUE(line);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(line->c_str(), &argc);
    ASSERT_TRUE(argv);
    EXPECT_EQ(argc, 1) << Narrow(*line);
    EXPECT_EQ(lstrcmpiW(argv[0], AppExe(root_).c_str()), 0) << Narrow(*line);
    LocalFree(argv);
    EXPECT_TRUE(WaitMainWindowOf(started[0]));
    EXPECT_EQ(ReadFileBytes(installed_), "OLD");
}

// At start-up the stored box value 1 copies the overlay again; when that
// fails, the status line says so and the window opens without a message.
struct StartUpCase {
    const char* name;
    bool removeOverlay;  // "ani.big" missing beside the program
    bool protectBack;    // the game's back folder refuses writes
    const wchar_t* status;
};

class OverlayAtStartUp : public Administrator, public testing::WithParamInterface<StartUpCase> {};

TEST_P(OverlayAtStartUp, FailureShowsInTheStatusLine) {
    const StartUpCase& c = GetParam();
    SetSetting(L"2", L"1");
    if (c.removeOverlay) {
        ASSERT_TRUE(DeleteFileW((prog_ + L"\\ani.big").c_str()));
    }
    std::optional<WriteProtected> protect;
    if (c.protectBack) {
        protect.emplace(Back());
        if (!protect->Protected()) GTEST_SKIP() << "no folder can be write-protected here";
    }
    HWND form = Start();
    ASSERT_TRUE(form);
    EXPECT_TRUE(Checked(form));
    EXPECT_EQ(Text(Control(form, ids::SS)), c.status);
    EXPECT_FALSE(app_->WaitMessageBox(1s));
    EXPECT_FALSE(Exists(back_ + L"ani1.big"));
}

INSTANTIATE_TEST_SUITE_P(StartUp, OverlayAtStartUp,
                         testing::Values(StartUpCase{"overlay_missing", true, false,
                                                     L"Motelle not switched off !"},
                                         StartUpCase{"back_folder_protected", false, true,
                                                     L"Motelle: run as administrator"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
