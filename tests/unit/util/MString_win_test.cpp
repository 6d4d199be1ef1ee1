// The file and list utilities on real files and real list controls.
#include "util/MString.h"
#include "util/scoped_win.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The tests here share one folder name under the temp path, and each begins with that folder
// empty. The name holds blanks on purpose of use: ShortPath has to get rid of them.
class Scratch : public testing::Test {
   protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        dir_ = std::wstring(tmp) + L"pw util test";
        // An interrupted run never reaches TearDown, so what it left is cleared here first; a
        // stale file would otherwise turn up in the FindFiles results.
        Clean();
        CreateDirectoryW(dir_.c_str(), nullptr);
    }
    void TearDown() override { Clean(); }

    // Creates the file or overwrites it whole. The default attrs of 0 leaves the file with normal
    // attributes.
    void Write(const std::wstring& name, const std::string& bytes, DWORD attrs = 0) {
        const std::wstring p = dir_ + L"\\" + name;
        scoped::File h(CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD n = 0;
        WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        h = scoped::File();  // closed before its attributes change
        if (attrs) SetFileAttributesW(p.c_str(), attrs);
    }
    std::wstring Path(const std::wstring& name) const { return dir_ + L"\\" + name; }

    std::wstring dir_;

   private:
    // Empties the folder one level deep and then removes it. RemoveDirectoryW takes only empty
    // folders, so a test may create a folder in here but must not put files into it.
    void Clean() {
        WIN32_FIND_DATAW d;
        if (const scoped::Find f(FindFirstFileW((dir_ + L"\\*").c_str(), &d));
            f.get() != INVALID_HANDLE_VALUE) {
            do {
                std::wstring p = dir_ + L"\\" + d.cFileName;
                // DeleteFileW refuses a read-only file, so the attributes are reset first. The
                // folder check below still works, because it reads the attributes the search
                // returned before the reset.
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryW(p.c_str());
                else
                    DeleteFileW(p.c_str());
            } while (FindNextFileW(f.get(), &d));
        }  // the search is closed before its folder goes
        RemoveDirectoryW(dir_.c_str());
    }
};

// Owns a real control that is never shown. WS_POPUP lets it exist without a parent, and because no
// sort style is set, items keep the order they were added in, which the expected indexes rely on.
struct Window {
    explicit Window(const wchar_t* cls)
        : h(CreateWindowExW(0, cls, L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                            nullptr)) {}
    ~Window() { DestroyWindow(h); }
    HWND h;
};

// Reads the items back in list order. LB_GETTEXT is not told the size of the buffer, so an item
// must stay below 256 characters to leave room for the terminator.
std::vector<std::wstring> Items(HWND list) {
    std::vector<std::wstring> out;
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t buf[256] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
        out.emplace_back(buf);
    }
    return out;
}

// Line ends come back untranslated. A missing file and a folder both give empty text, so a caller
// can't tell them from an empty file by the result.
TEST_F(Scratch, ReadTextFileReadsAllOrNothing) {
    Write(L"a.txt", "one\r\ntwo");
    EXPECT_EQ(MString::ReadTextFile(Path(L"a.txt")), L"one\r\ntwo");
    EXPECT_EQ(MString::ReadTextFile(Path(L"missing.txt")), L"");
    EXPECT_EQ(MString::ReadTextFile(dir_), L"");  // a folder is no file
}

// The item added beforehand shows that loading appends instead of clearing. From list.txt the
// empty second line is dropped, while the line of two blanks and the unterminated last line stay.
// The missing file adds nothing, and unix.txt has no CR LF, so it arrives as one item with its LFs
// inside.
TEST_F(Scratch, LoadListFromFileAppendsNonEmptyLines) {
    Write(L"list.txt", "Heading,x\r\n\r\n  \r\nlast");
    Write(L"unix.txt", "a\nb\n");
    Window list(L"LISTBOX");
    SendMessageW(list.h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"kept"));
    MString::LoadListFromFile(list.h, Path(L"list.txt"));
    MString::LoadListFromFile(list.h, Path(L"missing.txt"));
    MString::LoadListFromFile(list.h, Path(L"unix.txt"));
    EXPECT_EQ(Items(list.h),
              (std::vector<std::wstring>{L"kept", L"Heading,x", L"  ", L"last", L"a\nb\n"}));
}

