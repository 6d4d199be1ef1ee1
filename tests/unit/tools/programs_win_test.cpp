// glazier.exe, stower.exe and peeker.exe run as Pennaway runs them: started
// in the program folder of a game root whose name has a blank, with the
// parameter texts of workflow/command_lines.cpp and short paths.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "catalogue/catalogue.h"
#include "formats/big.h"
#include "formats/fsh.h"
#include "formats/nested.h"
#include "workflow/command_lines.h"
#include "workflow/product_check.h"
#include "imaging/alpha_dib.h"
#include "tools/suite/pixels.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using catalogue::BackgroundEntry;

std::wstring FromUnix(const std::string& unixPath) {
    std::wstring w = L"Z:" + std::wstring(unixPath.begin(), unixPath.end());
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

const std::wstring kBin = FromUnix(PW_BINARY_DIR "/bin");

std::wstring ShortPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetShortPathNameW(path.c_str(), buffer, MAX_PATH + 1);
    return n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(buffer, n);
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::wstring> Listing(const fs::path& folder) {
    std::set<std::wstring> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.insert(item.path().filename().wstring());
    return names;
}

struct Ran {
    DWORD code = 0xFFFF;
    std::string err;
};

// Starts `tool` with `params` (leading blank included) in `folder` and waits;
// the tool is taken from bin/, or from `binFolder` when given.
Ran RunTool(const std::wstring& tool, const std::wstring& params, const fs::path& folder,
            const std::wstring& binFolder = kBin) {
    // Under Wine the first program that needs the desktop starts its process,
    // which keeps that program's standard handles open: start it from here,
    // before a tool holding the capture file can.
    GetDesktopWindow();
    const fs::path errFile = folder.parent_path() / L"stderr.txt";
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE err = CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = err;
    si.hStdOutput = err;
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + binFolder + L"\\" + tool + L"\"" + params;
    Ran ran;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                       &si, &pi)) {
        WaitForSingleObject(pi.hProcess, 60000);
        GetExitCodeProcess(pi.hProcess, &ran.code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(err);
    const Bytes text = ReadAll(errFile);
    ran.err.assign(text.begin(), text.end());
    // The tool's process may still hold the file for a moment after it ends.
    std::error_code ec;
    for (int i = 0; i < 10 && !fs::remove(errFile, ec) && ec; ++i) Sleep(50);
    return ran;
}

// A fresh game root named with a blank, holding the demo install's program
// folder files and game data as the build made them.
struct Install {
    fs::path root, program;
    explicit Install(const char* name) {
        const fs::path base = fs::path(FromUnix(PW_BINARY_DIR "/tools tests")) / name;
        fs::remove_all(base);
        root = base / L"FIFA 10";
        program = root / L"TOLV" / L"PNWY";
        fs::create_directories(base);
        fs::copy(FromUnix(PW_BINARY_DIR "/bin/demo-extra"), root, fs::copy_options::recursive);
        fs::create_directories(root / L"data" / L"gui" / L"assets" / L"back" / L"load");
    }
    std::wstring GameRoot() const { return root.wstring() + L"\\"; }
};

BackgroundEntry Slot(const std::wstring& dataLine, const std::wstring& suffix) {
    BackgroundEntry e;
    catalogue::ApplyDataLine(e, dataLine);
    e[BackgroundEntry::Suffix] = suffix;
    return e;
}

const BackgroundEntry kMain = Slot(
    L"bg_main.png,2048,768,main.fsh,bgback,fe_main,fe_back.big,data\\gui\\assets\\back\\", L"_a");
const BackgroundEntry kLoad = Slot(
    L"bg_load.png,1024,512,load.fsh,bgload,fe_load,fe_back.big,data\\gui\\assets\\back\\load\\",
    L"_0");

// The picture as the engine reads it, straight and top row first.
fsh::Picture EnginePicture(const fs::path& file) {
    cAlphaDIB image;
    if (!image.LoadPicture_File(file.wstring())) return {};
    return suite::FromPremultipliedBottomUp(
        uint32_t(image.Width()), uint32_t(image.Height()),
        {image.BitsPointer(), size_t(image.Width()) * 4 * image.Height()});
}

// The five runs of a build, one after another as the step timers start
// them, on a copy of the install; then the product check.
void Build(const BackgroundEntry& e) {
    Install install("build");
    const std::wstring stem = e.Stem();
    const std::wstring root = install.GameRoot();
    for (const wchar_t* ext : {L".apt", L".const", L".o"})
        fs::copy_file(install.program / (e[BackgroundEntry::OtherTemplate] + ext),
                      install.program / (stem + ext));
    fs::create_directories(root + e[BackgroundEntry::Path]);
    const fs::path archive = commands::InstalledArchive(e, root);
    fs::copy_file(install.program / L"big.big", archive);
    fs::copy_file(FromUnix(PW_BINARY_DIR "/bin/demo-samples/") + e[BackgroundEntry::PngName],
                  install.program / e[BackgroundEntry::PngName]);

    const Ran create = RunTool(L"glazier.exe", commands::Create(e), install.program);
    ASSERT_EQ(create.code, 0u) << create.err;
    const std::pair<const wchar_t*, std::wstring> runs[] = {
        {L"glazier.exe", commands::Pack(e, root, ShortPath)},
        {L"glazier.exe", commands::Remove(e, root, ShortPath)},
        {L"stower.exe", commands::Import(e, root, ShortPath)},
        {L"stower.exe", commands::Finish(e, root, ShortPath)},
    };
    for (const auto& [tool, params] : runs) {
        ASSERT_EQ(params.find(L"FIFA 10"), std::wstring::npos)
            << "short path expected: " << params.c_str();
        const Ran ran = RunTool(tool, params, install.program);
        ASSERT_EQ(ran.code, 0u) << ran.err;
        EXPECT_TRUE(ran.err.empty()) << ran.err;
    }
    const Bytes built = ReadAll(archive);
    const std::string narrowStem(stem.begin(), stem.end());
    EXPECT_TRUE(product::IsBuiltArchive(built, narrowStem, std::stoul(e[BackgroundEntry::Width]),
                                        std::stoul(e[BackgroundEntry::Height])));
    const auto shown = nested::FindFirstPicture(built);
    ASSERT_TRUE(shown);
    const fsh::Picture expected = EnginePicture(install.program / e[BackgroundEntry::PngName]);
    ASSERT_FALSE(expected.bgra.empty());
    EXPECT_TRUE(shown->picture.bgra == expected.bgra)
        << "picture differs from the engine's reading";
    // Nothing but the products is left in the folders.
    for (const auto& name : Listing(install.program))
        EXPECT_EQ(name.find(L".tmp"), std::wstring::npos);
    EXPECT_EQ(Listing(archive.parent_path()).size(),
              e[BackgroundEntry::Path].find(L"load") != std::wstring::npos ? 1u : 2u);
}

TEST(Programs, BuildOfTheMainSlotPassesTheProductCheck) {
    Build(kMain);
}
TEST(Programs, BuildOfTheLoadingSlotPassesTheProductCheck) {
    Build(kLoad);
}

TEST(Programs, ExportWritesTheStockBackgroundThatPeekerFinds) {
    Install install("export");
    const Ran ran = RunTool(L"stower.exe", commands::Export(kLoad, install.GameRoot(), ShortPath),
                            install.program);
    ASSERT_EQ(ran.code, 0u) << ran.err;
    const auto shown = nested::FindFirstPicture(ReadAll(install.program / L"ex.big"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->picture.width, 1024u);
    EXPECT_EQ(shown->picture.height, 512u);
}

TEST(Programs, OverlayPackMakesTheArchiveItNames) {
    Install install("overlay");
    const Ran replace = RunTool(L"glazier.exe", commands::ReplaceFrames(), install.program);
    ASSERT_EQ(replace.code, 0u) << replace.err;
    const Bytes container = ReadAll(install.program / L"Ani1.fsh");
    const char* ids[] = {"1   ", "4   ", "6   ", "9   "};
    for (int i = 0; i < 4; ++i) {
        const auto file = fsh::Read(container);
        ASSERT_TRUE(file);
        const auto index = fsh::FindEntry(*file, *fsh::MakeName(ids[i]));
        ASSERT_TRUE(index);
        const auto picture = fsh::DecodeEntry(*file, *index);
        const fsh::Picture expected =
            EnginePicture(install.program / (L"an" + std::to_wstring(i + 1) + L".png"));
        EXPECT_TRUE(picture && picture->bgra == expected.bgra) << ids[i];
    }
    const Ran pack = RunTool(L"glazier.exe", commands::PackOverlay(), install.program);
    ASSERT_EQ(pack.code, 0u) << pack.err;
    const Bytes archive = ReadAll(install.program / L"ani1.big");
    const auto dir = big::ReadDirectory(archive);
    ASSERT_TRUE(dir);
    ASSERT_EQ(dir->entries.size(), 1u);
    EXPECT_EQ(dir->entries[0].name, "ani1.fsh");
    const auto data = big::EntryData(archive, dir->entries[0]);
    EXPECT_EQ(Bytes(data.begin(), data.end()), ReadAll(install.program / L"Ani1.fsh"));
}

TEST(Programs, BadInputIsRefusedWithOneLineAndTouchesNothing) {
    Install install("refusals");
    std::ofstream(install.program / L"junk.big", std::ios::binary) << "BIGF this is no archive";
    struct Case {
        const wchar_t* tool;
        std::wstring params;
        DWORD code;
        const char* start;
    };
    const Case cases[] = {
        {L"glazier.exe", L"", 2, "glazier: usage"},
        {L"glazier.exe", L" -d junk.big j.apt", 1,
         "glazier: archive 'junk.big' is not a usable BIG file"},
        {L"glazier.exe", L" -d big.big k.apt", 1,
         "glazier: archive 'big.big' holds no entry 'k.apt'"},
        {L"glazier.exe", L" -p big.big missing.o", 1, "glazier: cannot read file 'missing.o'"},
        {L"glazier.exe", L" -c junk.big out.fsh an1.png \"1   \"", 1, "glazier: "},
        {L"glazier.exe", L" -r big.big an1.png \"1   \"", 1, "glazier: "},
        {L"stower.exe", L" /r junk.big", 1, "stower: archive 'junk.big' is not a usable BIG file"},
        {L"stower.exe", L" /i big.big missing.fsh missing.fsh", 1,
         "stower: cannot read file 'missing.fsh'"},
        {L"stower.exe", L" /e big.big nothing ex.big", 1,
         "stower: archive 'big.big' holds no entry 'nothing'"},
        {L"stower.exe", L" /x", 2, "stower: usage"},
    };
    std::map<std::wstring, Bytes> before;
    for (const auto& name : Listing(install.program))
        before[name] = ReadAll(install.program / name);
    for (const Case& c : cases) {
        const Ran ran = RunTool(c.tool, c.params, install.program);
        EXPECT_EQ(ran.code, c.code) << ran.err;
        EXPECT_EQ(ran.err.rfind(c.start, 0), 0u) << ran.err;
        // One line, ended.
        EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << ran.err;
        std::map<std::wstring, Bytes> after;
        for (const auto& name : Listing(install.program))
            after[name] = ReadAll(install.program / name);
        EXPECT_TRUE(after == before) << ran.err;
    }
}

// glazier reads PNG pictures with the engine's own inflater and CRC, never
// through the compression binding (under Wine, loading a zlib brings the
// window system along): a broken zlib beside it neither stops nor holds it.
// (Wine takes the zlib1.dll beside each program for this test, see
// CMakeLists.txt.)
TEST(Programs, GlazierReadsPngWithoutTheCompressionBinding) {
    Install install("binding");
    const DWORD started = GetTickCount();
    const Ran ran = RunTool(L"glazier.exe", L" -c main.fsh out.fsh an1.png \"1   \"",
                            install.program, kBin + L"\\glazier_binding_error");
    EXPECT_LT(GetTickCount() - started, 20000u) << "waited on a message box";
    EXPECT_EQ(ran.code, 0u) << ran.err;
    EXPECT_TRUE(ran.err.empty()) << ran.err;
    EXPECT_TRUE(std::filesystem::exists(install.program / "out.fsh"));
}

// The viewer: a window titled after the archive whose client area is the
// picture's size; bad input gives its line on stderr.
TEST(Programs, PeekerShowsThePictureInAWindowOfItsSize) {
    Install install("peeker");
    ASSERT_EQ(RunTool(L"stower.exe", commands::Export(kLoad, install.GameRoot(), ShortPath),
                      install.program)
                  .code,
              0u);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;  // as Pennaway starts its tools
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + kBin + L"\\peeker.exe\"" + commands::ShowExported();
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               install.program.c_str(), &si, &pi));
    struct Found {
        DWORD pid;
        HWND window;
    } found{pi.dwProcessId, nullptr};
    for (int i = 0; i < 300 && !found.window; ++i) {
        Sleep(100);
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                auto* f = reinterpret_cast<Found*>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == f->pid && IsWindowVisible(w)) {
                    f->window = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
    }
    ASSERT_NE(found.window, nullptr);
    wchar_t title[256] = {};
    GetWindowTextW(found.window, title, 256);
    EXPECT_EQ(std::wstring(title).rfind(L"peeker - ex.big - fe_load_0.fsh", 0), 0u) << title;
    RECT client{};
    GetClientRect(found.window, &client);
    EXPECT_LE(client.right, 1024);
    EXPECT_EQ(client.right * 512, client.bottom * 1024);  // proportions kept
    PostMessageW(found.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    const Ran bad = RunTool(L"peeker.exe", L" big.big", install.program);
    EXPECT_EQ(bad.code, 1u);
    EXPECT_EQ(bad.err.rfind("peeker: 'big.big' shows no picture", 0), 0u) << bad.err;
}

}  // namespace

