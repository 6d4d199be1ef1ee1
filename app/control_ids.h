// Control identifiers of the main window, shared with the end-to-end driver,
// which finds the controls by these numbers.
#pragma once

namespace ids {

inline constexpr wchar_t kForm1Class[] = L"PennawayForm1";
inline constexpr wchar_t kPictureClass[] = L"PennawayPicture";
inline constexpr wchar_t kCaption[] = L"Pennaway";
inline constexpr wchar_t kImageClass[] = L"PennawayImage";    // fixed pictures, showcase panels
inline constexpr wchar_t kAboutClass[] = L"PennawayAbout";    // the about box AB
inline constexpr wchar_t kOptionClass[] = L"PennawayOption";  // the explanation window Form2
inline constexpr wchar_t kAboutCaptionEnd[] = L" | ABOUT";

// Messages the window's own controls understand besides the standard ones.
// Image boxes answer STM_GETIMAGE / STM_SETIMAGE.
// The picture buttons FBU and link labels FLB are drawn by the main window,
// which answers for them, wParam the control's id (0 for no such control):
inline constexpr unsigned kLinkGetColor = 0x0400 + 1;     // WM_USER + 1: a link's colour
inline constexpr unsigned kButtonGetImage = 0x0400 + 2;   // WM_USER + 2: a button's picture
inline constexpr unsigned kControlGetPlace = 0x0400 + 3;  // WM_USER + 3: PackPlace of its place
// A place as one message result: left, top, right and bottom in 16 bits each.
constexpr long long PackPlace(long left, long top, long right, long bottom) {
    return static_cast<long long>(static_cast<unsigned long long>(left & 0xFFFF) |
                                  static_cast<unsigned long long>(top & 0xFFFF) << 16 |
                                  static_cast<unsigned long long>(right & 0xFFFF) << 32 |
                                  static_cast<unsigned long long>(bottom & 0xFFFF) << 48);
}
constexpr long UnpackPlace(long long packed, int which) {  // 0 left, 1 top, 2 right, 3 bottom
    return static_cast<short>((static_cast<unsigned long long>(packed) >> (16 * which)) & 0xFFFF);
}
// Notification a control sends in WM_COMMAND when the mouse is over it.
inline constexpr unsigned kNotifyHover = 0x7F01;
// The main window's timer that finishes the start once the window has been
// painted: set after the first paint, it ticks once the queue has run dry.
inline constexpr UINT_PTR kFinishStartTimer = 206;
// The main window's timer that stores a zoom of the placed picture once the
// wheel has rested.
inline constexpr UINT_PTR kStorePlacementTimer = 207;
// The main window's timer that makes the placed picture's reduced copy once
// LOAD's preview has been shown.
inline constexpr UINT_PTR kReducePlacedTimer = 208;

enum : int {
    Combo1 = 1001,
    Check1 = 1002,
    SS = 1003,
    LSize = 1004,
    Picture1 = 1005,
    Command6 = 1006,
    Label2_0 = 1010,
    Label2_1 = 1011,
    Picture2 = 1030,
    PShow = 1031,
    PShow2 = 1032,
    FbuBase = 1100,  // picture button FBU(i) is FbuBase + i, i in 0..7 and 200
    FlbBase = 1400,  // link label FLB(i) is FlbBase + i, i in 0..4

    // The about box AB.
    AbImage1 = 1701,  // maker's logo
    AbImage2 = 1702,  // second community site's logo
    AbImage3 = 1703,  // first community site's logo
    AbLabel4 = 1704,  // version
    AbLabel5 = 1705,  // build

    // The explanation window Form2.
    Form2Title1 = 1801,
    Form2Title2 = 1802,
    Form2Picture1 = 1803,
    Form2Picture2 = 1804,
};

}  // namespace ids
