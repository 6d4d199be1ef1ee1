// The player's way through the window with the suite's real tools on a fresh
// demo install: LOAD a picture, MAKE the background, and VIEW what the game
// will show, installed or stock.
#include "tools/driver/driver_win.h"
#include "e2e_test.h"

#include "app/control_ids.h"
#include "formats/big.h"
#include "util/scoped_win.h"

#include <algorithm>
#include <span>
#include <thread>

using namespace driver;

namespace {

// The title of a visible top-level window of a peeker.exe started from below
// `folder`, or nothing after the timeout.
std::optional<std::wstring> WaitPeekerTitle(const std::wstring& folder, Millis timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (!IsWindowVisible(w)) continue;
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            const scoped::Handle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
            if (!p.get()) continue;
            const bool ours = RunsFrom(p.get(), L"peeker.exe", folder);
            if (ours) return Text(w);
        }
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

class RealTools : public FreshInstallTest {
protected:
    void TearDown() override { EndProcesses(L"peeker.exe", root_); }
};

TEST_F(RealTools, LoadThenMakeInstallsThePicturePixelExact) {
    const std::wstring picture = DemoSample(L"bg_main.png");
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 1);
    ASSERT_TRUE(app_->AnswerOpenDialog(picture));
    ASSERT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));

    ClickPictureButton(form, 2);
    auto confirm = app_->WaitMessageBox(20s);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text, L"Do you want to make this background ?");
    app_->Answer(*confirm, L"Yes");
    // The window stays disabled until the tools are through.
    bool sawDisabled = false;
    std::optional<MessageBoxInfo> closing;
    while (!closing) {
        sawDisabled = sawDisabled || !IsWindowEnabled(form);
        closing = app_->WaitMessageBox(10ms);
        if (!closing && !app_->Running()) break;
    }
    ASSERT_TRUE(closing);
    EXPECT_TRUE(sawDisabled);
    EXPECT_EQ(closing->text, L"Background Made ! Enjoy !");
    EXPECT_EQ(closing->icon, Icon::Information);
    app_->Answer(*closing, L"OK");
    EXPECT_FALSE(app_->WaitMessageBox(1500ms)) << "the closing message came twice";
    EXPECT_TRUE(IsWindowEnabled(form));
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Background Made ! Enjoy !");

    // The game's archive holds the slot's files and the picture, pixel for pixel.
    const auto archive = ReadFileBytes(installed_);
    ASSERT_TRUE(archive);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(archive->data()),
                                         archive->size());
    const auto directory = big::ReadDirectory(bytes);
    ASSERT_TRUE(directory.ok());
    std::vector<std::string> names;
    for (const auto& e : directory.value().entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fe_main_a.apt", "fe_main_a.const",
                                               "fe_main_a.fsh", "fe_main_a.o"}));
    ExpectHoldsPicture(*archive, picture);

    // The stem's files stay in the program folder for the next build.
    for (const wchar_t* stem : {L"fe_main_a.apt", L"fe_main_a.const", L"fe_main_a.o",
                                L"fe_main_a.fsh"})
        EXPECT_TRUE(Exists(prog_ + L"\\" + stem)) << testing::PrintToString(std::wstring(stem));

    // VIEW shows the new background straight from the game's folder.
    ClickPictureButton(form, 3);
    const auto title = WaitPeekerTitle(root_);
    ASSERT_TRUE(title);
    EXPECT_TRUE(Contains(*title, L"fe_main_a.big")) << testing::PrintToString(*title);
    EXPECT_TRUE(Contains(*title, L"(2048 x 768)")) << testing::PrintToString(*title);
}

TEST_F(RealTools, ViewOfAStockBackgroundExportsItFromTheGameArchive) {
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 3);
    const auto title = WaitPeekerTitle(root_);
    ASSERT_TRUE(title);
    EXPECT_TRUE(Contains(*title, L"ex.big")) << testing::PrintToString(*title);
    EXPECT_TRUE(Contains(*title, L"(2048 x 768)")) << testing::PrintToString(*title);
    EXPECT_FALSE(app_->WaitMessageBox(500ms));
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Ready");
    EXPECT_FALSE(Exists(installed_));
}

}  // namespace
