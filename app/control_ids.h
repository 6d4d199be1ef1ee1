// Control identifiers of the main window, shared with the end-to-end driver,
// which finds the controls by these numbers.
#pragma once

namespace ids {

inline constexpr wchar_t kForm1Class[] = L"PennawayForm1";
inline constexpr wchar_t kPictureClass[] = L"PennawayPicture";
inline constexpr wchar_t kCaption[] = L"Pennaway";

enum : int {
    Combo1 = 1001,
    Check1 = 1002,
    SS = 1003,
    LSize = 1004,
    Picture1 = 1005,
    Command6 = 1006,
    Label2_0 = 1010,
    Label2_1 = 1011,
    List1 = 1020,
    List2 = 1021,
    Ls1 = 1022,
    Picture2 = 1030,
    PShow = 1031,
    PShow2 = 1032,
    FbuBase = 1100,  // picture button FBU(i) is FbuBase + i, i in 0..7 and 200
    FlbBase = 1400,  // link label FLB(i) is FlbBase + i, i in 0..4
};

}  // namespace ids
