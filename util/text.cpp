// UTF-8 to and from wide text, by hand so that the native build (where
// wchar_t holds whole code points) and Windows (UTF-16) share one converter.
#include "util/text.h"

#include <cstdint>
#include <type_traits>

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Where wchar_t has 16 bits, a code point above U+FFFF becomes a surrogate pair: U+1F600 less
// 0x10000 is 0xF600, whose upper ten bits give D83D and lower ten DE00.
void PutWide(std::wstring& out, char32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(cp));
}

// The lead byte's high bits tell the length and each further byte carries six bits: U+20AC becomes
// E2 82 AC. It does no checking; Utf8FromWide replaces surrogates and values above 0x10FFFF
// beforehand.
void PutUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp < 0xE000;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring out;
    // Enough for any input: no sequence gives more units than it has bytes, and even a four-byte
    // one gives at most two.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        // RFC 3629 §4: the lead byte gives the length and the smallest and
        // largest code point each length may carry.
        size_t length = 0;
        char32_t cp = 0, least = 0;
        // Lead bytes outside these ranges leave length at 0 and count as bad: 80 to BF are
        // continuation bytes, C0 and C1 could only begin overlong forms, and F5 upwards would pass
        // U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, cp = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, cp = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, cp = lead & 0x07, least = 0x10000;
        }
        // Counts the lead byte and the continuation bytes really found. It stops at the first
        // other byte, which is then read afresh as a lead.
        size_t taken = 1;
        while (length && taken < length && i + taken < utf8.size() &&
               (static_cast<uint8_t>(utf8[i + taken]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + taken]) & 0x3F);
            ++taken;
        }
        // The check against least catches overlong forms: E0 80 80 decodes to 0, below 0x800.
        if (length == 0 || taken < length || cp < least || cp > 0x10FFFF || IsSurrogate(cp)) {
            PutWide(out, kReplacement);
            // Skips only what was read as part of the bad piece: E2 82 41 gives one U+FFFD, and
            // the 41 still comes out as "A".
            i += taken;
            continue;
        }
        PutWide(out, cp);
        i += length;
    }
    return out;
}

std::string Utf8FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        // Going through the unsigned type keeps a signed wchar_t from extending its sign; a
        // negative 32-bit value becomes a huge one and is replaced below.
        auto cp = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i]));
        if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp < 0xDC00 && i + 1 < wide.size()) {
            const auto low =
                static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i + 1]));
            if (low >= 0xDC00 && low < 0xE000) {
                // The reverse of PutWide: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
                // U+1F600. The extra step of i passes over the low half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A surrogate still here had no partner. With a 32-bit wchar_t pairs are not joined, so
        // each half is replaced.
        if (IsSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
        PutUtf8(out, cp);
    }
    return out;
}

}  // namespace text
