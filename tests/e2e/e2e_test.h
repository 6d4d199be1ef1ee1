// What the end-to-end test files share on top of the driver.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace driver {

// "Suite_Name" of the running test, fit for a folder name.
inline std::wstring TestName() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::wstring w;
    for (char c : name) w += (c == '/' ? L'_' : static_cast<wchar_t>(c));
    return w;
}

}  // namespace driver
