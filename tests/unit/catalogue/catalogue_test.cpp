// The catalogue: how its files' lines are offered and how choosing a name
// fills the selected background entry.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

namespace {

using catalogue::BackgroundEntry;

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

// Applying a line overwrites only the slots it has fields for, so an entry used again carries
// older values. After the second line Height is still 2, and the derived paths still match the
// kept x\y\z\.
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

    // The old Path2 must survive when the new path has no second level to give. Reverse has no
    // such condition and takes the path as it is.
    BackgroundEntry e;
    e[BackgroundEntry::Path2] = L"kept\\";
    catalogue::ApplyDataLine(e, L"a,b,c,d,e,f,g,nobackslash");
    EXPECT_EQ(e[BackgroundEntry::Path2], L"kept\\");
    EXPECT_EQ(e[BackgroundEntry::Reverse], L"nobackslash");
}

// Both ends of the 16-bit range are accepted and one past the upper end is refused rather than
// wrapped. Trailing text such as 1a spoils the whole number instead of being cut off.
TEST(Catalogue, ParseShort) {
    struct Case {
        const wchar_t* text;
        std::optional<int16_t> value;
    };
    const Case cases[] = {
        {L"0", 0},
        {L"3", 3},
        {L" 12 ", 12},
        {L"-1", -1},
        {L"+4", 4},
        {L"32767", 32767},
        {L"-32768", -32768},
        {L"32768", std::nullopt},
        {L"", std::nullopt},
        {L"abc", std::nullopt},
        {L"1a", std::nullopt},
        {L"-", std::nullopt},
        {L"1 2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue::ParseShort(c.text), c.value) << c.text;
}

// Text without a comma is a name as a whole, and a comma at the start gives an empty name.
TEST(Catalogue, DisplayNameIsTextBeforeFirstComma) {
    EXPECT_EQ(catalogue::DisplayName(L"Main Menu,_a,0"), L"Main Menu");
    EXPECT_EQ(catalogue::DisplayName(L"No comma"), L"No comma");
    EXPECT_EQ(catalogue::DisplayName(L",x"), L"");
}

TEST(Catalogue, StemIsPrefixAndSuffix) {
    BackgroundEntry e;
    e[BackgroundEntry::Prefix] = L"fe_main";
    e[BackgroundEntry::Suffix] = L"_a";
    EXPECT_EQ(e.Stem(), L"fe_main_a");
}

// Choosing by name over the two files' lines.
constexpr const wchar_t* kData[] = {
    L"a.png,2048,768,a.fsh,ta,pa,big.big,data\\gui\\assets\\back\\",
    L"b.png,1024,512,b.fsh,tb,pb,big.big,data\\gui\\deep\\er\\",
};

// The first of the names is taken as the heading, so callers put one there. Positions 0 and 1 in
// the names mean the a.png and b.png lines.
catalogue::Catalogue Make(std::vector<std::wstring> names) {
    return catalogue::Catalogue(std::move(names), {kData[0], kData[1]});
}

// Blank lines are dropped from both texts before anything is counted. Had they counted, position 1
// would be a.png, since the data text starts with a blank line. The last data line has no line end
// and must still be read.
TEST(Catalogue, FilesGiveTheirNonEmptyLinesAndTheHeadingIsNotOffered) {
    const auto c =
        catalogue::Catalogue::FromText(L"Name,Suffix,Data\r\n\r\nMain,_a,1\r\nNight,_b,0\r\n",
                                       L"\r\n" + std::wstring(kData[0]) + L"\r\n\r\n" + kData[1]);
    EXPECT_EQ(c.Names(), (std::vector<std::wstring>{L"Main", L"Night"}));
    BackgroundEntry e;
    ASSERT_TRUE(c.Select(L"Main", e));  // position 1 counts non-empty data lines only
    EXPECT_EQ(e[BackgroundEntry::PngName], L"b.png");
    // A heading alone, like a catalogue without any lines, offers no names.
    EXPECT_TRUE(catalogue::Catalogue::FromText(L"Name,Suffix,Data\r\n", kData[0]).Names().empty());
    EXPECT_TRUE(catalogue::Catalogue().Names().empty());
}

TEST(Catalogue, TwoNamesOnOneDataLineDifferInSuffixOnly) {
    const auto c = Make({L"Name,Suffix,Data", L"Main,_a,1", L"Main Night,_b,1"});
    // Select writes into the entry the caller passes and the catalogue itself is const, so two
    // results can be held side by side.
    BackgroundEntry first, second;
    ASSERT_TRUE(c.Select(L"Main", first));
    ASSERT_TRUE(c.Select(L"Main Night", second));
    EXPECT_EQ(first[BackgroundEntry::Suffix], L"_a");
    EXPECT_EQ(second[BackgroundEntry::Suffix], L"_b");
    // The eight slots filled from the data line must be equal; the suffix comes from the name's
    // line and is kept outside them.
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(first.da[slot], second.da[slot]);
    EXPECT_EQ(second[BackgroundEntry::PngName], L"b.png");
    EXPECT_EQ(second[BackgroundEntry::Path2], L"data\\gui\\");
    EXPECT_EQ(second.Stem(), L"pb_b");
}

// Select compares names without regard to case and stops at the first match in file order, so the
// MAIN line with _z cannot be reached.
TEST(Catalogue, NamesDifferingInCaseSelectTheFirst) {
    const auto c = Make({L"Name,Suffix,Data", L"Main,_a,0", L"MAIN,_z,1", L"\u00c9t\u00e9,_e,1"});
    BackgroundEntry e;
    ASSERT_TRUE(c.Select(L"MAIN", e));
    EXPECT_EQ(e[BackgroundEntry::Suffix], L"_a");
    EXPECT_EQ(e[BackgroundEntry::PngName], L"a.png");
    ASSERT_TRUE(c.Select(L"\u00e9T\u00c9", e));  // accented letters fold too
    EXPECT_EQ(e[BackgroundEntry::Suffix], L"_e");
}

// The heading is left out of Names but not out of the search. When it carries the same name as a
// later line, its suffix and data position win.
TEST(Catalogue, HeadingWithTheSameNameIsFoundFirst) {
    const auto c = Make({L"Main,_h,1", L"Main,_a,0"});
    BackgroundEntry e;
    ASSERT_TRUE(c.Select(L"Main", e));
    EXPECT_EQ(e[BackgroundEntry::Suffix], L"_h");
    EXPECT_EQ(e[BackgroundEntry::PngName], L"b.png");
}

// A false result does not mean the entry is untouched: the suffix is written before the data
// position is checked. Only the slots from the data line stay as they were.
TEST(Catalogue, BadDataPositionKeepsDataSlotsButTakesSuffix) {
    const auto c = Make({L"Name,Suffix,Data", L"Good,_g,0", L"Far,_f,9", L"Text,_t,x",
                         L"Minus,_m,-1", L"Short,_s", L"Bare"});
    BackgroundEntry e;
    ASSERT_TRUE(c.Select(L"Good", e));
    // The same entry goes through all three failures, so a.png can only come from Good, and the
    // suffix left at the end is that of Minus, the last one tried.
    for (const wchar_t* bad : {L"Far", L"Text", L"Minus"}) {
        EXPECT_FALSE(c.Select(bad, e)) << bad;
        EXPECT_EQ(e[BackgroundEntry::PngName], L"a.png") << bad;
    }
    EXPECT_EQ(e[BackgroundEntry::Suffix], L"_m");
    EXPECT_FALSE(c.Select(L"Short", e));  // no data position: only the suffix changes
    EXPECT_EQ(e[BackgroundEntry::Suffix], L"_s");
    EXPECT_FALSE(c.Select(L"Bare", e));  // offered, but no line begins with "Bare,"
    EXPECT_EQ(e[BackgroundEntry::Suffix], L"_s");
    EXPECT_EQ(e[BackgroundEntry::PngName], L"a.png");
    // The heading is not counted in Names, so Bare, the seventh line, has index 5.
    EXPECT_EQ(c.Names()[5], L"Bare");
}

// MakeSelection parses the numbers but keeps the entry's text as it was. Blanks around 2048 do no
// harm, while 768x gives no height at all instead of 768.
TEST(Catalogue, SelectionReadsTheSizeOnce) {
    BackgroundEntry e;
    catalogue::ApplyDataLine(e, L"a.png, 2048 ,768x,f,o,p,b.big,x\\");
    const auto s = catalogue::MakeSelection(L"Main", e);
    EXPECT_EQ(s.name, L"Main");
    EXPECT_EQ(s.width, 2048);
    EXPECT_EQ(s.height, std::nullopt);
    EXPECT_EQ(s.entry[BackgroundEntry::Width], L" 2048 ");
}

// The used region, the data line's optional ninth field: a WxH inside the
// slot, else the whole slot.
TEST(Catalogue, UsedRegionIsTheNinthFieldInsideTheSlot) {
    struct Case {
        const wchar_t* line;
        std::optional<catalogue::Region> region;  // nothing: the whole slot
    };
    // Both sides must be above zero and no larger than the slot, so 2048x768 just fits and
    // 2049x480 does not. Blanks and a capital X are accepted, and a tenth field is ignored.
    // Without a readable slot size there is nothing to check against, so no region is given.
    const Case cases[] = {
        {L"a.png,2048,768,f,o,p,b.big,x\\,1280x480", catalogue::Region{1280, 480}},
        {L"a.png,2048,768,f,o,p,b.big,x\\, 1280 X 480 ,more", catalogue::Region{1280, 480}},
        {L"a.png,2048,768,f,o,p,b.big,x\\,2048x768", catalogue::Region{2048, 768}},
        {L"a.png,2048,768,f,o,p,b.big,x\\", std::nullopt},
        {L"a.png,2048,768,f,o,p,b.big,x\\,", std::nullopt},
        {L"a.png,2048,768,f,o,p,b.big,x\\,2049x480", std::nullopt},
        {L"a.png,2048,768,f,o,p,b.big,x\\,1280x0", std::nullopt},
        {L"a.png,2048,768,f,o,p,b.big,x\\,1280", std::nullopt},
        {L"a.png,2048,768,f,o,p,b.big,x\\,wide", std::nullopt},
        {L"a.png,2048,7x8,f,o,p,b.big,x\\,1280x480", std::nullopt},  // no slot size
    };
    for (const Case& c : cases) {
        // A new entry for each case keeps slots of an earlier line from filling in for missing
        // ones.
        BackgroundEntry e;
        catalogue::ApplyDataLine(e, c.line);
        const auto s = catalogue::MakeSelection(L"Main", e);
        EXPECT_EQ(s.region, c.region) << testing::PrintToString(std::wstring(c.line));
        // The whole slot can stand in for a missing region only when both its sizes are known; the
        // expected value also reads both optionals.
        if (s.width && s.height) {
            EXPECT_EQ(s.UsedRegion(), c.region.value_or(catalogue::Region{*s.width, *s.height}));
        }
    }
    // A line without the field clears the one before it.
    BackgroundEntry e;
    // The ninth field differs here from the eight slots, which keep their old text when a line is
    // short. A region left over would describe another picture: 1280x480 is wider than the 1024 of
    // the second line.
    catalogue::ApplyDataLine(e, L"a.png,2048,768,f,o,p,b.big,x\\,1280x480");
    catalogue::ApplyDataLine(e, L"b.png,1024,512,f,o,p,b.big,x\\");
    EXPECT_EQ(e.usedRegion, L"");
}

}  // namespace