// The mask adds kinds of entries to the ordinary ones; it does not select only those kinds. With 6
// the hidden and system files join in, with 16 the folder does, and plain.jpg is found each time.
// Read-only files need no mask bit.
TEST_F(Scratch, FindFilesHonoursTheAttributeMask) {
    Write(L"plain.jpg", "x");
    Write(L"readonly.jpg", "x", FILE_ATTRIBUTE_READONLY);
    Write(L"hidden.jpg", "x", FILE_ATTRIBUTE_HIDDEN);
    Write(L"system.jpg", "x", FILE_ATTRIBUTE_SYSTEM);
    Write(L"other.png", "x");
    CreateDirectoryW(Path(L"folder.jpg").c_str(), nullptr);

    // Directory searches promise no order, so the names are sorted before they are compared.
    auto sorted = [](std::vector<std::wstring> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    using V = std::vector<std::wstring>;
    EXPECT_EQ(sorted(MString::FindFiles(Path(L"*.jpg"), 6)),
              (V{L"hidden.jpg", L"plain.jpg", L"readonly.jpg", L"system.jpg"}));
    EXPECT_EQ(sorted(MString::FindFiles(Path(L"*.jpg"), 0)), (V{L"plain.jpg", L"readonly.jpg"}));
    EXPECT_EQ(sorted(MString::FindFiles(Path(L"*.jpg"), 16)),
              (V{L"folder.jpg", L"plain.jpg", L"readonly.jpg"}));
    EXPECT_TRUE(MString::FindFiles(Path(L"*.gif"), 6).empty());
    EXPECT_TRUE(MString::FindFiles(Path(L"nowhere\\*.jpg"), 6).empty());
}

// The comma in "abc," matters: it keeps "abcd" out of the prefix matches, leaving items 0 and 1.
TEST(FindListItem, CaseBlindPrefixAndExactSearchesWrapAround) {
    Window list(L"LISTBOX");
    for (const wchar_t* s : {L"ABC,1,2", L"abc,3,4", L"abcd", L"glazier.exe"})
        SendMessageW(list.h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    using MString::Match;
    // The search begins after item start, so -1 begins at the top; found is -1 when nothing
    // matches.
    struct Case {
        const wchar_t* text;
        Match match;
        int32_t start;
        int32_t found;
    };
    // For "abc,", start 0 moves on to item 1, while start 1 passes items 2 and 3, wraps round and
    // ends at item 0. "glazier" is found as a prefix of item 3 but not as an exact match.
    const Case cases[] = {
        {L"abc,", Match::Prefix, -1, 0},    {L"abc,", Match::Prefix, 0, 1},
        {L"abc,", Match::Prefix, 1, 0},     {L"GLAZIER.EXE", Match::Prefix, -1, 3},
        {L"glazier", Match::Prefix, -1, 3}, {L"glazier", Match::Exact, -1, -1},
        {L"ABCD", Match::Exact, -1, 2},     {L"zzz", Match::Prefix, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MString::FindListItem(list.h, c.text, c.match, c.start), c.found) << c.text;

    // Combo boxes answer CB_ messages instead of LB_ ones, so the same call has to work for both
    // kinds of control, given just the window handle.
    Window combo(L"COMBOBOX");
    SendMessageW(combo.h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Main Menu"));
    EXPECT_EQ(MString::FindListItem(combo.h, L"main", Match::Prefix, -1), 0);
    Window empty(L"LISTBOX");
    EXPECT_EQ(MString::FindListItem(empty.h, L"a", Match::Prefix, -1), -1);
}

TEST_F(Scratch, ShortPathOfExistingAndMissingPaths) {
    Write(L"long file name.txt", "x");
    const std::wstring s = MString::ShortPath(Path(L"long file name.txt"));
    ASSERT_FALSE(s.empty());
    // The whole path must be free of blanks, the folder's own name included.
    EXPECT_EQ(s.find(L' '), std::wstring::npos);
    // The short name itself can't be predicted, so the test checks that it leads to an existing
    // file with the same attributes.
    EXPECT_EQ(GetFileAttributesW(s.c_str()),
              GetFileAttributesW(Path(L"long file name.txt").c_str()));
    EXPECT_EQ(MString::ShortPath(Path(L"missing.txt")), L"");
    // A path whose parts are already short comes back unchanged, letter case included.
    EXPECT_EQ(MString::ShortPath(L"C:\\windows"), L"C:\\windows");
}

// Read-only alone does not disqualify a file; hidden, system, missing and folder do. This is the
// same choice FindFiles makes with mask 0.
TEST_F(Scratch, IsPlainFile) {
    Write(L"plain", "x");
    Write(L"hidden", "x", FILE_ATTRIBUTE_HIDDEN);
    Write(L"system", "x", FILE_ATTRIBUTE_SYSTEM);
    Write(L"readonly", "x", FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(MString::IsPlainFile(Path(L"plain")));
    EXPECT_TRUE(MString::IsPlainFile(Path(L"readonly")));
    EXPECT_FALSE(MString::IsPlainFile(Path(L"hidden")));
    EXPECT_FALSE(MString::IsPlainFile(Path(L"system")));
    EXPECT_FALSE(MString::IsPlainFile(Path(L"missing")));
    EXPECT_FALSE(MString::IsPlainFile(dir_));
}

}  // namespace
