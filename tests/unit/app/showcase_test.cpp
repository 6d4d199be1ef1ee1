// Showcase picture names: sizes, link decoding and what a click does.
#include "app/showcase.h"

#include <gtest/gtest.h>

using namespace showcase;

namespace {

struct NameCase {
    const wchar_t* name;
    std::optional<int> width, height;
    const wchar_t* link;
};

TEST(ShowcaseName, FieldsGiveSizeAndLink) {
    const NameCase cases[] = {
        {L"200`20`a`b.jpg", 200, 20, L"b.jpg"},
        {L"350`20`x`www.example.org!shop$id=7@lang=en.jpg", 350, 20,
         L"www.example.org/shop?id=7&lang=en.jpg"},
        // The height is the last field: it carries the extension and gives no size.
        {L"300`20.jpg", 300, std::nullopt, L""},
        {L"300`20`.jpg", 300, 20, L""},
        // No fourth field, or an empty one: no link.
        {L"350`20`promo.jpg", 350, 20, L""},
        {L"350`20`x`", 350, 20, L""},
        // Sizes that are no numbers are no sizes.
        {L"wide`20`x`ABCD.jpg", std::nullopt, 20, L"ABCD.jpg"},
        {L"-5`+3`x`y.jpg", std::nullopt, std::nullopt, L"y.jpg"},
        {L"99999`20`x`y.jpg", std::nullopt, 20, L"y.jpg"},
        {L" 20`20`x`y.jpg", std::nullopt, 20, L"y.jpg"},
        // Fields past the link are not part of it.
        {L"10`10`x`AB!D`more.jpg", 10, 10, L"AB/D"},
        {L"photo.jpg", std::nullopt, std::nullopt, L""},
        {L"", std::nullopt, std::nullopt, L""},
    };
    for (const NameCase& c : cases) {
        const NameInfo info = ParseName(c.name);
        EXPECT_EQ(info.width, c.width) << testing::PrintToString(std::wstring(c.name));
        EXPECT_EQ(info.height, c.height) << testing::PrintToString(std::wstring(c.name));
        EXPECT_EQ(info.link, c.link) << testing::PrintToString(std::wstring(c.name));
    }
}

TEST(ShowcaseName, DecodingReplacesOnlyTheThreeStandIns) {
    EXPECT_EQ(DecodeLink(L"a!b$c@d!!$$@@"), L"a/b?c&d//??&&");
    // Decoding happens once: the results are not decoded again.
    EXPECT_EQ(DecodeLink(L"%21/?&#`~"), L"%21/?&#`~");
    EXPECT_EQ(DecodeLink(L""), L"");
}

struct ClickCase {
    const wchar_t* link;
    Action::Kind kind;
    const wchar_t* target;
};

TEST(ShowcaseClick, ActsByTheLinksLength) {
    const ClickCase cases[] = {
        {L"", Action::None, L""},
        {L"ABC.jpg", Action::None, L""},  // seven characters: too short for anything
        {L"TOOL.jpg", Action::Program, L"TOOL"},
        {L"a_9Z.jpg", Action::Program, L"a_9Z"},
        {L"TOOL.JPG", Action::Program, L"TOOL"},
        {L"abcde.jpg", Action::Web, L"http://abcde"},
        {L"www.example.org/shop?id=7&lang=en.jpg", Action::Web,
         L"http://www.example.org/shop?id=7&lang=en"},
        // Program names that could reach outside the suite folder do nothing.
        {L"..//.jpg", Action::None, L""},
        {L"../x.jpg", Action::None, L""},
        {L"a\\b_.jpg", Action::None, L""},
        {L"C:xx.jpg", Action::None, L""},
        {L"ab c.jpg", Action::None, L""},
        {L"\u00e9abc.jpg", Action::None, L""},
    };
    for (const ClickCase& c : cases) {
        const Action a = ClickAction(c.link);
        EXPECT_EQ(a.kind, c.kind) << testing::PrintToString(std::wstring(c.link));
        EXPECT_EQ(a.target, c.target) << testing::PrintToString(std::wstring(c.link));
    }
}

TEST(ShowcaseClick, ProgramNameCharacters) {
    EXPECT_TRUE(IsSafeProgramName(L"PNWY"));
    EXPECT_TRUE(IsSafeProgramName(L"_0aZ"));
    for (const wchar_t* bad :
         {L"", L"..", L"a.b", L"a/b", L"a\\b", L"a:b", L"a b", L"a*", L"\u0430bc"})
        EXPECT_FALSE(IsSafeProgramName(bad)) << testing::PrintToString(std::wstring(bad));
}

}  // namespace
