// How one catalogue line fills the selected background entry.
#include "app/catalogue.h"

#include <gtest/gtest.h>

namespace {

using catalogue::BackgroundEntry;

// The first eight comma-separated fields go into the slots in order, from PngName to Path. Reverse
// and Path2 are worked out from Path: Reverse turns each backslash into a slash, and Path2 keeps
// the first two folder levels. No field supplies Quote, yet it must hold a double quote.
TEST(Catalogue, DataLineFillsEightSlotsAndDerivesReverseAndPath2) {
    BackgroundEntry e;
    catalogue::ApplyDataLine(
        e, L"bg.png,2048,768,main.fsh,bgback,fe_main,fe_back.big,data\\gui\\assets\\back\\,extra");
    EXPECT_EQ(e[BackgroundEntry::PngName], L"bg.png");
    EXPECT_EQ(e[BackgroundEntry::Width], L"2048");
    EXPECT_EQ(e[BackgroundEntry::Height], L"768");
    EXPECT_EQ(e[BackgroundEntry::FshTemplate], L"main.fsh");
    EXPECT_EQ(e[BackgroundEntry::OtherTemplate], L"bgback");
    EXPECT_EQ(e[BackgroundEntry::Prefix], L"fe_main");
    EXPECT_EQ(e[BackgroundEntry::BigFile], L"fe_back.big");
    EXPECT_EQ(e[BackgroundEntry::Path], L"data\\gui\\assets\\back\\");
    EXPECT_EQ(e[BackgroundEntry::Reverse], L"data/gui/assets/back/");
    EXPECT_EQ(e[BackgroundEntry::Path2], L"data\\gui\\");
    EXPECT_EQ(e[BackgroundEntry::Quote], L"\"");
}

// The second line has two fields, so only PngName and Width change. Path stays from the first
// line, and Reverse and Path2 must still agree with it.
TEST(Catalogue, ShortDataLineLeavesMissingSlotsAsTheyWere) {
    BackgroundEntry e;
    catalogue::ApplyDataLine(e, L"a.png,1,2,f,o,p,b.big,x\\y\\z\\");
    catalogue::ApplyDataLine(e, L"new.png, 2048");
    EXPECT_EQ(e[BackgroundEntry::PngName], L"new.png");
    EXPECT_EQ(e[BackgroundEntry::Width], L" 2048");  // blanks stay in the field
    EXPECT_EQ(e[BackgroundEntry::Height], L"2");
    EXPECT_EQ(e[BackgroundEntry::Path], L"x\\y\\z\\");
    EXPECT_EQ(e[BackgroundEntry::Reverse], L"x/y/z/");
    EXPECT_EQ(e[BackgroundEntry::Path2], L"x\\y\\");
}

// FirstTwoLevels needs at least one backslash, otherwise it gives nothing. A second level without
// a closing backslash gets one, so data\gui becomes data\gui\.
TEST(Catalogue, Path2Cases) {
    struct Case {
        const wchar_t* path;
        std::optional<std::wstring> path2;
    };
    const Case cases[] = {
        {L"data\\gui\\assets\\back\\", L"data\\gui\\"},
        {L"data\\", L"data\\\\"},  // one level: the folder and two backslashes
        {L"data\\gui", L"data\\gui\\"},
        {L"data", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue::FirstTwoLevels(c.path), c.path2) << c.path;

    // Path2 is set beforehand to show that a path without a backslash leaves the old value alone,
    // while Reverse is still written.
    BackgroundEntry e;
    e[BackgroundEntry::Path2] = L"kept\\";
    catalogue::ApplyDataLine(e, L"a,b,c,d,e,f,g,nobackslash");
    EXPECT_EQ(e[BackgroundEntry::Path2], L"kept\\");
    EXPECT_EQ(e[BackgroundEntry::Reverse], L"nobackslash");
}

// The whole text must be one number that fits 16 signed bits: blanks around it and a sign are
// accepted, a blank or letter inside is not. 32767 passes and 32768 does not.
TEST(Catalogue, ParseShort) {
    struct Case {
        const wchar_t* text;
        std::optional<int16_t> value;
    };
    const Case cases[] = {
        {L"0", 0},        {L"3", 3},         {L" 12 ", 12},      {L"-1", -1},
        {L"+4", 4},       {L"32767", 32767}, {L"-32768", -32768}, {L"32768", std::nullopt},
        {L"", std::nullopt}, {L"abc", std::nullopt}, {L"1a", std::nullopt}, {L"-", std::nullopt},
        {L"1 2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue::ParseShort(c.text), c.value) << c.text;
}

TEST(Catalogue, DisplayNameIsTextBeforeFirstComma) {
    EXPECT_EQ(catalogue::DisplayName(L"Main Menu,_a,0"), L"Main Menu");
    EXPECT_EQ(catalogue::DisplayName(L"No comma"), L"No comma");
    EXPECT_EQ(catalogue::DisplayName(L",x"), L"");
}

// The two parts are joined with nothing between them; the underscore belongs to the suffix.
TEST(Catalogue, StemIsPrefixAndSuffix) {
    BackgroundEntry e;
    e[BackgroundEntry::Prefix] = L"fe_main";
    e[BackgroundEntry::Suffix] = L"_a";
    EXPECT_EQ(e.Stem(), L"fe_main_a");
}

}  // namespace
