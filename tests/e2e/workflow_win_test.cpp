// The build, view, restore and overlay workflows, driven through the window
// with stand-in tools: what they start, in which order, with which
// parameters, and what they leave behind when the tools do not deliver.
#include "tools/driver/driver_win.h"
#include "e2e_test.h"

#include "app/control_ids.h"

#include <gtest/gtest.h>

using namespace driver;

namespace {

// The buffer starts zeroed, so a failed call, for example on a path that does not exist, gives an
// empty string. A trailing backslash survives the conversion, which lets callers append a file
// name straight to the result.
std::wstring ShortOf(const std::wstring& path) {
    wchar_t buffer[MAX_PATH] = {};
    GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return buffer;
}

// The length test comes first because the subtraction is unsigned and would wrap for a string
// shorter than the tail. Callers compare only tails because a recorded command line starts with
// the program part, which depends on the install root.
bool EndsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A fresh install whose three tools are stand-ins that log their calls.
class Workflow : public FreshInstallTest {
   protected:
    void SetUp() override {
        // The base set-up has to run first, since the copies below go under root_.
        FreshInstallTest::SetUp();
        for (const wchar_t* tool : {L"glazier.exe", L"stower.exe", L"peeker.exe"})
            CopyFileW(StandInTool().c_str(), (root_ + L"\\TOLV\\" + tool).c_str(), FALSE);
    }
    void TearDown() override {
        for (const wchar_t* tool : {L"glazier.exe", L"stower.exe", L"peeker.exe", L"GLAZIER.EXE"})
            EndProcesses(tool, root_);
    }

