// Pennaway without its window, on a fresh demo install: MAKE from the
// command line installs the picture pixel-exact, and every refusal gives its
// message and exit code on the console, never a message box.
#include <gtest/gtest.h>

#include "e2e_test.h"
#include "fit_pictures.h"
#include "webp_pictures.h"
#include "tools/driver/driver_win.h"

using namespace driver;

namespace {

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// Each wide character is cut down to one char with no real conversion, so this suits ASCII text
// and serves only the failure messages here.
std::string Narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Every test gets the members root_, prog_ and installed_ from the base fixture: the game's
// folder, the program's folder and the installed background archive.
class CommandLine : public FreshInstallTest {
   protected:
    // A run that does not end within 60 seconds is recorded as a failure, but the helper still has
    // to return a value. It then gives exit code 0xFFFF with empty output, which matches none of
    // the codes 0, 1 and 2 the tests expect.
    CommandResult Run(const std::wstring& args) {
        auto result = RunCommand(AppExe(root_), args, 60s);
        EXPECT_TRUE(result) << "did not end: " << Narrow(args);
        return result.value_or(CommandResult{0xFFFF, {}, {}});
    }
    // Adds the quotes only and escapes nothing, so the path must not hold a quote or end in a
    // backslash, which would swallow the closing quote.
    static std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }
};

TEST_F(CommandLine, MakeInstallsThePicturePixelExact) {
    const std::wstring picture = DemoSample(L"bg_main.png");
    // The name is given in lower case on purpose: the listed name is "Main Menu", so this also
    // shows that case does not matter.
    const CommandResult r = Run(L"--make \"main menu\" " + Quoted(picture));
    EXPECT_EQ(r.exitCode, 0u) << Narrow(r.err);
    // The question is printed with its answer already filled in, since nothing is typed. The whole
    // output is compared, line ends included.
    EXPECT_EQ(r.out,
              L"Do you want to make this background ? Yes\r\nMaking File...\r\n"
              L"Background Made ! Enjoy !\r\n");
    EXPECT_EQ(r.err, L"");
    // The picture has the slot's size already, so the stored copy must equal the source byte for
    // byte.
    EXPECT_EQ(ReadFileBytes(prog_ + L"\\bg_main.png"), ReadFileBytes(picture));

    const auto archive = ReadFileBytes(installed_);
    ASSERT_TRUE(archive);
    ExpectHoldsPicture(*archive, picture);
}

TEST_F(CommandLine, RestoreListAndHelp) {
    ASSERT_TRUE(WriteFileBytes(installed_, "BIG"));
    CommandResult r = Run(L"--restore \"Main Menu\"");
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.out,
              L"Do you want to restore EA ''Main Menu'' ? Yes\r\nEA Background Restored !\r\n");
    EXPECT_FALSE(Exists(installed_));

    r = Run(L"--list");
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.out,
              L"Main Menu (2048x768)\r\nMain Menu Night (2048x768)\r\nPlay Now (2048x768)\r\n"
              L"Squad Management (2048x768)\r\nOnline Lounge (2048x768)\r\n"
              L"Loading Screen (1024x512)\r\n");

    r = Run(L"--help");
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_TRUE(Contains(r.out, L"Pennaway.exe --make \"<background name>\" <picture file>"));
    EXPECT_TRUE(Contains(r.out, L"[--fit [fill|fit|stretch]] [--at X,Y] [--zoom Z]"));
    EXPECT_EQ(r.err, L"");
}

// Each refusal: its exit code, a line that says why on stderr, and nothing
// changed in the game.
struct Refusal {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    // %SMALL%, %HUGE% and %GIANT% are filled in too. All but %ROOT% bring their own quotes; a row
    // using %ROOT% must quote the path itself.
    std::wstring args;  // %PICTURE% and %ROOT% stand for paths of the test
    DWORD exitCode;
    std::wstring says;
    bool usage;  // the usage follows
};

class CommandLineRefusal : public CommandLine, public testing::WithParamInterface<Refusal> {};

