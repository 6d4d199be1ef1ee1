// Text conversion: UTF-8 and wide text both ways, with ill-formed input
// turned into U+FFFD rather than dropped or passed on.
#include "util/text.h"

#include <gtest/gtest.h>

namespace {

// A code point as wide text: a surrogate pair where wchar_t is 16 bits.
std::wstring Wide(char32_t cp) {
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        cp -= 0x10000;
        return {static_cast<wchar_t>(0xD800 + (cp >> 10)),
                static_cast<wchar_t>(0xDC00 + (cp & 0x3FF))};
    }
    return std::wstring(1, static_cast<wchar_t>(cp));
}

TEST(Text, WellFormedTextRoundTrips) {
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"empty", "", L""},
        {"ascii", "Main Menu,_a,0", L"Main Menu,_a,0"},
        {"two bytes", "\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
        {"three bytes", "\xE2\x82\xAC", L"\u20ac"},
        {"four bytes", "\xF0\x9F\x8E\xAE", Wide(0x1F3AE)},
        {"highest", "\xF4\x8F\xBF\xBF", Wide(0x10FFFF)},
        {"nul inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::WideFromUtf8(c.utf8), c.wide) << c.name;
        EXPECT_EQ(text::Utf8FromWide(c.wide), c.utf8) << c.name;
    }
}

TEST(Text, IllFormedUtf8GivesReplacementCharacters) {
    const std::wstring r = L"\ufffd";
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"stray continuation", "a\x80z", L"a" + r + L"z"},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r},
        {"surrogate encoded", "\xED\xA0\x80", r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r},
        {"truncated at the end", "ab\xE2\x82", L"ab" + r},
        {"truncated before ascii", "\xE2\x82z", r + L"z"},
        {"invalid lead", "\xFF", r},
    };
    for (const auto& c : cases) EXPECT_EQ(text::WideFromUtf8(c.utf8), c.wide) << c.name;
}

TEST(Text, LoneSurrogateBecomesReplacementCharacter) {
    if (sizeof(wchar_t) != 2) GTEST_SKIP() << "wide text holds code points here";
    EXPECT_EQ(text::Utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(text::Utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xDC00))), "\xEF\xBF\xBD");
}

#ifdef _WIN32
TEST(Text, AnsiCodePageRoundTripsWhatItHolds) {
    EXPECT_EQ(text::AnsiFromWide(L"fe_main_a"), "fe_main_a");
    EXPECT_EQ(text::WideFromAnsi("Main Menu"), L"Main Menu");
    EXPECT_EQ(text::WideFromAnsi(text::AnsiFromWide(L"")), L"");
    // Every code page the system may use holds ASCII; what it cannot hold
    // comes back as its default character, never as nothing.
    EXPECT_EQ(text::AnsiFromWide(L"\u4e2d").size(), 1u);
}
#endif

}  // namespace
