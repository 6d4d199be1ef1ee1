// What the end-to-end test files share on top of the driver.
#pragma once

#include "tools/driver/driver_win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "formats/nested.h"
#include "tools/suite/picture_file_win.h"

namespace driver {

// Asks `pred` every 20 ms until it holds (true) or the time is up (false).
template <class Pred>
bool WaitUntil(Millis timeout, Pred pred) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// "Suite_Name" of the running test, fit for a folder name.
inline std::wstring TestName() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::wstring w;
    for (char c : name) w += (c == '/' ? L'_' : static_cast<wchar_t>(c));
    return w;
}

// The first picture an installed archive holds is the picture file's,
// 2048 x 768 and pixel for pixel.
inline void ExpectHoldsPicture(const std::string& archive, const std::wstring& picture) {
    const auto found = nested::FindFirstPicture(
        std::span(reinterpret_cast<const uint8_t*>(archive.data()), archive.size()));
    ASSERT_TRUE(found.ok());
    std::string why;
    const auto wanted = suite::ReadPictureFile(picture, why);
    ASSERT_TRUE(wanted) << why;
    EXPECT_EQ(found.value().picture.width, 2048u);
    EXPECT_EQ(found.value().picture.height, 768u);
    EXPECT_TRUE(found.value().picture.bgra == wanted->bgra);
}

// A fresh demo install per test, with no overlay work at start-up unless a
// test asks for it; Start() runs Pennaway in it.
class FreshInstallTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = FreshInstall(TestName());
        prog_ = ProgramFolder(root_);
        back_ = root_ + L"\\data\\gui\\assets\\back\\";
        installed_ = back_ + L"fe_main_a.big";  // the Main Menu slot's archive
        SetSetting(L"2", L"0");
    }
    HWND Start(const std::vector<std::wstring>& env = {}) {
        app_ = std::make_unique<App>(AppExe(root_), env);
        return app_->WaitMainWindow();
    }

    std::wstring root_, prog_, back_, installed_;
    std::unique_ptr<App> app_;
};

}  // namespace driver
