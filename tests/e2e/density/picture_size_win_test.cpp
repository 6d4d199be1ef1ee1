// LOAD of a JPEG, which the platform's picture object decodes and measures
// in HIMETRIC, at the screen densities players use (100 % to 200 %): the
// picture keeps its size in pixels. Runs in a Wine prefix of its own (see
// CMakeLists.txt), since the density is a setting of the whole machine.
#include "tools/driver/driver_win.h"

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "imaging/alpha_dib.h"

using namespace driver;

namespace {

// The screen density that programs started from now on get; the one before
// comes back when the object goes.
class ScreenDensity {
   public:
    explicit ScreenDensity(DWORD dpi) { Set(dpi); }
    ~ScreenDensity() { Set(96); }
    ScreenDensity(const ScreenDensity&) = delete;
    ScreenDensity& operator=(const ScreenDensity&) = delete;

   private:
    static void Set(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi,
                        sizeof(dpi));
    }
};

TEST(ScreenDensities, JpegLoadsAtItsSizeInPixels) {
    const std::wstring root = FreshInstall(L"Density_JpegLoadsAtItsSizeInPixels");
    const std::wstring prog = ProgramFolder(root);
    // A 2048 x 768 JPEG of the demo's own picture, by the engine's writer.
    const std::wstring jpeg = root + L"\\pitch.jpg";
    {
        cAlphaDIB image;
        ASSERT_TRUE(image.LoadPicture_File(DemoSample(L"bg_main.png")));
        ASSERT_TRUE(image.SaveToFile_JPG(jpeg, 90, 0, false));
    }
    for (const DWORD dpi : {96, 120, 144, 168, 192}) {
        SCOPED_TRACE(dpi);
        DeleteFileW((prog + L"\\bg_main.png").c_str());
        SetSetting(L"2", L"0");
        const ScreenDensity density(dpi);
        App app(AppExe(root));
        HWND form = app.WaitMainWindow();
        ASSERT_TRUE(form);
        // The window was made at that density (a window that follows its
        // monitor's density reports none of its own).
        using DpiForWindow = UINT(WINAPI*)(HWND);
        const auto dpiFor = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
        if (const UINT seen = dpiFor ? dpiFor(form) : 0) {
            EXPECT_EQ(seen, dpi);
        }
        ASSERT_TRUE(app.DropFiles(form, {jpeg}));
        EXPECT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
        const auto refused = app.WaitMessageBox(500ms);
        EXPECT_FALSE(refused) << std::string(refused->text.begin(), refused->text.end());
        cAlphaDIB stored;
        ASSERT_TRUE(stored.LoadPicture_File(prog + L"\\bg_main.png"));
        EXPECT_EQ(stored.Width(), 2048);
        EXPECT_EQ(stored.Height(), 768);
        PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_TRUE(app.WaitExit());
    }
}

}  // namespace