    // The delay is passed as decimal text in a file beside the tool, such as glazier.exe.sleep
    // holding 30000. It has to be written before the tool starts.
    void SleepTool(const wchar_t* tool, int ms) {
        WriteFileBytes(root_ + L"\\TOLV\\" + tool + L".sleep", std::to_string(ms));
    }
    // Answers the next message box and returns it.
    MessageBoxInfo Expect(const std::wstring& text, Icon icon, const std::wstring& answer,
                          Millis timeout = 20s) {
        auto box = app_->WaitMessageBox(timeout);
        // A missing box is recorded as a failure without ending the test, because gtest's ASSERT
        // macros cannot be used in a function that returns a value. The caller then gets an empty
        // MessageBoxInfo and carries on.
        EXPECT_TRUE(box) << "no message box; expected: " << std::string(text.begin(), text.end());
        if (!box) return {};
        EXPECT_EQ(box->text, text);
        EXPECT_EQ(box->caption, L"Pennaway");
        EXPECT_EQ(box->icon, icon);
        EXPECT_TRUE(app_->Answer(*box, answer));
        return *box;
    }
};

TEST_F(Workflow, MakeWithoutPictureOnlyWarns) {
    HWND form = Start();
    ASSERT_TRUE(form);
    // Picture button 2 starts the make workflow. In the tests below, 3 views, 4 restores, 5 opens
    // the folder and 7 makes Motelle.
    ClickPictureButton(form, 2);
    Expect(L"Please load file first !", Icon::Exclamation, L"OK");
    EXPECT_FALSE(Exists(installed_));
    EXPECT_FALSE(Exists(prog_ + L"\\fe_main_a.apt"));
    EXPECT_TRUE(StandInCalls(root_ + L"\\TOLV").empty());
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Status");
}

TEST_F(Workflow, MakeAnsweredNoChangesNothing) {
    WriteFileBytes(installed_, "OLD");
    HWND form = Start();
    ASSERT_TRUE(form);
    WriteFileBytes(prog_ + L"\\bg_main.png", "picture");
    ClickPictureButton(form, 2);
    const auto box = Expect(L"Do you want to make this background ?", Icon::Question, L"No");
    // The recorded labels keep their mnemonic ampersands, while the answer is given without one:
    // "No" picks "&No".
    EXPECT_EQ(box.buttons, (std::vector<std::wstring>{L"&Yes", L"&No"}));
    EXPECT_EQ(ReadFileBytes(installed_), "OLD");
    EXPECT_TRUE(StandInCalls(root_ + L"\\TOLV").empty());
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Status");
}

// Tools that run but build nothing: every run is started with its exact
// parameters, then the product check fails and the old archive comes back.
TEST_F(Workflow, MakeRunsEveryToolThenRollsBackAnUnsoundProduct) {
    // The template and the installed archive hold different bytes, so the content found after the
    // rollback tells which of the two is in place.
    WriteFileBytes(prog_ + L"\\big.big", "TEMPLATE");
    WriteFileBytes(prog_ + L"\\bgback.apt", "apt");
    WriteFileBytes(installed_, "OLD");
    HWND form = Start();
    ASSERT_TRUE(form);
    WriteFileBytes(prog_ + L"\\bg_main.png", "picture");
    ClickPictureButton(form, 2);
    Expect(L"Do you want to make this background ?", Icon::Question, L"Yes");
    Expect(L"The background could not be made. The game's files were left as they were.",
           Icon::Stop, L"OK");
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Making failed !");
    EXPECT_TRUE(IsWindowEnabled(form));
    EXPECT_EQ(ReadFileBytes(installed_), "OLD");
    // The working copy taken from bgback.apt stays behind after a failed build; only the installed
    // archive is rolled back.
    EXPECT_EQ(ReadFileBytes(prog_ + L"\\fe_main_a.apt"), "apt");
    EXPECT_FALSE(Exists(prog_ + L"\\fe_main_a.big.previous"));

    const std::wstring arch = ShortOf(back_) + L"fe_main_a.big";
    // The order is part of the check: the picture run names fe_main_a.fsh before the /i run puts
    // it into the archive. Entry names are padded to four characters, as in "1   ", and the quotes
    // keep the blanks within one argument.
    const std::vector<std::pair<std::wstring, std::wstring>> want = {
        {L"glazier.exe", L" -c main.fsh fe_main_a.fsh bg_main.png \"1   \""},
        {L"glazier.exe", L" -p " + arch + L" fe_main_a.apt fe_main_a.const fe_main_a.o"},
        {L"glazier.exe", L" -d " + arch + L" j.apt"},
        {L"stower.exe", L" /i " + arch + L" fe_main_a.fsh fe_main_a.fsh"},
        {L"stower.exe", L" /r " + arch},
    };
    const auto calls = StandInCalls(root_ + L"\\TOLV");
    // This must stop the test on a mismatch, since the loop indexes calls by the size of want. It
    // also catches surplus runs.
    ASSERT_EQ(calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(calls[i].program, want[i].first) << i;
        EXPECT_TRUE(EndsWith(calls[i].commandLine, want[i].second))
            << i << ": " << std::string(calls[i].commandLine.begin(), calls[i].commandLine.end());
        // The parameters name files such as main.fsh without a folder, so they resolve only if the
        // tool starts in prog_. The comparison ignores case, as Windows paths do.
        EXPECT_EQ(lstrcmpiW(calls[i].folder.c_str(), prog_.c_str()), 0) << i;
    }
}

// With no archive installed beforehand, leaving the files as they were means that none may remain,
// not even the template.
TEST_F(Workflow, FailedMakeWithoutEarlierArchiveRemovesTheTemplate) {
    WriteFileBytes(prog_ + L"\\big.big", "TEMPLATE");
    HWND form = Start();
    ASSERT_TRUE(form);
    WriteFileBytes(prog_ + L"\\bg_main.png", "picture");
    ClickPictureButton(form, 2);
    Expect(L"Do you want to make this background ?", Icon::Question, L"Yes");
    Expect(L"The background could not be made. The game's files were left as they were.",
           Icon::Stop, L"OK");
    EXPECT_FALSE(Exists(installed_));
}

TEST_F(Workflow, HangingToolEndsTheBuildAfterTheWaitLimit) {
    WriteFileBytes(installed_, "OLD");
    // The 30 seconds exceed both the 2 second limit set below and the 20 seconds Expect waits. A
    // build that sat out the tool would therefore fail the test for lack of a box.
    SleepTool(L"glazier.exe", 30000);
    HWND form = Start({L"PENNAWAY_TOOL_WAIT_SECONDS=2"});
    ASSERT_TRUE(form);
    WriteFileBytes(prog_ + L"\\bg_main.png", "picture");
    ClickPictureButton(form, 2);
    Expect(L"Do you want to make this background ?", Icon::Question, L"Yes");
    // Disabled while the build runs (the machine may be slow to get there).
    for (int i = 0; i < 50 && IsWindowEnabled(form); ++i) Sleep(100);
    // The loop gives up after 50 rounds of 100 ms, about 5 seconds, so the state is checked again
    // here. The status text is read before the box is answered, while it still shows the running
    // build.
    EXPECT_FALSE(IsWindowEnabled(form));
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Making File...");
    Expect(L"A tool did not finish in time.", Icon::Stop, L"OK");
    EXPECT_TRUE(IsWindowEnabled(form));
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Making failed !");
    EXPECT_EQ(ReadFileBytes(installed_), "OLD");
}

TEST_F(Workflow, ForeignProcessOfAWatchedNameHoldsAStep) {
    // Any process whose name begins with the tool's name, in any case, counts.
    const std::wstring foreign = root_ + L"\\GLAZIER.EXE";
    CopyFileW(StandInTool().c_str(), foreign.c_str(), FALSE);
    WriteFileBytes(foreign + L".sleep", "3000");
    HWND form = Start();
    ASSERT_TRUE(form);
    WriteFileBytes(prog_ + L"\\bg_main.png", "picture");
    ASSERT_TRUE(StartDetached(foreign));
    // Gives the new process time to show up among the running ones before the build looks for it.
    Sleep(300);
    const ULONGLONG started = GetTickCount64();
    ClickPictureButton(form, 2);
    Expect(L"Do you want to make this background ?", Icon::Question, L"Yes");
    Expect(L"The background could not be made. The game's files were left as they were.",
           Icon::Stop, L"OK");
    // Of the 3000 ms sleep about 2700 remain when the clock starts, so 2000 leaves some 700 ms of
    // slack for timing differences.
    EXPECT_GE(GetTickCount64() - started, 2000u);
}

TEST_F(Workflow, ViewShowsTheInstalledArchiveAtOnce) {
    WriteFileBytes(installed_, "BIG");
    WriteFileBytes(prog_ + L"\\ex.big", "old export");
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 3);
    // No message box marks the end of this workflow, so a fixed wait lets the viewer start and log
    // its call.
    Sleep(1500);
    const auto calls = StandInCalls(root_ + L"\\TOLV");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, L"peeker.exe");
    EXPECT_TRUE(EndsWith(calls[0].commandLine, L" " + ShortOf(back_) + L"fe_main_a.big"));
    // back_ ends in a backslash and the recorded folder does not, so one is added before
    // comparing.
    EXPECT_EQ(lstrcmpiW((calls[0].folder + L"\\").c_str(), back_.c_str()), 0);
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Status");
    EXPECT_EQ(ReadFileBytes(prog_ + L"\\ex.big"), "old export");
}

