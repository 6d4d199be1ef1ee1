// File and list utilities shared by the window and the workflows. They show no
// messages and never stop the program: each reports failure by its result.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace MString {

// Attribute bits that let hidden files, system files and folders take part in
// FindFiles; plain, read-only and archive files always do.
constexpr uint32_t kFindHidden = FILE_ATTRIBUTE_HIDDEN;        // 2
constexpr uint32_t kFindSystem = FILE_ATTRIBUTE_SYSTEM;        // 4
constexpr uint32_t kFindFolders = FILE_ATTRIBUTE_DIRECTORY;    // 16

// The whole file as text, read in the ANSI code page; empty on any failure.
std::wstring ReadTextFile(const std::wstring& path);

// Appends the file's non-empty CR LF lines to a list box or drop-down list.
void LoadListFromFile(HWND list, const std::wstring& path);

// Names (no folder part) of the entries matching a folder path plus wildcard
// pattern, in the order the system enumerates them.
std::vector<std::wstring> FindFiles(const std::wstring& pattern, uint32_t attributeMask);

enum class Match { Prefix, Exact };

// Position of the first item that begins with (Prefix) or equals (Exact) the
// text, ignoring case, searching from the item after `start` round to it; -1
// when none matches. The list control does the search itself.
int32_t FindListItem(HWND list, const std::wstring& text, Match match, int32_t start);

// The 8.3 form of an existing path, at most 163 characters; empty otherwise.
std::wstring ShortPath(const std::wstring& path);

// The whole file's bytes; nothing when it cannot be read or exceeds maxBytes.
bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>& bytes,
                   uint64_t maxBytes = uint64_t{1} << 30);

// True for an existing file that is neither hidden nor a system file.
bool IsPlainFile(const std::wstring& path);

}  // namespace MString
