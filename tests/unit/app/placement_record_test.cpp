// What the settings keep of a slot's placement: read back exactly as it was
// written, and a text that is not a whole, in-range record is none.
#include "app/placement_record.h"

#include <gtest/gtest.h>

using namespace placement_record;

namespace {

TEST(PlacementRecord, ReadsBackWhatWasWritten) {
    const Record records[] = {
        {{}, {L"C:\\Pictures\\photo.jpg", 123456, 133456789012345678u}},
        // Reals that a fixed number of digits would not give back; a path
        // with spaces, as under a game folder; the largest numbers.
        {{fit::Mode::Fit, 0.1 + 0.2, 100.0 / 3, 0.25},
         {L"D:\\FIFA 10\\my pictures\\a b.png", 0, 0}},
        {{fit::Mode::Stretch, 0, 100, 8}, {L"x", UINT64_MAX, UINT64_MAX}},
        {{fit::Mode::Fill, 71.857904251951219, 5e-324, 7.999999999999999},
         {L"\\\\server\\share\\\u00e9t\u00e9.jpg", 1, 2}},
    };
    for (const Record& r : records) {
        const std::wstring text = Format(r);
        const auto back = Parse(text);
        ASSERT_TRUE(back) << testing::PrintToString(text);
        EXPECT_EQ(back->placement.mode, r.placement.mode);
        EXPECT_EQ(back->placement.x, r.placement.x);
        EXPECT_EQ(back->placement.y, r.placement.y);
        EXPECT_EQ(back->placement.zoom, r.placement.zoom);
        EXPECT_EQ(back->original, r.original);
    }
    EXPECT_EQ(Format({{fit::Mode::Fit, 12.5, 50, 2}, {L"C:\\a.jpg", 10, 20}}),
              L"fit 12.5 50 2 10 20 C:\\a.jpg");
}

TEST(PlacementRecord, AnythingElseIsNone) {
    const wchar_t* const texts[] = {
        L"",
        L"fill",
        L"fill 50 50 1 10 20",            // no path
        L"fill 50 50 1 10 20 ",           // an empty one
        L"Fill 50 50 1 10 20 C:\\a.jpg",  // the mode's name is lower case
        L"tile 50 50 1 10 20 C:\\a.jpg",
        L"fill 50  50 1 10 20 C:\\a.jpg",   // one space between fields
        L"fill 50 50 0.5 10 20 C:\\a.jpg",  // fill's zoom is 1 or more
        L"fit 50 50 0.2 10 20 C:\\a.jpg",
        L"fit 50 50 9 10 20 C:\\a.jpg",
        L"fill 101 50 1 10 20 C:\\a.jpg",
        L"fill -1 50 1 10 20 C:\\a.jpg",
        L"fill nan 50 1 10 20 C:\\a.jpg",
        L"fill inf 50 1 10 20 C:\\a.jpg",
        L"fill 50,5 50 1 10 20 C:\\a.jpg",
        L"fill 50 50 1x 10 20 C:\\a.jpg",
        L"fill 50 50 1 -10 20 C:\\a.jpg",
        L"fill 50 50 1 10 18446744073709551616 C:\\a.jpg",  // over 64 bits
        L"fill 50 50 1 1\u0665 20 C:\\a.jpg",               // a digit of another script
    };
    for (const wchar_t* text : texts)
        EXPECT_FALSE(Parse(text)) << testing::PrintToString(std::wstring(text));
}

}  // namespace