TEST_F(Workflow, ViewExportsAfreshAndReportsAMissingExport) {
    WriteFileBytes(prog_ + L"\\ex.big", "old export");
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 3);
    Expect(L"This file doesn't exist !", Icon::Exclamation, L"OK");
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Status");
    EXPECT_FALSE(Exists(prog_ + L"\\ex.big"));  // an old export is never shown
    const auto calls = StandInCalls(root_ + L"\\TOLV");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, L"stower.exe");
    EXPECT_TRUE(EndsWith(calls[0].commandLine,
                         L" /e " + ShortOf(root_ + L"\\data\\gui\\") +
                             L"fe_back.big data/gui/assets/back/fe_main_a.big ex.big"));
}

TEST_F(Workflow, RestoreAsksThenRemovesTheInstalledArchive) {
    WriteFileBytes(installed_, "BIG");
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 4);
    Expect(L"Do you want to restore EA ''Main Menu'' ?", Icon::Question, L"No");
    EXPECT_TRUE(Exists(installed_));
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Status");
    // The same window is asked again, which also shows that a refusal leaves the button usable.
    ClickPictureButton(form, 4);
    Expect(L"Do you want to restore EA ''Main Menu'' ?", Icon::Question, L"Yes");
    Expect(L"EA Background Restored !", Icon::None, L"OK");
    EXPECT_FALSE(Exists(installed_));
    EXPECT_EQ(Text(Control(form, ids::SS)), L"EA Background Restored !");
}

