// Drives Pennaway through its window on the demo install, as the run command's
// headless mode shows it: LOAD of a picture, then MAKE, reporting each step.
// Pennaway is left running for the screenshot.
//   pw_rundemo GAME_ROOT PICTURE
#include "tools/driver/driver_win.h"

#include "app/control_ids.h"
#include "util/text.h"

#include <cstdio>

using namespace driver;

namespace {

int Fail(const char* what) {
    std::printf("failed: %s\n", what);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return Fail("usage: pw_rundemo GAME_ROOT PICTURE");
    const std::wstring root = argv[1], picture = argv[2];
    App app(AppExe(root));
    // The window stays for the screenshot, whatever the drive reaches.
    struct LeaveRunning {
        App& app;
        ~LeaveRunning() { app.Detach(); }
    } leave{app};
    HWND form = app.WaitMainWindow(30s);
    if (!form) return Fail("Pennaway's window did not appear");
    std::printf("window: \"%s\"\n", text::Utf8FromWide(Text(form)).c_str());
    std::printf("background: %s\n",
                text::Utf8FromWide(ComboItem(form, ComboSelection(form))).c_str());

    // LOAD ends with the size shown under the preview, or with a message.
    const std::wstring sizeBefore = Text(Control(form, ids::LSize));
    ClickPictureButton(form, 1);
    if (!app.AnswerOpenDialog(picture)) return Fail("no open-file dialog for LOAD");
    for (int i = 0; Text(Control(form, ids::LSize)) == sizeBefore; ++i) {
        if (auto box = app.WaitMessageBox(200ms)) {
            std::printf("LOAD said: %s\n", text::Utf8FromWide(box->text).c_str());
            app.Answer(*box, L"OK");
            return 1;
        }
        if (i == 150) return Fail("LOAD showed nothing");
    }
    std::printf("LOAD: %s, preview drawn, size %s\n", text::Utf8FromWide(picture).c_str(),
                text::Utf8FromWide(Text(Control(form, ids::LSize))).c_str());

    ClickPictureButton(form, 2);
    auto confirm = app.WaitMessageBox(20s);
    if (!confirm) return Fail("MAKE asked nothing");
    std::printf("MAKE asked: %s\n", text::Utf8FromWide(confirm->text).c_str());
    const auto start = std::chrono::steady_clock::now();
    app.Answer(*confirm, L"Yes");
    auto done = app.WaitMessageBox(120s);
    if (!done) return Fail("MAKE did not finish");
    const std::chrono::duration<double> took = done->foundAt - start;
    std::printf("MAKE said after %.2f s: %s\n", took.count(),
                text::Utf8FromWide(done->text).c_str());
    std::printf("status: %s\n", text::Utf8FromWide(Text(Control(form, ids::SS))).c_str());
    app.Answer(*done, L"OK");
    return done->text == L"Background Made ! Enjoy !" ? 0 : 1;
}
