// cCdeclCall against a DLL of our own with exports at fixed ordinals and
// results of every kind.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "imaging/platform/cdecl_call.h"

namespace {

constexpr const char* kDll = "pw_test_exports.dll";

TEST(CdeclCallWin, OrdinalFive) {
    cCdeclCall call;
    // Each argument fills its own decimal digit of the sum 321, so a lost or repeated one shows in
    // the result.
    const std::intptr_t params[] = {1, 20, 300};
    const CdeclResult r = call.CallFunc(kDll, kReturnLong, "#5", params);
    ASSERT_TRUE(r.ok()) << r.error->description;
    EXPECT_EQ(r.AsLong(), 321);
    const CdeclResult byName = call.CallFunc(kDll, kReturnLong, "Add3", params);
    EXPECT_EQ(byName.AsLong(), 321);
    // An ordinal the DLL lacks, zero, a non-number and a value beyond 16 bits (70000 would wrap to
    // 4464) must all end in the same error.
    for (const char* bad : {"#99", "#0", "#x", "#70000"}) {
        const CdeclResult missing = call.CallFunc(kDll, kReturnLong, bad, params);
        ASSERT_FALSE(missing.ok()) << bad;
        EXPECT_EQ(missing.error->description, "Function not found") << bad;
    }
}

TEST(CdeclCallWin, SixteenArguments) {
    cCdeclCall call;
    std::vector<std::intptr_t> params;
    // Each value is i * 1001 and 1 + ... + 16 = 136, so the expected sum is 136 * 1001 = 136136.
    for (int i = 1; i <= 16; ++i) params.push_back(i * 1000 + i);
    const CdeclResult r = call.CallFunc(kDll, kReturnLong, "Sum16", params);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.AsLong(), 136 * 1001);
    // Sixteen is the largest accepted count; a seventeenth argument makes the call report an
    // error.
    params.push_back(17);
    EXPECT_EQ(call.CallFunc(kDll, kReturnLong, "Sum16", params).error->description,
              "Too many parameters");
}

TEST(CdeclCallWin, ResultKinds) {
    cCdeclCall call;
    const std::intptr_t seven[] = {7};
    // std::get throws when the variant holds another type, so these lines check the result kind as
    // well as the value. 3.5 and 1.75 are exact in binary, which makes plain equality sound.
    EXPECT_EQ(std::get<double>(call.CallFunc(kDll, kReturnDouble, "Half", seven).value), 3.5);
    EXPECT_EQ(std::get<float>(call.CallFunc(kDll, kReturnSingle, "Quarter", seven).value), 1.75f);
    // 70000000000 does not fit in 32 bits, so the upper half of the 64-bit result must arrive too.
    EXPECT_EQ(std::get<Currency>(call.CallFunc(kDll, kReturnCurrency, "Wide", seven).value).scaled,
              70000000000LL);
    EXPECT_EQ(std::get<std::int16_t>(call.CallFunc(kDll, kReturnInteger, "Negate16", seven).value),
              -7);
    // The second byte is non-zero, so 0x34 shows that the result is cut to its low byte.
    const std::intptr_t big[] = {0x1234};
    EXPECT_EQ(std::get<std::uint8_t>(call.CallFunc(kDll, kReturnByte, "LowByte", big).value), 0x34);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        call.CallFunc(kDll, kReturnNone, "Half", seven).value));
    const char text[] = "Pennaway";
    // Pointers travel as integers; the text has to stay alive until the call returns.
    const std::intptr_t address[] = {reinterpret_cast<std::intptr_t>(text)};
    EXPECT_EQ(call.CallFunc(kDll, kReturnLong, "StrLen", address).AsLong(), 8);
}

TEST(CdeclCallWin, LastErrorIsTakenAfterTheCall) {
    cCdeclCall call;
    const std::intptr_t code[] = {1234};
    // 99 is a marker: if LastError() returned it, the value would be left over from before the
    // call.
    SetLastError(99);
    EXPECT_EQ(call.CallFunc(kDll, kReturnLong, "FailWith", code).AsLong(), -1);
    EXPECT_EQ(call.LastError(), 1234u);
    const std::intptr_t seven[] = {7};
    SetLastError(99);
    call.CallFunc(kDll, kReturnLong, "Add3", seven);
    EXPECT_EQ(call.LastError(), 0u) << "cleared before the call";
}

TEST(CdeclCallWin, TheDllIsFreedWithTheInstance) {
    // A copy already loaded by something else would hold its own reference and keep the module
    // present, spoiling the checks for nullptr below.
    ASSERT_EQ(GetModuleHandleA(kDll), nullptr);
    {
        cCdeclCall call;
        const std::intptr_t params[] = {1, 2, 3};
        ASSERT_TRUE(call.CallFunc(kDll, kReturnLong, "#5", params).ok());
        EXPECT_NE(GetModuleHandleA(kDll), nullptr);
        // Switching DLLs frees the first one.
        call.CallFunc("kernel32.dll", kReturnLong, "GetTickCount", {});
        EXPECT_EQ(GetModuleHandleA(kDll), nullptr);
        // Loaded again so that the final check tests the destructor; after the switch above the
        // DLL was already gone.
        ASSERT_TRUE(call.CallFunc(kDll, kReturnLong, "#5", params).ok());
    }
    EXPECT_EQ(GetModuleHandleA(kDll), nullptr);
}

}  // namespace