TEST_F(Workflow, CheckBoxCopiesOrRemovesTheOverlayArchives) {
    WriteFileBytes(prog_ + L"\\ani.big", "ANI");
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickCheck(form);
    for (const wchar_t* name : {L"ani1.big", L"ani2.big", L"ani3.big", L"ani4.big"})
        EXPECT_EQ(ReadFileBytes(back_ + name), "ANI") << name;
    // The program did not copy this file, yet unchecking removes it: removal goes by the kind of
    // name and not by the four copied files. other.big shows that unrelated archives stay.
    WriteFileBytes(back_ + L"ani9.big", "foreign");
    WriteFileBytes(back_ + L"other.big", "kept");
    ClickCheck(form);
    for (const wchar_t* name : {L"ani1.big", L"ani2.big", L"ani3.big", L"ani4.big", L"ani9.big"})
        EXPECT_FALSE(Exists(back_ + name)) << name;
    EXPECT_TRUE(Exists(back_ + L"other.big"));
}

TEST_F(Workflow, StoredCheckedBoxCopiesAtStartUp) {
    WriteFileBytes(prog_ + L"\\ani.big", "ANI");
    // The setting has to be stored before Start, because the box is expected to be checked and the
    // copies made without a click.
    SetSetting(L"2", L"1");
    DeleteTree(back_);  // the back folder is made when missing
    HWND form = Start();
    ASSERT_TRUE(form);
    EXPECT_TRUE(Checked(form));
    EXPECT_EQ(ReadFileBytes(back_ + L"ani4.big"), "ANI");
}

TEST_F(Workflow, MakeMotelleWithoutAFreshArchiveInstallsNothing) {
    // The tools build nothing, so a leftover archive could pass for their product. It must be gone
    // afterwards and must not reach the back folder.
    WriteFileBytes(prog_ + L"\\ani1.big", "stale");
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 7);
    Expect(L"Motelle could not be made.", Icon::Stop, L"OK");
    EXPECT_FALSE(Exists(back_ + L"ani1.big"));
    EXPECT_FALSE(Exists(prog_ + L"\\ani1.big"));
    const auto calls = StandInCalls(root_ + L"\\TOLV");
    ASSERT_EQ(calls.size(), 2u);
    // Each picture is followed by its quoted four-character entry name. The comparison is
    // case-sensitive, so Ani1.fsh here and ani1.fsh in the next run are both checked as spelled.
    EXPECT_TRUE(EndsWith(calls[0].commandLine,
                         L" -r Ani1.fsh an1.png \"1   \" an2.png \"4   \" "
                         L"an3.png \"6   \" an4.png \"9   \""));
    EXPECT_TRUE(EndsWith(calls[1].commandLine, L" -p ani1.big ani1.fsh"));
}

// FOLDER: the file browser, started in the game root with the slot's Path,
// shows the slot's folder.
TEST_F(Workflow, FolderShowsTheSlotsFolderInTheFileBrowser) {
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 5);
    HWND browser = nullptr;
    DWORD pid = 0;
    // The pause sits in the loop header so that continue also waits: 200 rounds of 100 ms give
    // about 20 seconds. pid stays 0 until a visible window titled "back" is found.
    for (int i = 0; i < 200 && !pid; ++i, Sleep(100)) {
        browser = FindWindowW(nullptr, L"back");
        if (!browser || !IsWindowVisible(browser)) continue;
        GetWindowThreadProcessId(browser, &pid);
    }
    ASSERT_TRUE(pid) << "no file browser showed the folder";
    const auto line = CommandLineOf(pid);
    ASSERT_TRUE(line);
    // The slot's Path, relative to the game root, with the blank before it.
    EXPECT_TRUE(EndsWith(*line, L"  data\\gui\\assets\\back\\"))
        << std::string(line->begin(), line->end());
    EXPECT_TRUE(StandInCalls(root_ + L"\\TOLV").empty());
    // TearDown ends only the tool processes, so the browser window is closed here. Posting the
    // message returns without waiting for the browser to handle it.
    PostMessageW(browser, WM_CLOSE, 0, 0);
}

}  // namespace
