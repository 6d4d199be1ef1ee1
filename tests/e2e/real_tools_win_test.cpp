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

// The title of the window of a peeker.exe started from below `folder`.
std::optional<std::wstring> WaitPeekerTitle(const std::wstring& folder) {
    return WaitWindowTitle(L"peeker.exe", folder);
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

// Make Motelle: the four frames packed into "ani1.big" beside the program
// and copied into the game's back folder.
TEST_F(RealTools, MakeMotelleInstallsTheOverlayArchive) {
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 7);
    const auto box = app_->WaitMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"Motelle made !");
    EXPECT_EQ(box->icon, Icon::Information);
    app_->Answer(*box, L"OK");
    EXPECT_EQ(Text(Control(form, ids::SS)), L"Status");  // Make Motelle sets no status

    const auto made = ReadFileBytes(back_ + L"ani1.big");
    ASSERT_TRUE(made);
    EXPECT_EQ(ReadFileBytes(prog_ + L"\\ani1.big"), made);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(made->data()),
                                         made->size());
    const auto directory = big::ReadDirectory(bytes);
    ASSERT_TRUE(directory.ok());
    ASSERT_EQ(directory.value().entries.size(), 1u);
    EXPECT_EQ(directory.value().entries[0].name, "ani1.fsh");
    const auto packed = big::EntryData(bytes, directory.value().entries[0]);
    const auto container = ReadFileBytes(prog_ + L"\\Ani1.fsh");
    ASSERT_TRUE(container);
    EXPECT_EQ(std::string(packed.begin(), packed.end()), *container);
}

}  // namespace
