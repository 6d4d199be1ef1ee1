// The parameter texts Pennaway hands to the suite's tools. Each begins with a
// blank; four-character identifiers travel in double quotes so that their
// blanks stay inside one argument; absolute paths inside a parameter text are
// given in their short form. Where that form still holds a blank (a volume
// without 8.3 names gives the long path back), the argument travels in
// double quotes too, as the platform's command-line rules read them.
#pragma once

#include "catalogue/catalogue.h"

#include <functional>
#include <string>

namespace commands {

// Turns an absolute path into its short form; empty when it does not exist.
using ShortPathFn = std::function<std::wstring(const std::wstring&)>;

// One argument of a tool's command line: as it is when it holds no blank,
// else in double quotes, with the backslashes before a quote doubled, so
// that CommandLineToArgvW and the C runtime both read it back whole.
std::wstring Argument(const std::wstring& text);

using catalogue::BackgroundEntry;

// glazier: build the picture container from the template and the picture.
std::wstring Create(const BackgroundEntry& e);
// glazier: pack the three stem files into the installed archive.
std::wstring Pack(const BackgroundEntry& e, const std::wstring& gameRoot, const ShortPathFn& sp);
// glazier: drop "j.apt" from the installed archive.
std::wstring Remove(const BackgroundEntry& e, const std::wstring& gameRoot, const ShortPathFn& sp);
// stower: import the picture container into the installed archive.
std::wstring Import(const BackgroundEntry& e, const std::wstring& gameRoot, const ShortPathFn& sp);
// stower: finish the installed archive.
std::wstring Finish(const BackgroundEntry& e, const std::wstring& gameRoot, const ShortPathFn& sp);
// stower: export the game's own background of the slot as "ex.big".
std::wstring Export(const BackgroundEntry& e, const std::wstring& gameRoot, const ShortPathFn& sp);
// peeker: show the installed archive.
std::wstring ShowInstalled(const BackgroundEntry& e, const std::wstring& gameRoot,
                           const ShortPathFn& sp);
// peeker: show the exported archive.
std::wstring ShowExported();
// glazier: put the four overlay frames into "Ani1.fsh".
std::wstring ReplaceFrames();
// glazier: pack the overlay container into "ani1.big".
std::wstring PackOverlay();

// game root + Path + stem + ".big": the archive the game reads for the slot.
std::wstring InstalledArchive(const BackgroundEntry& e, const std::wstring& gameRoot);

}  // namespace commands
