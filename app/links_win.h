// The two community sites the link row and the about box's logos open. They
// are a setting, links.ini beside the program:
//   [Links]
//   Fernholt=https://...     (the about box's first logo)
//   Lanternfold=https://...  ("> Home", "> Lanternfold" and the other two logos)
// Only web addresses are taken: anything but http:// or https:// (a program
// path, say) counts as no address, and its link then does nothing.
#pragma once

#include <optional>
#include <string>

namespace links {

inline constexpr wchar_t kFile[] = L"links.ini";

struct Sites {
    std::optional<std::wstring> first, second;
};

Sites Read(const std::wstring& programFolder);

// Whether a text is a web address the links may open.
bool IsWebAddress(const std::wstring& text);

}  // namespace links
