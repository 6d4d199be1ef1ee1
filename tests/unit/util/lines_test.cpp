// Splitting list files into lines and catalogue lines into fields.
#include "util/lines.h"

#include <gtest/gtest.h>

namespace {

// One text and the pieces expected from it; name identifies the row when a check fails.
struct LinesCase {
    const char* name;
    std::wstring text;
    std::vector<std::wstring> lines;
};

// In "a\r\r\nb" the first CR has no LF after it, so it stays in the piece "a\r" and only the
// second one ends the line.
TEST(SplitLines, OnlyCrLfEndsALineAndEmptyPiecesAreDropped) {
    const LinesCase cases[] = {
        {"empty", L"", {}},
        {"last line without CR LF", L"a\r\nb", {L"a", L"b"}},
        {"final CR LF", L"a\r\nb\r\n", {L"a", L"b"}},
        {"LF only stays one line", L"a\nb\nc", {L"a\nb\nc"}},
        {"lone CR stays inside", L"a\rb\r\nc", {L"a\rb", L"c"}},
        {"two CR LF in a row", L"a\r\n\r\nb", {L"a", L"b"}},
        {"leading empty lines", L"\r\n\r\na", {L"a"}},
        {"line of blanks kept", L"a\r\n   \r\nb", {L"a", L"   ", L"b"}},
        {"CR before CR LF", L"a\r\r\nb", {L"a\r", L"b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(MString::SplitLines(c.text), c.lines) << c.name;
}

// The number of fields is the number of commas plus one: "a,," gives three, and empty text gives
// one empty field, where SplitLines gives no lines at all.
TEST(SplitFields, BlanksStayAndEmptyFieldsCount) {
    using V = std::vector<std::wstring_view>;
    EXPECT_EQ(MString::SplitFields(L"a, b ,c"), (V{L"a", L" b ", L"c"}));
    EXPECT_EQ(MString::SplitFields(L"a,,"), (V{L"a", L"", L""}));
    EXPECT_EQ(MString::SplitFields(L"whole"), (V{L"whole"}));
    EXPECT_EQ(MString::SplitFields(L""), (V{L""}));
}

}  // namespace
