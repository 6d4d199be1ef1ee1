// What a showcase picture's file name says: the panel's size and, for the
// advert panel, where a click leads. Names are fields split at backticks:
//   width ` height ` (unused) ` link .jpg
// In the link "!" stands for "/", "$" for "?" and "@" for "&", characters a
// file name cannot hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace showcase {

// The fields of a name, split at every backtick; the extension stays part of
// the last field.
std::vector<std::wstring> SplitFields(std::wstring_view name);

// A size field read as a number: decimal digits only, at most 32767 (a size
// the window system takes). Anything else is no size.
std::optional<int> ParseSize(std::wstring_view field);

// Puts "/", "?" and "&" back for "!", "$" and "@"; nothing else changes.
std::wstring DecodeLink(std::wstring_view field);

struct NameInfo {
    std::optional<int> width, height;
    std::wstring link;  // decoded, still ending in the extension; empty: no link
};
NameInfo ParseName(std::wstring_view name);

// What a click on the advert panel does with a decoded link.
struct Action {
    enum Kind { None, Program, Web };
    Kind kind = None;
    // Program: the four-character name N of the suite program N\N.exe.
    // Web: the whole address, "http://" included.
    std::wstring target;
};
Action ClickAction(std::wstring_view link);

// A suite program's name comes from a file name: only letters, digits and "_"
// keep it inside the suite folder.
bool IsSafeProgramName(std::wstring_view name);

}  // namespace showcase
