// The tools' parameter texts, to the blank.
#include "workflow/command_lines.h"

#include <gtest/gtest.h>

namespace {

using catalogue::BackgroundEntry;

// The entry shared by the tests. The suffix is not part of the data line and is set separately;
// "fe_main" and "_a" then make the stem fe_main_a seen in the expected texts.
BackgroundEntry Entry() {
    BackgroundEntry e;
    catalogue::ApplyDataLine(
        e, L"bg_main.png,2048,768,main.fsh,bgback,fe_main,fe_back.big,data\\gui\\assets\\back\\");
    e[BackgroundEntry::Suffix] = L"_a";
    return e;
}

// Short forms as the system would give them, or nothing for a missing folder.
std::wstring FakeShort(const std::wstring& path) {
    if (path == L"C:\\Game Root\\data\\gui\\assets\\back\\") return L"C:\\GAMERO~1\\data\\gui\\assets\\back\\";
    if (path == L"C:\\Game Root\\data\\gui\\") return L"C:\\GAMERO~1\\data\\gui\\";
    return L"";
}

// FakeShort knows only two folders, each with its closing backslash, and gives nothing for a file
// path. The builders therefore have to shorten the folder and append the file name afterwards.
TEST(CommandLines, EveryRunToTheBlank) {
    const auto e = Entry();
    const std::wstring root = L"C:\\Game Root\\";
    struct Case {
        const char* run;
        std::wstring got;
        std::wstring want;
    };
    // Export names two archives: the outer fe_back.big lies in data\gui\, one level above the
    // entry's own folder, and the inner one is written with forward slashes and without the root.
    // The quoted numbers are padded with blanks to four characters, and those blanks count in the
    // comparison.
    const Case cases[] = {
        {"create", commands::Create(e), L" -c main.fsh fe_main_a.fsh bg_main.png \"1   \""},
        {"pack", commands::Pack(e, root, FakeShort),
         L" -p C:\\GAMERO~1\\data\\gui\\assets\\back\\fe_main_a.big fe_main_a.apt fe_main_a.const "
         L"fe_main_a.o"},
        {"remove", commands::Remove(e, root, FakeShort),
         L" -d C:\\GAMERO~1\\data\\gui\\assets\\back\\fe_main_a.big j.apt"},
        {"import", commands::Import(e, root, FakeShort),
         L" /i C:\\GAMERO~1\\data\\gui\\assets\\back\\fe_main_a.big fe_main_a.fsh fe_main_a.fsh"},
        {"finish", commands::Finish(e, root, FakeShort),
         L" /r C:\\GAMERO~1\\data\\gui\\assets\\back\\fe_main_a.big"},
        {"export", commands::Export(e, root, FakeShort),
         L" /e C:\\GAMERO~1\\data\\gui\\fe_back.big data/gui/assets/back/fe_main_a.big ex.big"},
        {"show installed", commands::ShowInstalled(e, root, FakeShort),
         L" C:\\GAMERO~1\\data\\gui\\assets\\back\\fe_main_a.big"},
        {"show exported", commands::ShowExported(), L" ex.big"},
        {"replace frames", commands::ReplaceFrames(),
         L" -r Ani1.fsh an1.png \"1   \" an2.png \"4   \" an3.png \"6   \" an4.png \"9   \""},
        {"pack overlay", commands::PackOverlay(), L" -p ani1.big ani1.fsh"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.run;
}

// FakeShort answers with empty text here, so the folder drops out and only the file name remains.
// InstalledArchive takes no shortening function and keeps the full long path.
TEST(CommandLines, MissingFolderGivesBareStem) {
    const auto e = Entry();
    EXPECT_EQ(commands::Remove(e, L"D:\\nowhere\\", FakeShort), L" -d fe_main_a.big j.apt");
    EXPECT_EQ(commands::InstalledArchive(e, L"D:\\nowhere\\"),
              L"D:\\nowhere\\data\\gui\\assets\\back\\fe_main_a.big");
}

// A volume without 8.3 names gives the long path back: an archive path that
// holds a blank travels in double quotes, the rest of the text as it was.
TEST(CommandLines, LongPathsWithBlanksTravelInQuotes) {
    const auto e = Entry();
    const std::wstring root = L"D:\\Jeux vid\u00e9o\\EA Sports\\FIFA 10\\";
    // Stands in for a shortening that changes nothing, so the blanks in root reach the builders.
    const auto unchanged = [](const std::wstring& path) { return path; };
    // The quotes enclose the folder and the file name together, as one argument; quotes around the
    // folder alone would not match.
    const std::wstring arch =
        L"\"D:\\Jeux vid\u00e9o\\EA Sports\\FIFA 10\\data\\gui\\assets\\back\\fe_main_a.big\"";
    struct Case {
        const char* run;
        std::wstring got;
        std::wstring want;
    };
    // Only the path under root gets quotes. Names without blanks stay bare, as does the inner
    // archive path in export.
    const Case cases[] = {
        {"pack", commands::Pack(e, root, unchanged),
         L" -p " + arch + L" fe_main_a.apt fe_main_a.const fe_main_a.o"},
        {"remove", commands::Remove(e, root, unchanged), L" -d " + arch + L" j.apt"},
        {"import", commands::Import(e, root, unchanged),
         L" /i " + arch + L" fe_main_a.fsh fe_main_a.fsh"},
        {"finish", commands::Finish(e, root, unchanged), L" /r " + arch},
        {"export", commands::Export(e, root, unchanged),
         L" /e \"D:\\Jeux vid\u00e9o\\EA Sports\\FIFA 10\\data\\gui\\fe_back.big\" "
         L"data/gui/assets/back/fe_main_a.big ex.big"},
        {"show installed", commands::ShowInstalled(e, root, unchanged), L" " + arch},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.run;
}

// Quoting by the platform's rules: backslashes are doubled only where a
// quote follows them.
TEST(CommandLines, ArgumentQuotesOnlyWhatNeedsIt) {
    // In the third row the final backslash is doubled, because a single one would escape the
    // closing quote. In the last row the backslash before the inner quote becomes three: two stand
    // for itself and one escapes the quote. Backslashes elsewhere stay single, and a tab calls for
    // quotes just as a blank does.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\GAMERO~1\\fe_main_a.big", L"C:\\GAMERO~1\\fe_main_a.big"},
        {L"C:\\Game Root\\a.big", L"\"C:\\Game Root\\a.big\""},
        {L"C:\\Game Root\\", L"\"C:\\Game Root\\\\\""},
        {L"tab\there", L"\"tab\there\""},
        {L"say \\\"hi\"", L"\"say \\\\\\\"hi\\\"\""},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(commands::Argument(text), want);
}

}  // namespace
