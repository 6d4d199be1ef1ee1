// The workflows without the main window: a host that records what they say
// and ask, a message-only window for the step timers, and a fresh demo
// install whose tools are the real ones or stand-ins told how to end.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "formats/nested.h"
#include "imaging/alpha_dib.h"
#include "imaging/pixels/fit.h"
#include "tools/driver/driver_win.h"
#include "tools/suite/picture_file_win.h"
#include "util/MString.h"
#include "util/scoped_win.h"
#include "workflow/intake_win.h"
#include "workflow/simple_workflows_win.h"
#include "workflow/step_machine_win.h"
#include "workflow/timer_window_win.h"

namespace {

using workflow::Icon;
using workflow::Outcome;

// Everything a workflow told or asked, one line each, in order; questions
// are answered from a queue (yes when it is empty).
class RecordingHost : public workflow::Host {
   public:
    void Status(const std::wstring& text) override { said.push_back(L"status: " + text); }
    bool Ask(const std::wstring& question) override {
        said.push_back(L"ask: " + question);
        if (answers.empty()) return true;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void Tell(const std::wstring& text, Icon icon) override {
        static const wchar_t* kIcons[] = {L"none", L"information", L"warning", L"stop"};
        said.push_back(std::wstring(L"tell ") + kIcons[static_cast<int>(icon)] + L": " + text);
    }
    void Busy(bool busy) override { said.push_back(busy ? L"busy" : L"ready"); }
    void NeedsAdministrator(const std::wstring& text) override {
        said.push_back(L"administrator: " + text);
    }

    std::vector<std::wstring> said;
    std::deque<bool> answers;
};

std::wstring TestName() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        std::string("workflow_") + info->test_suite_name() + "_" + info->name();
    std::wstring w(name.begin(), name.end());
    for (auto& c : w)
        if (c == L'/') c = L'_';
    return w;
}

class Workflows : public testing::Test {
   protected:
    void SetUp() override {
        root_ = driver::FreshInstall(TestName(), driver::DemoTemplate(), rootName_) + L"\\";
        prog_ = driver::ProgramFolder(root_.substr(0, root_.size() - 1));
        installed_ = root_ + L"data\\gui\\assets\\back\\fe_main_a.big";
        catalogue::BackgroundEntry entry;
        catalogue::ApplyDataLine(
            entry,
            L"bg_main.png,2048,768,main.fsh,bgback,fe_main,fe_back.big,data\\gui\\assets\\back\\");
        entry[catalogue::BackgroundEntry::Suffix] = L"_a";
        slot_ = catalogue::MakeSelection(L"Main Menu", entry);
        place_ = {root_, prog_, MString::ShortPath, nullptr};
        timers_.Route(&machine_);
    }
    void TearDown() override {
        for (const wchar_t* tool : {L"glazier.exe", L"stower.exe", L"peeker.exe"})
            driver::EndProcesses(tool, root_);
    }

    // The three tools become stand-ins that log their runs.
    void StandIns() {
        for (const wchar_t* tool : {L"glazier.exe", L"stower.exe", L"peeker.exe"})
            ASSERT_TRUE(CopyFileW(driver::StandInTool().c_str(), Tool(tool).c_str(), FALSE));
    }
    std::wstring Tool(const wchar_t* name) const { return root_ + L"TOLV\\" + name; }
    void ExitCode(const wchar_t* tool, int code) {
        driver::WriteFileBytes(Tool(tool) + L".exit", std::to_string(code));
    }
    std::vector<std::wstring> Runs() const {
        std::vector<std::wstring> runs;
        for (const auto& call : driver::StandInCalls(root_ + L"TOLV")) runs.push_back(call.program);
        return runs;
    }
    void Run() { ASSERT_TRUE(timers_.RunUntilIdle(machine_)); }
    void Write(const std::wstring& path, const std::string& bytes) {
        ASSERT_TRUE(driver::WriteFileBytes(path, bytes));
    }

