// What the end-to-end test files share on top of the driver.
#pragma once

#include "tools/driver/driver_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace driver {

// "Suite_Name" of the running test, fit for a folder name.
inline std::wstring TestName() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::wstring w;
    for (char c : name) w += (c == '/' ? L'_' : static_cast<wchar_t>(c));
    return w;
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
