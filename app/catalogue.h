// The background catalogue: which menu backgrounds can be replaced, with the
// picture size, templates, names and game folder of each. Two CR LF text files
// beside the program: name.ini (display name, suffix, data position) and
// data.ini (eight fields a line). This file holds the parts that need no
// window: the selected entry and how one line fills it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace catalogue {

inline constexpr wchar_t kNamesFile[] = L"name.ini";
inline constexpr wchar_t kDataFile[] = L"data.ini";

// The selected background: twelve text slots `da` 0 to 11.
struct BackgroundEntry {
    enum Slot : int {
        PngName = 0,
        Width = 1,
        Height = 2,
        FshTemplate = 3,
        OtherTemplate = 4,
        Prefix = 5,
        BigFile = 6,
        Path = 7,
        Suffix = 8,
        Quote = 9,
        Reverse = 10,
        Path2 = 11,
    };
    std::array<std::wstring, 12> da{L"", L"", L"", L"", L"", L"", L"", L"", L"", L"\"", L"", L""};

    const std::wstring& operator[](Slot s) const { return da[s]; }
    std::wstring& operator[](Slot s) { return da[s]; }
    // Prefix + Suffix: the base name of every file of one background.
    std::wstring Stem() const { return da[Prefix] + da[Suffix]; }
};

// The text a names line offers in the drop-down list: all before its first comma.
std::wstring_view DisplayName(std::wstring_view namesLine);

// Fills slots 0 to 7 from a data line, then Reverse and Path2 from its Path.
// Fields the line lacks leave their slots as they were.
void ApplyDataLine(BackgroundEntry& entry, std::wstring_view dataLine);

// Path with every backslash turned into a forward slash.
std::wstring ReversePath(std::wstring_view path);

// The first two folder levels of a path, each followed by a backslash; nothing
// when the path has no backslash.
std::optional<std::wstring> FirstTwoLevels(std::wstring_view path);

// A decimal integer that fits 16 bits, blanks around it allowed (catalogue
// data positions and stored settings are read this way); nothing otherwise.
std::optional<int16_t> ParseShort(std::wstring_view text);

}  // namespace catalogue
