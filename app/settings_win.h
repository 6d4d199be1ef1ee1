// The per-user settings: the selected background's position ("1"), the
// overlay check box ("2") and each slot's placement of its picture
// (placement_record.h), kept as text under HKCU\Software\TOLV\PWY.
#pragma once

#include <optional>
#include <string>

namespace settings {

inline constexpr wchar_t kApplication[] = L"TOLV";
inline constexpr wchar_t kSection[] = L"PWY";

// The stored text of a key, or nothing when it is absent or unreadable.
std::optional<std::wstring> Get(const std::wstring& section, const std::wstring& key);
// Stores a key's text; false when the store refuses it.
bool Save(const std::wstring& section, const std::wstring& key, const std::wstring& value);
// Removes a key; true when it is gone (or was never there).
bool Remove(const std::wstring& section, const std::wstring& key);

}  // namespace settings
