/*
 * Builds the tools' parameter texts from a catalogue entry, the game root and the caller's
 * short-path function; it runs no tool and touches no file itself. Paths to the game's archives
 * pass through Argument after their folder has been shortened, while the working files are given
 * by bare name and so depend on the folder the tool runs in.
 */
#include "workflow/command_lines.h"

namespace commands {
namespace {

using E = BackgroundEntry;

// The slot's archive as the tools see it: the short form of its folder, then
// the stem. A folder that does not exist gives a bare stem name.
std::wstring ArchiveArg(const E& e, const std::wstring& gameRoot, const ShortPathFn& sp) {
    // Only the folder goes through sp, so the archive itself need not exist yet.
    return Argument(sp(gameRoot + e[E::Path]) + e.Stem() + L".big");
}

// The quote mark is itself a field of the entry, placed on both sides of the identifier.
std::wstring Quoted(const E& e, const wchar_t* id) { return e[E::Quote] + id + e[E::Quote]; }

}  // namespace

std::wstring Argument(const std::wstring& text) {
    if (text.find_first_of(L" \t\"") == std::wstring::npos) return text;
    std::wstring quoted = L"\"";
    // Backslashes are held back until the next character shows what they mean. Before a quote, n
    // of them become 2n + 1, the last one escaping the quote; before anything else they stay n.
    size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count double only before a quote.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L'"';
}

std::wstring Create(const E& e) {
    return L" -c " + e[E::FshTemplate] + L" " + e.Stem() + L".fsh" + L" " + e[E::PngName] + L" " +
           Quoted(e, L"1   ");
}

std::wstring Pack(const E& e, const std::wstring& gameRoot, const ShortPathFn& sp) {
    const std::wstring stem = e.Stem();
    return L" -p " + ArchiveArg(e, gameRoot, sp) + L" " + stem + L".apt" + L" " + stem +
           L".const" + L" " + stem + L".o";
}

std::wstring Remove(const E& e, const std::wstring& gameRoot, const ShortPathFn& sp) {
    return L" -d " + ArchiveArg(e, gameRoot, sp) + L" j.apt";
}

std::wstring Import(const E& e, const std::wstring& gameRoot, const ShortPathFn& sp) {
    const std::wstring stem = e.Stem();
    return L" /i " + ArchiveArg(e, gameRoot, sp) + L" " + stem + L".fsh " + stem + L".fsh";
}

std::wstring Finish(const E& e, const std::wstring& gameRoot, const ShortPathFn& sp) {
    return L" /r " + ArchiveArg(e, gameRoot, sp);
}

std::wstring Export(const E& e, const std::wstring& gameRoot, const ShortPathFn& sp) {
    // Reads from Path2 and BigFile, not from the slot's installed archive. The result is the
    // "ex.big" that ShowExported names, so this has to run before it.
    return L" /e " + Argument(sp(gameRoot + e[E::Path2]) + e[E::BigFile]) + L" " + e[E::Reverse] +
           e.Stem() + L".big ex.big";
}

std::wstring ShowInstalled(const E& e, const std::wstring& gameRoot, const ShortPathFn& sp) {
    return L" " + ArchiveArg(e, gameRoot, sp);
}

std::wstring ShowExported() { return L" ex.big"; }

std::wstring ReplaceFrames() {
    // Each picture is followed by the identifier of the frame it replaces, padded with blanks to
    // four characters.
    return L" -r Ani1.fsh an1.png \"1   \" an2.png \"4   \" an3.png \"6   \" an4.png \"9   \"";
}

// Packs the container that ReplaceFrames changes, so it belongs after it; the names differ only in
// case, which Windows ignores.
std::wstring PackOverlay() { return L" -p ani1.big ani1.fsh"; }

// The long, unquoted path, for use as a file name and not inside a parameter text. No separators
// are added, so gameRoot and Path have to bring their own.
std::wstring InstalledArchive(const E& e, const std::wstring& gameRoot) {
    return gameRoot + e[E::Path] + e.Stem() + L".big";
}

}  // namespace commands