    std::wstring rootName_ = L"FIFA 10";
    std::wstring root_, prog_, installed_;
    catalogue::Selection slot_;
    workflow::Place place_;
    RecordingHost host_;
    workflow::TimerWindow timers_;
    workflow::StepMachine machine_{timers_.get(), host_};
};

using Said = std::vector<std::wstring>;

TEST_F(Workflows, MakeWithTheRealToolsInstallsTheBuild) {
    ASSERT_TRUE(CopyFileW(driver::DemoSample(L"bg_main.png").c_str(),
                          (prog_ + L"\\bg_main.png").c_str(), FALSE));
    machine_.Make(slot_, place_);
    Run();
    EXPECT_EQ(host_.said, (Said{L"ask: Do you want to make this background ?", L"busy",
                                L"status: Making File...", L"status: Background Made ! Enjoy !",
                                L"ready", L"tell information: Background Made ! Enjoy !"}));
    EXPECT_EQ(machine_.LastOutcome(), Outcome::Succeeded);
    EXPECT_TRUE(MString::IsPlainFile(installed_));
    EXPECT_FALSE(driver::Exists(prog_ + L"\\fe_main_a.big.previous"));
}

// A tool that exits non-zero ends the build at once: no later run starts,
// and the archive that was there before comes back.
TEST_F(Workflows, MakeEndsWhenAToolFails) {
    struct Case {
        const wchar_t* failing;
        size_t runs;  // runs started, the failing one included
    };
    for (const Case c : {Case{L"glazier.exe", 1}, Case{L"stower.exe", 4}}) {
        SCOPED_TRACE(std::string(c.failing, c.failing + wcslen(c.failing)));
        StandIns();
        DeleteFileW((root_ + L"TOLV\\calls.log").c_str());
        DeleteFileW((Tool(L"glazier.exe") + L".exit").c_str());
        DeleteFileW((Tool(L"stower.exe") + L".exit").c_str());
        ExitCode(c.failing, 3);
        Write(prog_ + L"\\bg_main.png", "picture");
        Write(installed_, "OLD");
        host_.said.clear();
        machine_.Make(slot_, place_);
        Run();
        EXPECT_EQ(Runs().size(), c.runs);
        EXPECT_EQ(host_.said, (Said{L"ask: Do you want to make this background ?", L"busy",
                                    L"status: Making File...", L"status: Making failed !", L"ready",
                                    std::wstring(L"tell stop: ") + c.failing +
                                        L" failed (exit code 3).\n" + workflow::kMakeFailed}));
        EXPECT_EQ(machine_.LastOutcome(), Outcome::Failed);
        EXPECT_EQ(driver::ReadFileBytes(installed_), "OLD");
        EXPECT_FALSE(driver::Exists(prog_ + L"\\fe_main_a.big.previous"));
    }
}

// A template that cannot be copied ends the build before the game's archive
// is touched or any tool runs.
TEST_F(Workflows, MakeEndsWhenACopyFails) {
    StandIns();
    Write(prog_ + L"\\bg_main.png", "picture");
    Write(installed_, "OLD");
    ASSERT_TRUE(DeleteFileW((prog_ + L"\\bgback.o").c_str()));
    machine_.Make(slot_, place_);
    EXPECT_TRUE(machine_.Idle());
    ASSERT_EQ(host_.said.size(), 6u);
    EXPECT_EQ(host_.said[4], L"ready");
    const std::wstring& told = host_.said[5];
    EXPECT_EQ(told.rfind(L"tell stop: bgback.o could not be copied: ", 0), 0u) << told.c_str();
    EXPECT_NE(told.find(std::wstring(L".\n") + workflow::kMakeFailed), std::wstring::npos);
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(driver::ReadFileBytes(installed_), "OLD");
    EXPECT_EQ(machine_.LastOutcome(), Outcome::Failed);
}

TEST_F(Workflows, MakeRefusedOrDeclinedChangesNothing) {
    StandIns();
    Write(installed_, "OLD");
    machine_.Make(slot_, place_);
    EXPECT_EQ(host_.said, (Said{L"tell warning: Please load file first !"}));
    Write(prog_ + L"\\bg_main.png", "picture");
    host_.said.clear();
    host_.answers = {false};
    machine_.Make(slot_, place_);
    EXPECT_EQ(host_.said, (Said{L"ask: Do you want to make this background ?"}));
    EXPECT_EQ(machine_.LastOutcome(), Outcome::Cancelled);
    EXPECT_TRUE(machine_.Idle());
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(driver::ReadFileBytes(installed_), "OLD");
    EXPECT_FALSE(driver::Exists(prog_ + L"\\fe_main_a.apt"));
}

TEST_F(Workflows, ViewSaysWhyThereIsNothingToShow) {
    StandIns();
    machine_.View(slot_, place_);
    Run();
    EXPECT_EQ(host_.said, (Said{L"status: Exporting file...",
                                L"tell warning: This file doesn't exist !", L"status: Status"}));
    ExitCode(L"stower.exe", 5);
    host_.said.clear();
    machine_.View(slot_, place_);
    Run();
    EXPECT_EQ(host_.said, (Said{L"status: Exporting file...",
                                std::wstring(L"tell stop: stower.exe failed (exit code 5).\n") +
                                    workflow::kExportFailed,
                                L"status: Status"}));
    EXPECT_EQ(Runs(), (std::vector<std::wstring>{L"stower.exe", L"stower.exe"}));
}

TEST_F(Workflows, MakeMotelleEndsWhenTheFramesCannotBeReplaced) {
    StandIns();
    ExitCode(L"glazier.exe", 1);
    machine_.MakeMotelle(place_);
    Run();
    EXPECT_EQ(host_.said, (Said{std::wstring(L"tell stop: glazier.exe failed (exit code 1).\n") +
                                workflow::kMotelleFailed}));
    EXPECT_EQ(Runs().size(), 1u);  // the pack run never started
}

// On a click a failed copy is told; at start-up it only shows in the status
// line, so that the window opens without waiting on a message.
TEST_F(Workflows, OverlaySwitchSaysWhenItCannotCopy) {
    const std::wstring back = root_ + L"data\\gui\\assets\\back\\";
    EXPECT_EQ(workflow::SwitchOverlay(true, place_, host_), Outcome::Succeeded);
    EXPECT_TRUE(MString::IsPlainFile(back + L"ani4.big"));
    EXPECT_EQ(workflow::SwitchOverlay(false, place_, host_), Outcome::Succeeded);
    EXPECT_FALSE(driver::Exists(back + L"ani1.big"));
    ASSERT_TRUE(DeleteFileW((prog_ + L"\\ani.big").c_str()));
    EXPECT_EQ(workflow::SwitchOverlay(true, place_, host_), Outcome::Failed);
    EXPECT_EQ(workflow::SwitchOverlay(true, place_, host_, workflow::Moment::StartUp),
              Outcome::Failed);
    ASSERT_EQ(host_.said.size(), 2u);
    EXPECT_EQ(host_.said[0].rfind(L"tell stop: ani1.big could not be copied: ", 0), 0u);
    EXPECT_EQ(host_.said[1], L"status: Motelle not switched off !");
    EXPECT_FALSE(driver::Exists(back + L"ani1.big"));
}

TEST_F(Workflows, RestoreAsksThenRemovesOrSaysWhyNot) {
    Write(installed_, "BIG");
    host_.answers = {false};
    EXPECT_EQ(workflow::Restore(slot_, place_, host_), Outcome::Cancelled);
    EXPECT_TRUE(driver::Exists(installed_));
    {
        // Held open by another program: the archive stays, and it is said.
        scoped::File held(CreateFileW(installed_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(workflow::Restore(slot_, place_, host_), Outcome::Failed);
    }
    EXPECT_TRUE(driver::Exists(installed_));
    EXPECT_EQ(workflow::Restore(slot_, place_, host_), Outcome::Succeeded);
    EXPECT_FALSE(driver::Exists(installed_));
    ASSERT_EQ(host_.said.size(), 6u);
    for (size_t i : {0, 1, 3})
        EXPECT_EQ(host_.said[i], L"ask: Do you want to restore EA ''Main Menu'' ?");
    EXPECT_EQ(host_.said[2].rfind(L"tell stop: The background could not be restored: ", 0), 0u);
    EXPECT_EQ(host_.said[4], L"status: EA Background Restored !");
    EXPECT_EQ(host_.said[5], L"tell none: EA Background Restored !");
}

// LOAD without its dialog: what is refused is said for what it is, a
// picture of another size is named by its size and fitted only when that is
// agreed, and the stored picture stays as it was otherwise.
TEST_F(Workflows, IntakeRefusesAndSaysWhy) {
    using workflow::OtherSize;
    using workflow::Taken;
    const std::wstring stored = prog_ + L"\\bg_main.png";
    const std::wstring picture = driver::DemoSample(L"bg_main.png");
    const std::wstring small = driver::DemoSample(L"bg_load.png");  // 1024 x 512
    Write(root_ + L"not a picture.png", "hello, not a picture");
    Write(stored, "OLD");
    cAlphaDIB image;
    EXPECT_EQ(workflow::TakePicture(image, root_ + L"not a picture.png", slot_, place_, host_,
                                    OtherSize::Ask),
              Taken::No);
    EXPECT_EQ(workflow::TakePicture(image, small, slot_, place_, host_, OtherSize::Refuse),
              Taken::WrongSize);
    host_.answers = {false};
    EXPECT_EQ(workflow::TakePicture(image, small, slot_, place_, host_, OtherSize::Ask),
              Taken::WrongSize);
    EXPECT_EQ(driver::ReadFileBytes(stored), "OLD");
    ASSERT_EQ(host_.said.size(), 3u);
    EXPECT_EQ(host_.said[0].rfind(L"tell stop: This file could not be read as a picture.", 0), 0u);
    EXPECT_EQ(host_.said[1],
              L"tell stop: The dimension must be 2048x768\nThe picture is 1024x512.");
    EXPECT_EQ(host_.said[2],
              L"ask: The dimension must be 2048x768\nThe picture is 1024x512.\n"
              L"Fit the picture to the background?");
    EXPECT_EQ(image.Handle(), nullptr) << "refused before it was decoded";

    // Where the stored picture should go lies a folder: nothing can be stored there.
    ASSERT_TRUE(DeleteFileW(stored.c_str()));
    ASSERT_TRUE(CreateDirectoryW(stored.c_str(), nullptr));
    host_.said.clear();
    EXPECT_EQ(workflow::TakePicture(image, picture, slot_, place_, host_, OtherSize::Ask),
              Taken::No);
    ASSERT_EQ(host_.said.size(), 1u);
    EXPECT_EQ(host_.said[0].rfind(L"tell stop: The picture could not be stored: ", 0), 0u);
    ASSERT_TRUE(RemoveDirectoryW(stored.c_str()));

    // The slot's size, with or without the fit: taken as it is.
    for (const OtherSize otherSize : {OtherSize::Refuse, OtherSize::Fit}) {
        host_.said.clear();
        DeleteFileW(stored.c_str());
        EXPECT_EQ(workflow::TakePicture(image, picture, slot_, place_, host_, otherSize),
                  Taken::Yes);
        EXPECT_TRUE(host_.said.empty());
        EXPECT_EQ(driver::ReadFileBytes(stored), driver::ReadFileBytes(picture));
    }

    // Yes: fitted to the whole slot (this line gives no used region).
    host_.said.clear();
    EXPECT_EQ(workflow::TakePicture(image, small, slot_, place_, host_, OtherSize::Ask),
              Taken::Yes);
    EXPECT_EQ(host_.said.size(), 1u);
    EXPECT_EQ(image.Width(), 2048);
    EXPECT_EQ(image.Height(), 768);
    cAlphaDIB back;
    ASSERT_TRUE(back.LoadPicture_File(stored));
    EXPECT_EQ(back.Width(), 2048);
    EXPECT_EQ(back.Height(), 768);
}

// The picture placed as the player says, and placed again from its file
// (the window's re-placing); what cannot be placed or stored leaves the
// stored picture as it was.
TEST_F(Workflows, IntakePlacesThePictureAndPlacesItAgain) {
    using workflow::Taken;
    const std::wstring stored = prog_ + L"\\bg_main.png";
    const std::wstring small = driver::DemoSample(L"bg_load.png");  // 1024 x 512
    cAlphaDIB original;
    ASSERT_TRUE(original.LoadPicture_File(small, 256, 256, false, 32));
    // What the stored picture must hold: this line's region is the whole slot.
    const auto placed = [&](const fit::Placement& p) {
        std::vector<std::uint8_t> slot(std::size_t{2048} * 768 * 4);
        const auto w = static_cast<std::uint32_t>(original.Width());
        const auto h = static_cast<std::uint32_t>(original.Height());
        EXPECT_EQ(fit::FitToSlot({original.BitsPointer(), std::size_t{w} * h * 4, w, h},
                                 {2048, 768}, {slot.data(), slot.size(), 2048, 768}, p),
                  fit::Error::None);
        return slot;
    };
    const auto storedPixels = [&] {
        cAlphaDIB back;
        if (!back.LoadPicture_File(stored, 256, 256, false, 32)) return std::vector<std::uint8_t>{};
        return std::vector<std::uint8_t>(back.BitsPointer(),
                                         back.BitsPointer() + std::size_t{2048} * 768 * 4);
    };
    const fit::Placement whole{fit::Mode::Fit, 30, 50, 0.5}, moved{fit::Mode::Fill, 10, 90, 2};
    cAlphaDIB image;
    EXPECT_EQ(
        workflow::TakePicture(image, small, slot_, place_, host_, workflow::OtherSize::Fit, whole),
        Taken::Yes);
    EXPECT_TRUE(storedPixels() == placed(whole));
    EXPECT_EQ(workflow::PlacePicture(image, small, slot_, place_, host_, moved), Taken::Yes);
    EXPECT_TRUE(storedPixels() == placed(moved));

    const auto before = driver::ReadFileBytes(stored);
    host_.said.clear();
    EXPECT_EQ(
        workflow::PlacePicture(image, small, slot_, place_, host_, {fit::Mode::Fill, 50, 50, 0.5}),
        Taken::No);
    EXPECT_EQ(workflow::PlacePicture(image, root_ + L"gone.png", slot_, place_, host_, moved),
              Taken::No);
    {
        // Held open by another program: the stored picture cannot be replaced.
        scoped::File held(
            CreateFileW(stored.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(workflow::PlacePicture(image, small, slot_, place_, host_, whole), Taken::No);
    }
    EXPECT_EQ(driver::ReadFileBytes(stored), before);
    ASSERT_EQ(host_.said.size(), 3u);
    EXPECT_EQ(host_.said[0],
              L"tell stop: The picture could not be fitted: the zoom must be "
              L"from 1 to 8 for fill.");
    EXPECT_EQ(host_.said[1].rfind(L"tell stop: This file could not be read as a picture.", 0), 0u);
    EXPECT_EQ(host_.said[2].rfind(L"tell stop: The picture could not be stored: ", 0), 0u);
}

// A game on a volume without 8.3 names, in folders with blanks at several
// levels and a letter beyond ASCII: the short-path function gives every path
// back as it is, and every workflow still does its work with the real tools.
class WithoutShortNames : public Workflows {
   protected:
    void SetUp() override {
        rootName_ = L"Jeux vid\u00e9o\\EA Sports\\FIFA 10";
        Workflows::SetUp();
        place_.shortPath = [](const std::wstring& path) { return path; };
    }
};

TEST_F(WithoutShortNames, EveryWorkflowDoesItsWork) {
    const std::wstring picture = driver::DemoSample(L"bg_main.png");
    ASSERT_TRUE(CopyFileW(picture.c_str(), (prog_ + L"\\bg_main.png").c_str(), FALSE));
    machine_.Make(slot_, place_);
    Run();
    ASSERT_EQ(machine_.LastOutcome(), Outcome::Succeeded) << host_.said.back().c_str();
    {
        // The installed archive shows the picture, pixel for pixel.
        const auto archive = driver::ReadFileBytes(installed_);
        ASSERT_TRUE(archive);
        const auto found = nested::FindFirstPicture(
            std::span(reinterpret_cast<const uint8_t*>(archive->data()), archive->size()));
        ASSERT_TRUE(found.ok());
        std::string why;
        const auto wanted = suite::ReadPictureFile(picture, why);
        ASSERT_TRUE(wanted) << why;
        EXPECT_EQ(found.value().picture.width, 2048u);
        EXPECT_TRUE(found.value().picture.bgra == wanted->bgra);
    }

    // VIEW of the installed archive: the viewer reads it by its whole path.
    machine_.View(slot_, place_);
    auto title = driver::WaitWindowTitle(L"peeker.exe", root_);
    ASSERT_TRUE(title);
    EXPECT_NE(title->find(L"fe_main_a.big"), std::wstring::npos) << title->c_str();
    EXPECT_NE(title->find(L"(2048 x 768)"), std::wstring::npos) << title->c_str();
    driver::EndProcesses(L"peeker.exe", root_);

    // RESTORE, then VIEW exports the game's own from the game's archive.
    EXPECT_EQ(workflow::Restore(slot_, place_, host_), Outcome::Succeeded);
    EXPECT_FALSE(driver::Exists(installed_));
    machine_.View(slot_, place_);
    Run();
    EXPECT_EQ(machine_.LastOutcome(), Outcome::Succeeded) << host_.said.back().c_str();
    title = driver::WaitWindowTitle(L"peeker.exe", root_);
    ASSERT_TRUE(title);
    EXPECT_NE(title->find(L"ex.big"), std::wstring::npos) << title->c_str();

    // The overlay switch both ways, and Make Motelle.
    const std::wstring back = root_ + L"data\\gui\\assets\\back\\";
    EXPECT_EQ(workflow::SwitchOverlay(true, place_, host_), Outcome::Succeeded);
    EXPECT_TRUE(MString::IsPlainFile(back + L"ani4.big"));
    EXPECT_EQ(workflow::SwitchOverlay(false, place_, host_), Outcome::Succeeded);
    EXPECT_FALSE(driver::Exists(back + L"ani4.big"));
    host_.said.clear();
    machine_.MakeMotelle(place_);
    Run();
    EXPECT_EQ(host_.said, (Said{L"tell information: Motelle made !"}));
    const auto made = driver::ReadFileBytes(prog_ + L"\\ani1.big");
    ASSERT_TRUE(made);
    EXPECT_EQ(driver::ReadFileBytes(back + L"ani1.big"), made);
}

// A game in a folder only an administrator may change: every write that is
// refused says which folder it is and that Pennaway must be started as
// administrator, and nothing is lost. At start-up the overlay switch only
// says so in the status line.
TEST_F(Workflows, WritesRefusedForLackOfRightsAskForAnAdministrator) {
    const std::wstring back = root_ + L"data\\gui\\assets\\back";
    const std::wstring picture = driver::DemoSample(L"bg_main.png");
    cAlphaDIB image;
    struct Case {
        const char* name;
        std::wstring folder;  // the one that refuses writes
        std::function<void()> run;
        std::wstring says;  // how the last thing said begins
    };
    const Case cases[] = {
        {"load", prog_,
         [&] {
             workflow::TakePicture(image, picture, slot_, place_, host_,
                                   workflow::OtherSize::Refuse);
         },
         L"administrator: The picture could not be stored: "},
        {"make", back, [&] { machine_.Make(slot_, place_); },
         L"administrator: big.big could not be copied: "},
        {"restore", back, [&] { workflow::Restore(slot_, place_, host_); },
         L"administrator: The background could not be restored"},
        {"overlay off", back, [&] { workflow::SwitchOverlay(true, place_, host_); },
         L"administrator: ani1.big could not be copied: "},
        {"overlay on", back, [&] { workflow::SwitchOverlay(false, place_, host_); },
         L"administrator: ani9.big could not be removed."},
        {"overlay at start-up", back,
         [&] { workflow::SwitchOverlay(true, place_, host_, workflow::Moment::StartUp); },
         L"status: Motelle: run as administrator"},
        {"make motelle", prog_,
         [&] {
             machine_.MakeMotelle(place_);
             Run();
         },
         L"administrator: glazier.exe failed (exit code 1).\nMotelle could not be made."},
    };
    Write(prog_ + L"\\bg_main.png", "stored");
    Write(installed_, "OLD");
    Write(back + L"\\ani9.big", "ANI");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.said.clear();
        {
            driver::WriteProtected protect(c.folder);
            if (!protect.Protected()) GTEST_SKIP() << "no folder can be write-protected here";
            c.run();
        }
        ASSERT_FALSE(host_.said.empty());
        const std::wstring& said = host_.said.back();
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said.c_str();
        if (said.rfind(L"administrator: ", 0) == 0) {
            EXPECT_NE(said.find(L"\n\nWindows does not let Pennaway write into the folder\n" +
                                c.folder + L"\nPennaway must be started as administrator"),
                      std::wstring::npos)
                << said.c_str();
        }
        EXPECT_EQ(driver::ReadFileBytes(prog_ + L"\\bg_main.png"), "stored");
        EXPECT_EQ(driver::ReadFileBytes(installed_), "OLD");
        EXPECT_EQ(driver::ReadFileBytes(back + L"\\ani9.big"), "ANI");
        EXPECT_FALSE(driver::Exists(back + L"\\ani1.big"));
    }
}

}  // namespace