namespace {

std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

}  // namespace

// On a volume without short names Pennaway hands the tools the long path in
// double quotes (commands::Argument): each tool reads the argument back
// whole, as CommandLineToArgvW splits the same line, and names it in its
// refusal.
TEST(Programs, QuotedArgumentsAreReadByThePlatformsRules) {
    Install install("quoted");
    const std::wstring game = install.GameRoot() + L"Jeux vid\u00e9o\\EA Sports\\";
    const std::wstring arguments[] = {
        game + L"missing.big",         // blanks at several levels, a letter beyond ASCII
        game + L"folder\\",            // a backslash before the closing quote
        game + L"say \"hi\" \\\".big"  // quotes inside, with backslashes before one
    };
    for (const std::wstring& argument : arguments) {
        const std::wstring quoted = commands::Argument(argument);
        struct Run {
            const wchar_t* tool;
            std::wstring params;
            int at;  // the archive's place among the arguments
        };
        const Run runs[] = {
            {L"peeker.exe", L" " + quoted, 1},
            {L"stower.exe", L" /r " + quoted, 2},
            {L"glazier.exe", L" -d " + quoted + L" j.apt", 2},
        };
        for (const auto& [tool, params, at] : runs) {
            int count = 0;
            LPWSTR* split = CommandLineToArgvW((std::wstring(tool) + params).c_str(), &count);
            ASSERT_NE(split, nullptr);
            const std::wstring platform = count > at ? split[at] : L"";
            LocalFree(split);
            EXPECT_EQ(platform, argument);
            const Ran ran = RunTool(tool, params, install.program);
            EXPECT_EQ(ran.code, 1u) << ran.err;
            EXPECT_NE(Wide(ran.err).find(L"'" + platform + L"'"), std::wstring::npos)
                << ran.err << " for " << std::string(platform.begin(), platform.end());
        }
    }
}
