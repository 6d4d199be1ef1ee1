/*
 * Looks up the two site addresses in the ini file afresh on each call and passes on only text that
 * meets the web-address test, so a caller gets a usable address or nothing.
 */
#include "app/links_win.h"

#include <windows.h>

namespace links {
namespace {

std::optional<std::wstring> Address(const std::wstring& file, const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(L"Links", key, L"", value, 1024, file.c_str());
    std::wstring address = value;
    if (!IsWebAddress(address)) return std::nullopt;
    return address;
}

}  // namespace

bool IsWebAddress(const std::wstring& text) {
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const size_t n = wcslen(scheme);
        // A bare scheme is too short to pass, and the scheme matches in either case.
        if (text.size() > n && _wcsnicmp(text.c_str(), scheme, n) == 0 &&
            text.find_first_of(L" \t\"") == std::wstring::npos)
            return true;
    }
    return false;
}

Sites Read(const std::wstring& programFolder) {
    const std::wstring file = programFolder + L"\\" + kFile;
    return {Address(file, L"Fernholt"), Address(file, L"Lanternfold")};
}

}  // namespace links
