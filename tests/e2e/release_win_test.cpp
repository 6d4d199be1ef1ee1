// The release as a player gets it: the zip that scripts/release makes,
// unpacked into a stand-in game folder that had no TOLV. It holds what the
// game folder expects and nothing else, its programs say what they are, and
// Pennaway starts from it, LOADs and MAKEs.
#include "tools/driver/driver_win.h"
#include "e2e_test.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <span>

#include "app/control_ids.h"
#include "formats/big.h"

using namespace driver;

namespace {

// Every file below `root`, as paths relative to it with forward slashes.
std::vector<std::string> FilesBelow(const std::wstring& root) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.is_regular_file())
            files.push_back(e.path().lexically_relative(root).generic_string());
    }
    // Directory iteration has no fixed order, so sorting is what lets a caller compare the result
    // with a written list. The order is by character code, capitals before small letters:
    // Ani1.fsh, then Pennaway.exe, then an1.png.
    std::sort(files.begin(), files.end());
    return files;
}

// A string of the program's version resource (US English, Unicode).
std::wstring VersionString(const std::wstring& exe, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    // A file without a version resource gives an empty string, as does a missing name, so callers
    // see a failed comparison and need no separate error path.
    if (size == 0) return L"";
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) return L"";
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        return L"";
    // The reported length counts the closing null: "Pennaway" comes back as 9 and 8 characters are
    // kept. The test for 0 stops the unsigned length from wrapping. The text is copied because
    // value points into block, which ends with this function.
    return std::wstring(value, length > 0 ? length - 1 : 0);
}

// The program's manifest text, or nothing.
std::string Manifest(const std::wstring& exe) {
    // Mapped as data only, so none of the program's code runs.
    HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!m) return "";
    std::string text;
    if (HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        if (HGLOBAL g = LoadResource(m, r)) {
            // A resource carries no closing null, so its size has to come from SizeofResource. The
            // copy must be made before FreeLibrary unmaps it.
            text.assign(static_cast<const char*>(LockResource(g)), SizeofResource(m, r));
        }
    }
    FreeLibrary(m);
    return text;
}

class Release : public FreshInstallTest {
   protected:
    void SetUp() override {
        root_ = FreshInstall(TestName(), ReleaseTemplate());
        prog_ = ProgramFolder(root_);
        installed_ = root_ + L"\\data\\gui\\assets\\back\\fe_main_a.big";
        // Setting 2 is the check box; 0 starts the program with it unticked, whereas with nothing
        // stored it would be ticked.
        SetSetting(L"2", L"0");
    }
};

TEST_F(Release, HoldsTheProgramsWithTheirFilesAndNothingElse) {
    std::vector<std::string> release;
    // FilesBelow gives paths relative to TOLV. Putting the same prefix back on each one leaves the
    // sorted order as it was.
    for (const auto& f : FilesBelow(root_ + L"\\TOLV")) release.push_back("TOLV/" + f);
    EXPECT_EQ(release,
              (std::vector<std::string>{
                  "TOLV/PNWY/Ani1.fsh",   "TOLV/PNWY/Pennaway.exe", "TOLV/PNWY/an1.png",
                  "TOLV/PNWY/an2.png",    "TOLV/PNWY/an3.png",      "TOLV/PNWY/an4.png",
                  "TOLV/PNWY/ani.big",    "TOLV/PNWY/bgback.apt",   "TOLV/PNWY/bgback.const",
                  "TOLV/PNWY/bgback.o",   "TOLV/PNWY/bgload.apt",   "TOLV/PNWY/bgload.const",
                  "TOLV/PNWY/bgload.o",   "TOLV/PNWY/big.big",      "TOLV/PNWY/data.ini",
                  "TOLV/PNWY/links.ini",  "TOLV/PNWY/load.fsh",     "TOLV/PNWY/main.fsh",
                  "TOLV/PNWY/name.ini",   "TOLV/PNWY/online.fsh",   "TOLV/PNWY/play.fsh",
                  "TOLV/PNWY/readme.txt", "TOLV/PNWY/squad.fsh",    "TOLV/PNWY/zlib1.dll",
                  "TOLV/glazier.exe",     "TOLV/peeker.exe",        "TOLV/stower.exe",
              }));

    // The version is read from the main program, not written here, so a new version needs no edit.
    // It must not be empty, or four programs without any version would agree with each other.
    const std::wstring version = VersionString(prog_ + L"\\Pennaway.exe", L"ProductVersion");
    EXPECT_FALSE(version.empty());
    for (const wchar_t* exe :
         {L"PNWY\\Pennaway.exe", L"glazier.exe", L"stower.exe", L"peeker.exe"}) {
        const std::wstring path = root_ + L"\\TOLV\\" + exe;
        SCOPED_TRACE(testing::PrintToString(std::wstring(exe)));
        EXPECT_EQ(VersionString(path, L"ProductName"), L"Pennaway");
        EXPECT_EQ(VersionString(path, L"ProductVersion"), version);
        EXPECT_EQ(VersionString(path, L"FileVersion"), version);
        EXPECT_FALSE(VersionString(path, L"FileDescription").empty());
        // With index -1 and no output arrays the call extracts nothing and returns the number of
        // icons.
        EXPECT_EQ(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1u) << "one icon";
    }
    // Plain text searches, so the exact wording of the manifest counts. "<dpiAware" is left open
    // because attributes may follow the element's name.
    const std::string manifest = Manifest(prog_ + L"\\Pennaway.exe");
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);

    // The readme names the same version.
    const auto readme = ReadFileBytes(prog_ + L"\\readme.txt");
    ASSERT_TRUE(readme);
    // Character by character narrowing is enough for a version of plain ASCII digits and dots.
    const std::string narrow(version.begin(), version.end());
    // Searching backwards from position 0 can match only at the start, so this means "begins
    // with". The line end belongs to the match: a readme for 1.0.1 does not pass for 1.0.
    EXPECT_EQ(readme->rfind("Pennaway " + narrow + "\r\n", 0), 0u);
}

TEST_F(Release, StartsLoadsAndMakesABackgroundPixelExact) {
    const std::wstring picture = DemoSample(L"bg_main.png");
    HWND form = Start();
    ASSERT_TRUE(form) << "the install check or the start failed";

    ClickPictureButton(form, 1);
    ASSERT_TRUE(app_->AnswerOpenDialog(picture));
    // The size label changes from its first text once the picture is loaded; waiting for it keeps
    // the next click from coming too early.
    ASSERT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
    ClickPictureButton(form, 2);
    auto confirm = app_->WaitMessageBox(20s);
    ASSERT_TRUE(confirm);
    app_->Answer(*confirm, L"Yes");
    // The work is done between the two boxes, hence the longer wait. The archive is read only
    // after the closing box has appeared.
    auto closing = app_->WaitMessageBox(60s);
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->text, L"Background Made ! Enjoy !");
    app_->Answer(*closing, L"OK");

    const auto archive = ReadFileBytes(installed_);
    ASSERT_TRUE(archive);
    ExpectHoldsPicture(*archive, picture);
}

}  // namespace
