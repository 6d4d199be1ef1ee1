/*
 * Reads, writes and deletes text values in the current user's registry, one key per section. Calls
 * share no state: each builds the path anew and opens the key for itself, so they work in any
 * order.
 */
#include "app/settings_win.h"

#include <windows.h>

#include "util/scoped_win.h"

namespace settings {
namespace {

std::wstring KeyPath(const std::wstring& section) {
    return std::wstring(L"Software\\") + kApplication + L"\\" + section;
}

}  // namespace

std::optional<std::wstring> Get(const std::wstring& section, const std::wstring& key) {
    DWORD bytes = 0;
    const std::wstring path = KeyPath(section);
    // The first call only asks for the size in bytes; a missing key or value, or one that is not
    // text, ends here.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), key.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // The size counts the terminator, so "abc" gives 8 bytes and a buffer of 5 characters, one to
    // spare.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), key.c_str(), RRF_RT_REG_SZ, nullptr,
                     value.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // Cuts the terminator and the spare character, which would otherwise count in the string's
    // length and comparisons.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

bool Save(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    HKEY raw = nullptr;
    // Creates the key, parents included, on first use, and opens it afterwards.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &raw, nullptr) != ERROR_SUCCESS)
        return false;
    const scoped::RegistryKey hkey(raw);
    // REG_SZ data includes its terminator: "1" is stored as 4 bytes.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(hkey.get(), key.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

bool Remove(const std::wstring& section, const std::wstring& key) {
    HKEY raw = nullptr;
    // Opened, not created, so that removing from an absent section leaves no empty key behind.
    const LSTATUS opened =
        RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_SET_VALUE, &raw);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const scoped::RegistryKey hkey(raw);
    const LSTATUS removed = RegDeleteValueW(hkey.get(), key.c_str());
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

}  // namespace settings
