// Measures the build through Pennaway's window on a fresh demo install:
//   - the time from answering Yes to the closing message, with the real tools;
//   - a build step waiting for a tool that stays for a while (a stand-in
//     glazier), during which measure-wait reads Pennaway's processor time.
// Run by hand: tests/e2e/measure-wait BUILD_DIR [PICTURE]
#include "tools/driver/driver_win.h"

#include <cstdio>

using namespace driver;

namespace {

bool AnswerNext(App& app, const wchar_t* button, std::wstring* text = nullptr) {
    auto box = app.WaitMessageBox(60s);
    if (!box) return false;
    if (text) *text = box->text;
    return app.Answer(*box, button);
}

// A picture of the slot's size: any PNG that the demo install carries will do
// when the build only needs a picture file to exist; the real tools need a
// real one, which the caller puts in place.
void TimeMake(const std::wstring& picture) {
    const std::wstring root = FreshInstall(L"bench_make");
    if (!CopyFileW(picture.c_str(), (ProgramFolder(root) + L"\\bg_main.png").c_str(), FALSE)) {
        std::printf("make: no picture at %ls, skipped\n", picture.c_str());
        return;
    }
    SetSetting(L"2", L"0");
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    if (!form) return;
    ClickPictureButton(form, 2);
    auto confirm = app.WaitMessageBox(20s);
    if (!confirm) return;
    // From the click on Yes to the closing message's first sight (the
    // driver looks every 20 ms).
    const auto start = std::chrono::steady_clock::now();
    app.Answer(*confirm, L"Yes");
    auto done = app.WaitMessageBox(60s);
    if (!done) {
        std::printf("make: no closing message\n");
        return;
    }
    const std::chrono::duration<double> took = done->foundAt - start;
    std::printf("make: %.3f s from Yes to \"%ls\"\n", took.count(), done->text.c_str());
    app.Answer(*done, L"OK");
}

void CpuWhileWaiting() {
    const std::wstring root = FreshInstall(L"bench_wait");
    const std::wstring glazier = root + L"\\TOLV\\glazier.exe";
    CopyFileW(StandInTool().c_str(), glazier.c_str(), FALSE);
    WriteFileBytes(glazier + L".sleep", "8000");
    SetSetting(L"2", L"0");
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    if (!form) return;
    WriteFileBytes(ProgramFolder(root) + L"\\bg_main.png", "picture");
    ClickPictureButton(form, 2);
    if (!AnswerNext(app, L"Yes")) return;
    std::printf("wait: a build step is waiting for a stand-in glazier\n");
    std::fflush(stdout);
    AnswerNext(app, L"OK");
}

}  // namespace

int main(int argc, char** argv) {
    CpuWhileWaiting();
    if (argc > 1) {
        std::wstring picture;
        for (const char* p = argv[1]; *p; ++p) picture += static_cast<wchar_t>(*p);
        TimeMake(picture);
    }
    return 0;
}
