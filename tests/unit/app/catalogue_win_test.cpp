// Choosing a background through the real list controls of the main window.
#include "app/catalogue_win.h"

#include <gtest/gtest.h>

namespace {

using catalogue::BackgroundEntry;

// A window holding just the catalogue's three lists, filled from text.
class Lists : public testing::Test {
protected:
    // The parent has no WS_VISIBLE, so nothing appears on screen. The controls belong to the
    // test's own thread, so SendMessageW calls them directly and no message loop is needed.
    void SetUp() override {
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
        form_.hwnd = parent_;
        auto make = [&](const wchar_t* cls, DWORD style) {
            return CreateWindowExW(0, cls, L"", WS_CHILD | style, 0, 0, 100, 200, parent_,
                                   nullptr, nullptr, nullptr);
        };
        // Neither list box has LBS_SORT, so lines stay in the order they were added. The data
        // positions in the names rely on that order.
        form_.list1 = make(L"LISTBOX", 0);
        form_.list2 = make(L"LISTBOX", 0);
        form_.combo1 = make(L"COMBOBOX", CBS_DROPDOWNLIST);
    }
    // Destroying the parent destroys its child controls too, so they need no cleanup of their own.
    void TearDown() override { DestroyWindow(parent_); }

    // FillNames comes last because the names it offers come from the lines just added to list1.
    void Fill(std::initializer_list<const wchar_t*> names, std::initializer_list<const wchar_t*> data) {
        for (auto* n : names) SendMessageW(form_.list1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
        for (auto* d : data) SendMessageW(form_.list2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d));
        catalogue::FillNames(form_);
    }
    // CB_SETCURSEL sent by a program raises no selection notification, so SelectBackground has to
    // be called by hand after it.
    void Choose(int index) {
        SendMessageW(form_.combo1, CB_SETCURSEL, index, 0);
        catalogue::SelectBackground(form_);
    }
    int Offered() { return static_cast<int>(SendMessageW(form_.combo1, CB_GETCOUNT, 0, 0)); }

    HWND parent_ = nullptr;
    Form1 form_;
};

// Both paths shorten to the same Path2, data\gui\, so PngName is what tells which line was taken.
constexpr const wchar_t* kData[] = {
    L"a.png,2048,768,a.fsh,ta,pa,big.big,data\\gui\\assets\\back\\",
    L"b.png,1024,512,b.fsh,tb,pb,big.big,data\\gui\\deep\\er\\",
};

TEST_F(Lists, HeadingOnlyOffersNothing) {
    Fill({L"Name,Suffix,Data"}, {kData[0]});
    EXPECT_EQ(Offered(), 0);
}

// Data positions count from zero, so both names with position 1 take the b.png line.
TEST_F(Lists, TwoNamesOnOneDataLineDifferInSuffixOnly) {
    Fill({L"Name,Suffix,Data", L"Main,_a,1", L"Main Night,_b,1"}, {kData[0], kData[1]});
    ASSERT_EQ(Offered(), 2);
    Choose(0);
    // This must be a copy: the next Choose writes into the same form_.entry.
    const auto first = form_.entry;
    Choose(1);
    EXPECT_EQ(form_.entry[BackgroundEntry::Suffix], L"_b");
    EXPECT_EQ(first[BackgroundEntry::Suffix], L"_a");
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(form_.entry.da[slot], first.da[slot]);
    EXPECT_EQ(form_.entry[BackgroundEntry::PngName], L"b.png");
    EXPECT_EQ(form_.entry[BackgroundEntry::Path2], L"data\\gui\\");
    EXPECT_EQ(form_.entry.Stem(), L"pb_b");
}

// The line is looked up by the chosen text, not by its index, and case is ignored. Choosing index
// 1, MAIN, therefore finds the Main line first and gives _a and a.png.
TEST_F(Lists, NamesDifferingInCaseSelectTheFirst) {
    Fill({L"Name,Suffix,Data", L"Main,_a,0", L"MAIN,_z,1"}, {kData[0], kData[1]});
    Choose(1);
    EXPECT_EQ(form_.entry[BackgroundEntry::Suffix], L"_a");
    EXPECT_EQ(form_.entry[BackgroundEntry::PngName], L"a.png");
}

// The first line is never offered, but the lookup still searches it. The one name on offer comes
// from the second line, yet the first line answers with _h and position 1.
TEST_F(Lists, HeadingWithTheSameNameIsFoundFirst) {
    Fill({L"Main,_h,1", L"Main,_a,0"}, {kData[0], kData[1]});
    Choose(0);
    EXPECT_EQ(form_.entry[BackgroundEntry::Suffix], L"_h");
    EXPECT_EQ(form_.entry[BackgroundEntry::PngName], L"b.png");
}

TEST_F(Lists, BadDataPositionKeepsDataSlotsButTakesSuffix) {
    Fill({L"Name,Suffix,Data", L"Good,_g,0", L"Far,_f,9", L"Text,_t,x", L"Short,_s", L"Bare"},
         {kData[0], kData[1]});
    // A good choice first gives the data slots and the list2 selection known values, which the bad
    // choices must then leave in place.
    Choose(0);
    // Position 9 is past the two data lines and x is no number; both fail in the same way, after
    // the suffix has been taken.
    for (int bad : {1, 2}) {
        Choose(bad);
        EXPECT_EQ(form_.entry[BackgroundEntry::PngName], L"a.png") << bad;
        EXPECT_EQ(SendMessageW(form_.list2, LB_GETCURSEL, 0, 0), 0) << bad;
    }
    EXPECT_EQ(form_.entry[BackgroundEntry::Suffix], L"_t");
    Choose(3);  // no data position: only the suffix changes
    EXPECT_EQ(form_.entry[BackgroundEntry::Suffix], L"_s");
    Choose(4);  // a line without comma offers its text, but no line begins with "Bare,"
    EXPECT_EQ(form_.entry[BackgroundEntry::Suffix], L"_s");
    EXPECT_EQ(form_.entry[BackgroundEntry::PngName], L"a.png");
}

}  // namespace