TEST_P(CommandLineRefusal, SaysWhyAndChangesNothing) {
    const Refusal& c = GetParam();
    ASSERT_TRUE(WriteFileBytes(root_ + L"\\notes.png", "not a picture at all"));
    // A known content that any write or restore would disturb; it is compared again after the run.
    ASSERT_TRUE(WriteFileBytes(installed_, "OLD"));
    std::wstring args = c.args;
    // Replaces the first occurrence only and leaves the arguments alone when the key is absent, so
    // every key can be tried on every row.
    auto replace = [&](const std::wstring& key, const std::wstring& value) {
        if (const size_t at = args.find(key); at != std::wstring::npos)
            args.replace(at, key.size(), value);
    };
    replace(L"%PICTURE%", Quoted(DemoSample(L"bg_main.png")));
    replace(L"%SMALL%", Quoted(DemoSample(L"bg_load.png")));
    replace(L"%ROOT%", root_);
    const std::wstring huge = root_ + L"\\huge.png", giant = root_ + L"\\giant.png";
    ASSERT_TRUE(WriteFileBytes(huge, fitpics::PngNamingItsSize(8000, 8000, 6)));
    ASSERT_TRUE(WriteFileBytes(giant, fitpics::PngNamingItsSize(30000, 30000, 0)));
    replace(L"%HUGE%", Quoted(huge));
    replace(L"%GIANT%", Quoted(giant));
    const CommandResult r = Run(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_TRUE(Contains(r.err, c.says)) << Narrow(r.err);
    // Compared both ways: the usage must appear where the row asks for it and must be absent
    // elsewhere.
    EXPECT_EQ(Contains(r.err, L"Usage:"), c.usage) << Narrow(r.err);
    EXPECT_EQ(ReadFileBytes(installed_), "OLD");
    EXPECT_FALSE(Exists(prog_ + L"\\bg_main.png"));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineRefusal,
    testing::Values(
        Refusal{"unknown_option", L"--bogus", 2, L"Unknown option: --bogus\r\n", true},
        Refusal{"make_without_picture", L"--make \"Main Menu\"", 2,
                L"--make takes a background name and a picture file.", true},
        Refusal{"unknown_background", L"--make \"Main Menus\" %PICTURE%", 2,
                L"No background is called \"Main Menus\"", true},
        Refusal{"wrong_size", L"--make \"Main Menu\" %SMALL%", 1,
                L"The dimension must be 2048x768\r\nThe picture is 1024x512.\r\n"
                L"Add --fit to fit the picture to the background.\r\n",
                false},
        // Named from its header: decoding its few bytes of image
        // data would have said it was damaged.
        Refusal{"wrong_size_from_the_header", L"--make \"Main Menu\" %HUGE%", 1,
                L"The dimension must be 2048x768\r\nThe picture is 8000x8000.\r\n", false},
        Refusal{"over_the_limits", L"--make \"Main Menu\" %GIANT% --fit", 1,
                L"This file could not be read as a picture.\r\n"
                L"PNG: the picture is larger than allowed\r\n",
                false},
        Refusal{"not_a_picture", L"--make \"Main Menu\" \"%ROOT%\\notes.png\"", 1,
                L"This file could not be read as a picture.", false},
        Refusal{"restore_unknown", L"--restore Nowhere", 2, L"No background is called", true},
        // The placement's refusals, before anything is read.
        Refusal{"fit_unknown_mode", L"--make \"Main Menu\" %SMALL% --fit cover", 2,
                L"--fit takes fill, fit or stretch, not \"cover\".\r\n", true},
        Refusal{"at_without_fit", L"--make \"Main Menu\" %SMALL% --at 10,20", 2,
                L"--at needs --fit.\r\n", true},
        Refusal{"zoom_without_fit", L"--make \"Main Menu\" %SMALL% --zoom 2", 2,
                L"--zoom needs --fit.\r\n", true},
        Refusal{"fill_zoomed_out", L"--make \"Main Menu\" %SMALL% --fit --zoom 0.5", 2,
                L"The zoom must be from 1 to 8 for fill.\r\n", true},
        Refusal{"fit_zoomed_too_far", L"--make \"Main Menu\" %SMALL% --fit fit --zoom 8.5", 2,
                L"The zoom must be from 0.25 to 8 for fit.\r\n", true},
        Refusal{"point_off_the_picture", L"--make \"Main Menu\" %SMALL% --fit --at 101,50", 2,
                L"The point must be from 0 to 100 percent", true},
        Refusal{"point_not_numbers", L"--make \"Main Menu\" %SMALL% --fit --at left,top", 2,
                L"--at takes X,Y: two numbers from 0 to 100", true},
        Refusal{"point_one_number", L"--make \"Main Menu\" %SMALL% --fit fit --at 50", 2,
                L"--at takes X,Y", true},
        Refusal{"zoom_no_number", L"--make \"Main Menu\" %SMALL% --fit --zoom", 2,
                L"--zoom takes a number", true},
        Refusal{"stretch_with_a_point", L"--make \"Main Menu\" %SMALL% --fit stretch --at 5,5", 2,
                L"--at does not apply to --fit stretch.\r\n", true},
        Refusal{"fit_twice", L"--make \"Main Menu\" %SMALL% --fit --fit fit", 2,
                L"--fit is given twice.\r\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --fit: a picture of any size is fitted to the slot's used region, stored
// as PNG and built; one of the slot's size is taken as it is.
TEST_F(CommandLine, MakeFitsAnyPicture) {
    const std::wstring photo = root_ + L"\\photo.jpg", twin = root_ + L"\\twin.jpeg",
                       gif = root_ + L"\\wide.gif", small = root_ + L"\\small.png";
    ASSERT_TRUE(fitpics::PhoneJpeg(photo, false));
    ASSERT_TRUE(fitpics::PhoneJpeg(twin, true));
    // Reused for two files, so the GIF has to be saved before the second Draw replaces its pixels.
    cAlphaDIB picture;
    ASSERT_TRUE(fitpics::Draw(picture, 1500, 400));
    ASSERT_TRUE(picture.SaveToFile_GIF(gif));
    ASSERT_TRUE(fitpics::Draw(picture, 320, 200));  // smaller than the 1280 x 480 region
    ASSERT_TRUE(picture.SaveToFile_PNG(small));
    const std::wstring stored = prog_ + L"\\bg_main.png";
    std::vector<std::uint8_t> photoSlot;
    // The order matters: photo must come before twin, whose result is compared with photoSlot.
    // Each round overwrites the stored picture and the archive of the one before.
    for (const std::wstring& file : {photo, twin, gif, small}) {
        SCOPED_TRACE(Narrow(file));
        const CommandResult r = Run(L"--make \"Main Menu\" " + Quoted(file) + L" --fit");
        EXPECT_EQ(r.exitCode, 0u) << Narrow(r.err);
        EXPECT_EQ(r.err, L"");
        const auto slot = fitpics::Pixels(stored);
        // Compared inside EXPECT_TRUE so that a failure does not print whole pixel arrays.
        EXPECT_TRUE(slot == fitpics::ExpectedSlot(file));
        if (file == photo) photoSlot = slot;
        if (file == twin) {
            // A likeness measure, not equality, because two JPEG files compressed separately do
            // not decode to identical pixels.
            EXPECT_GT(fitpics::Psnr(slot, photoSlot), 30.0) << "turned upright";
        }
        const auto archive = ReadFileBytes(installed_);
        ASSERT_TRUE(archive);
        // Checked against the stored PNG and not the source file, whose pixels were changed by the
        // fitting.
        ExpectHoldsPicture(*archive, stored);
    }
    const std::wstring sample = DemoSample(L"bg_main.png");
    EXPECT_EQ(Run(L"--make \"Main Menu\" " + Quoted(sample) + L" --fit").exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(stored), ReadFileBytes(sample));  // byte for byte
}

// --fit with the WebP pictures a browser saves (lossy, lossless, lossy with
// alpha), read by the engine's own reader: the installed picture is the fit
// of what the reader made, and that is the reference decoder's picture.
TEST_F(CommandLine, MakeFitsWebpPictures) {
    struct Picture {
        const char* name;
        int tolerance;  // the reference premultiplied, and a lossy decode's rounding
        int storedTolerance;
    };
    const std::wstring stored = prog_ + L"\\bg_main.png";
    for (const Picture p :
         {Picture{"wall", 1, 0}, Picture{"wall_lossless", 1, 0}, Picture{"wall_alpha", 2, 1}}) {
        SCOPED_TRACE(p.name);
        const std::wstring file = webppics::Path(std::string(p.name) + ".webp");
        cAlphaDIB read;
        ASSERT_TRUE(read.LoadPicture_File(file, 256, 256, false, 32)) << read.LastLoadError();
        const int difference = webppics::LargestDifference(read, std::string(p.name) + ".pam");
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, p.tolerance);
        const CommandResult r = Run(L"--make \"Main Menu\" " + Quoted(file) + L" --fit");
        EXPECT_EQ(r.exitCode, 0u) << Narrow(r.err);
        EXPECT_EQ(r.err, L"");
        // Stored as a PNG, of straight colours: graded alpha comes back
        // within a step of the premultiplied fit.
        const auto slot = fitpics::Pixels(stored), want = fitpics::ExpectedSlot(file);
        ASSERT_EQ(slot.size(), want.size());
        int largest = 0;
        for (std::size_t i = 0; i < slot.size(); ++i)
            largest = std::max(largest, std::abs(int(slot[i]) - int(want[i])));
        EXPECT_LE(largest, p.storedTolerance);
        const auto archive = ReadFileBytes(installed_);
        ASSERT_TRUE(archive);
        ExpectHoldsPicture(*archive, stored);
    }
}

// JPEG is the engine's own: on a Windows whose platform reads no JPEG the
// phone's photo is fitted all the same, into the slot that the engine's
// decode gives (the test's own load of it is the engine's reader too), and
// the arithmetic-coded JPEG that reader refuses is refused by its name. On
// the full platform that one still loads, through the picture object.
TEST_F(CommandLine, MakeFitsAJpegByTheEnginesOwnReader) {
    const std::wstring photo = root_ + L"\\photo.jpg", arithmetic = fitpics::ArithmeticJpeg();
    ASSERT_TRUE(fitpics::PhoneJpeg(photo, false));
    const std::wstring stored = prog_ + L"\\bg_main.png";
    {
        const fitpics::WithoutPlatformJpeg noPlatform;
        const CommandResult r = Run(L"--make \"Main Menu\" " + Quoted(photo) + L" --fit");
        EXPECT_EQ(r.exitCode, 0u) << Narrow(r.err);
        EXPECT_EQ(r.err, L"");
        EXPECT_TRUE(fitpics::Pixels(stored) == fitpics::ExpectedSlot(photo));
        ASSERT_TRUE(DeleteFileW(stored.c_str()));
        const CommandResult refused =
            Run(L"--make \"Main Menu\" " + Quoted(arithmetic) + L" --fit");
        EXPECT_EQ(refused.exitCode, 1u);
        EXPECT_TRUE(Contains(refused.err,
                             L"This file could not be read as a picture.\r\n"
                             L"JPEG: arithmetic coding"))
            << Narrow(refused.err);
        EXPECT_FALSE(Exists(stored));
    }
    const CommandResult r = Run(L"--make \"Main Menu\" " + Quoted(arithmetic) + L" --fit");
    EXPECT_EQ(r.exitCode, 0u) << Narrow(r.err);
    EXPECT_EQ(r.err, L"");
    const auto slot = fitpics::Pixels(stored);
    EXPECT_FALSE(slot.empty());
    EXPECT_TRUE(slot == fitpics::ExpectedSlot(arithmetic));
}

// --fit's mode, point and zoom: the stored picture is the placement's, for
// each mode, a held and an unheld point, zoomed in and out.
TEST_F(CommandLine, MakePlacesThePicture) {
    const std::wstring wide = root_ + L"\\wide.png";
    cAlphaDIB picture;
    ASSERT_TRUE(fitpics::Draw(picture, 1500, 400));
    ASSERT_TRUE(picture.SaveToFile_PNG(wide));
    struct Case {
        std::wstring options;
        fit::Placement placement;
    };
    const Case cases[] = {
        {L"--fit fill --at 0,100 --zoom 2", {fit::Mode::Fill, 0, 100, 2}},
        {L"--zoom 1.5 --at 20,30 --fit", {fit::Mode::Fill, 20, 30, 1.5}},
        {L"--fit fit", {fit::Mode::Fit, 50, 50, 1}},
        {L"--fit fit --at 10,90 --zoom 0.5", {fit::Mode::Fit, 10, 90, 0.5}},
        {L"--fit stretch", {fit::Mode::Stretch, 50, 50, 1}},
    };
    const std::wstring stored = prog_ + L"\\bg_main.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.options));
        const CommandResult r = Run(L"--make \"Main Menu\" " + Quoted(wide) + L" " + c.options);
        EXPECT_EQ(r.exitCode, 0u) << Narrow(r.err);
        EXPECT_EQ(r.err, L"");
        EXPECT_TRUE(fitpics::Pixels(stored) == fitpics::ExpectedSlot(wide, c.placement));
    }
    const auto archive = ReadFileBytes(installed_);
    ASSERT_TRUE(archive);
    ExpectHoldsPicture(*archive, stored);
}

TEST_F(CommandLine, MissingToolIsTheInstallCheck) {
    ASSERT_TRUE(DeleteFileW((root_ + L"\\TOLV\\stower.exe").c_str()));
    const CommandResult r = Run(L"--make \"Main Menu\" \"" + DemoSample(L"bg_main.png") + L"\"");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.err, L"Missing " + root_ +
                         L"\\TOLV\\stower.exe\r\nMissing files ! Please re-install !\r\n");
    // Not even the question is printed, so the check for missing files comes before any work on
    // the picture.
    EXPECT_EQ(r.out, L"");
}

// --list only reads, so it answers while the window runs; the commands that
// change the game are refused and say what to do.
TEST_F(CommandLine, WhileTheWindowRunsListAnswersAndChangesAreRefused) {
    ASSERT_TRUE(WriteFileBytes(installed_, "OLD"));
    HWND form = Start();
    ASSERT_TRUE(form);
    CommandResult r = Run(L"--list");
    EXPECT_EQ(r.exitCode, 0u) << Narrow(r.err);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // output begins with the first background.
    EXPECT_EQ(r.out.rfind(L"Main Menu (2048x768)\r\n", 0), 0u) << Narrow(r.out);
    // The second element is spelled out as std::wstring because both elements of the list must
    // have one type.
    for (const std::wstring& args : {L"--make \"Main Menu\" " + Quoted(DemoSample(L"bg_main.png")),
                                     std::wstring(L"--restore \"Main Menu\"")}) {
        r = Run(args);
        EXPECT_EQ(r.exitCode, 1u) << Narrow(args);
        EXPECT_EQ(r.err,
                  L"Already running !\r\nClose Pennaway's window first, then run the command "
                  L"again.\r\n");
    }
    EXPECT_EQ(ReadFileBytes(installed_), "OLD");
    EXPECT_FALSE(Exists(prog_ + L"\\bg_main.png"));
    // The refused commands must also leave the running window alone.
    EXPECT_TRUE(app_->Running());
}

// A game in a folder only an administrator may change: the command says
// which folder and what to do, exits 1, and changes nothing.
TEST_F(CommandLine, RefusedWritesSayToStartAsAdministrator) {
    ASSERT_TRUE(WriteFileBytes(installed_, "OLD"));
    struct Case {
        std::wstring args, folder, says;
    };
    // The two commands fail at different places: make when it stores the picture in the program's
    // folder, restore when it has to remove the archive from the game's folder. Each case
    // therefore names the folder to protect and the message that goes with it.
    const Case cases[] = {
        {L"--make \"Main Menu\" " + Quoted(DemoSample(L"bg_main.png")), prog_,
         L"The picture could not be stored: "},
        {L"--restore \"Main Menu\"", root_ + L"\\data\\gui\\assets\\back",
         L"The background could not be restored"},
    };
    for (const Case& c : cases) {
        WriteProtected protect(c.folder);
        // Without real protection the commands would succeed and the checks below would fail for
        // the wrong reason, so the test is skipped.
        if (!protect.Protected()) GTEST_SKIP() << "no folder can be write-protected here";
        const CommandResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1u) << Narrow(c.args);
        EXPECT_TRUE(Contains(r.err, c.says)) << Narrow(r.err);
        // The folder must stand on a line of its own between the two parts of the message.
        EXPECT_TRUE(Contains(r.err, L"write into the folder\r\n" + c.folder +
                                        L"\r\nPennaway must be started as administrator"))
            << Narrow(r.err);
        EXPECT_TRUE(Contains(r.err, L"Start the command prompt as administrator")) << Narrow(r.err);
        EXPECT_EQ(ReadFileBytes(installed_), "OLD");
        EXPECT_FALSE(Exists(prog_ + L"\\bg_main.png"));
    }
}

// Started from a command prompt, a window program has no standard handles:
// it prints on the console it attaches to.
TEST_F(CommandLine, PrintsOnTheConsoleItWasStartedFrom) {
    const std::wstring screen = root_ + L"\\screen.txt";
    const std::wstring host =
        StandInTool().substr(0, StandInTool().rfind(L'\\')) + L"\\pw_console_host.exe";
    // The host takes the output file first, then the program and its arguments. It passes on the
    // program's exit code, so the 0 expected below is that of --list.
    const auto r = RunCommand(host, L"\"" + screen + L"\" \"" + AppExe(root_) + L"\" --list", 60s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode, 0u);
    const auto text = ReadFileBytes(screen);
    ASSERT_TRUE(text);
    // The first line has 20 characters, and the newline makes 21. The host ends rows with a bare
    // newline, unlike the CR LF seen through redirected output. Starting at 0 also shows that
    // nothing was printed before the list.
    EXPECT_EQ(text->substr(0, 21), "Main Menu (2048x768)\n");
    // The last background of the list, so the output reached the console to its end.
    EXPECT_NE(text->find("Loading Screen (1024x512)"), std::string::npos);
}

}  // namespace
