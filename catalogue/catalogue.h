// The background catalogue: which menu backgrounds can be replaced, with the
// picture size, templates, names and game folder of each. Two CR LF text
// files beside the program: name.ini (display name, suffix, data position;
// its first line is a heading) and data.ini (eight fields a line). This
// module holds both files' lines, the selected entry and how choosing a name
// fills it; it needs no window and no platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // The slot's used region, the data line's optional ninth field written
    // WxH (the part of the background the game shows, from its top-left
    // corner); empty when the line has none.
    std::wstring usedRegion;

    std::array<std::wstring, 12> da{L"", L"", L"", L"", L"", L"", L"", L"", L"", L"\"", L"", L""};

    const std::wstring& operator[](Slot s) const { return da[s]; }
    std::wstring& operator[](Slot s) { return da[s]; }
    // Prefix + Suffix: the base name of every file of one background.
    std::wstring Stem() const { return da[Prefix] + da[Suffix]; }
};

// The text a names line offers: all before its first comma.
std::wstring_view DisplayName(std::wstring_view namesLine);

// Fills slots 0 to 7 from a data line, then Reverse and Path2 from its Path.
// Fields the line lacks leave their slots as they were; the used region is
// the ninth field, or empty. Fields beyond the ninth are ignored.
void ApplyDataLine(BackgroundEntry& entry, std::wstring_view dataLine);

// Path with every backslash turned into a forward slash.
std::wstring ReversePath(std::wstring_view path);

// The first two folder levels of a path, each followed by a backslash; nothing
// when the path has no backslash.
std::optional<std::wstring> FirstTwoLevels(std::wstring_view path);

// A decimal integer that fits 16 bits, blanks around it allowed (catalogue
// data positions, sizes and stored settings are read this way); nothing
// otherwise.
std::optional<int16_t> ParseShort(std::wstring_view text);

// Whether `text` begins with `prefix`, letters compared without regard to
// case as the window's list controls compare them (the Latin, Greek and
// Cyrillic letters of the ANSI code pages the catalogue is written in).
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix);

// Both files' non-empty lines.
class Catalogue {
   public:
    Catalogue() = default;
    Catalogue(std::vector<std::wstring> namesLines, std::vector<std::wstring> dataLines)
        : names_(std::move(namesLines)), data_(std::move(dataLines)) {}
    // From the files' whole text; only CR LF ends a line, empty lines drop out.
    static Catalogue FromText(std::wstring_view namesText, std::wstring_view dataText);

    // The display names offered, in file order: every names line but the
    // heading. A names file with fewer than two lines offers nothing.
    std::vector<std::wstring> Names() const;

    // Choosing a display name: the first names line, heading included, that
    // begins with the name and a comma (ignoring case); its data position
    // picks the data line that fills slots 0 to 7, Reverse and Path2, and its
    // field 1 becomes Suffix. A step that cannot be carried out (no such
    // line, a position that is no number or lies outside the data file, a
    // missing field) leaves its slots as they were. True when a data line was
    // applied.
    bool Select(std::wstring_view displayName, BackgroundEntry& entry) const;

   private:
    std::vector<std::wstring> names_, data_;
};

// A part of a slot from its top-left corner, in pixels.
struct Region {
    int32_t width = 0, height = 0;
    bool operator==(const Region&) const = default;
};

// "WxH" (x or X, blanks around the numbers allowed) with both sides at
// least 1; nothing otherwise.
std::optional<Region> ParseRegion(std::wstring_view text);

// The selected background as the workflows take it: the entry, the name it
// was chosen by, its Width and Height read once as numbers (nothing when a
// text is no number), and its used region (nothing when the line gives none,
// or one that is no WxH inside the slot: the whole slot is used then).
struct Selection {
    std::wstring name;
    BackgroundEntry entry;
    std::optional<int32_t> width, height;
    std::optional<Region> region;

    // The region a picture is fitted to: the used region, else the whole
    // slot. Meaningful only with both sizes known.
    Region UsedRegion() const {
        return region ? *region : Region{width.value_or(0), height.value_or(0)};
    }
};
Selection MakeSelection(std::wstring name, const BackgroundEntry& entry);

}  // namespace catalogue
