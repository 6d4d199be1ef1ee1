// The web addresses the window's links and logos open: the two community sites.
#pragma once

namespace links {

// Opened by the about box's first logo.
inline constexpr wchar_t kFirstCommunitySite[] = L"http://www.fernholt.example/";
// Opened by "> Home", "> Lanternfold" and the about box's other two logos.
inline constexpr wchar_t kSecondCommunitySite[] = L"http://www.lanternfold.example/";

}  // namespace links
