/*
 * Turns a picture's file name into sizes and a link, and a link into a click action, by text work
 * alone. ParseName splits the name and decodes its fields; ClickAction later takes the link it
 * produced, extension included.
 */
#include "app/showcase.h"

namespace showcase {

std::vector<std::wstring> SplitFields(std::wstring_view name) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;) {
        const size_t tick = name.find(L'`', start);
        if (tick == std::wstring_view::npos) {
            // The rest is added even when empty, so there is at least one field, and neighbouring
            // backticks give an empty one.
            fields.emplace_back(name.substr(start));
            return fields;
        }
        fields.emplace_back(name.substr(start, tick - start));
        start = tick + 1;
    }
}

std::optional<int> ParseSize(std::wstring_view field) {
    // Five digits at most keep the sum below within an int; the range test then refuses 32768 to
    // 99999.
    if (field.empty() || field.size() > 5) return std::nullopt;
    int value = 0;
    for (wchar_t c : field) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    if (value > 32767) return std::nullopt;
    return value;
}

std::wstring DecodeLink(std::wstring_view field) {
    std::wstring link(field);
    for (wchar_t& c : link) {
        if (c == L'!')
            c = L'/';
        else if (c == L'$')
            c = L'?';
        else if (c == L'@')
            c = L'&';
    }
    return link;
}

// For example, "200`20`x`site!a.jpg" gives width 200, height 20 and the link "site/a.jpg".
NameInfo ParseName(std::wstring_view name) {
    const auto fields = SplitFields(name);
    NameInfo info;
    // A size field that is also the last field still carries the extension,
    // so it is no number and gives no size.
    if (fields.size() > 0) info.width = ParseSize(fields[0]);
    if (fields.size() > 1) info.height = ParseSize(fields[1]);
    if (fields.size() > 3) info.link = DecodeLink(fields[3]);
    return info;
}

bool IsSafeProgramName(std::wstring_view name) {
    if (name.empty()) return false;
    for (wchar_t c : name) {
        const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                        (c >= L'0' && c <= L'9') || c == L'_';
        if (!ok) return false;
    }
    return true;
}

Action ClickAction(std::wstring_view link) {
    // The link still ends in the four characters of the extension.
    constexpr size_t kExtension = 4;
    if (link.size() < 2 * kExtension) return {};
    const std::wstring_view bare = link.substr(0, link.size() - kExtension);
    if (link.size() == 2 * kExtension) {
        if (!IsSafeProgramName(bare)) return {};
        return {Action::Program, std::wstring(bare)};
    }
    return {Action::Web, L"http://" + std::wstring(bare)};
}

}  // namespace showcase
