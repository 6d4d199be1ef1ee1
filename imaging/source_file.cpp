// The parts of SourceFile that do not depend on the platform.
#include "imaging/source_file.h"

#include <new>
#include <string>

// Sizes the buffer from Size and fills it with one read from offset 0. When that read fails, the
// buffer keeps its full size, so callers must go by the result.
bool SourceFile::ReadAll(std::vector<std::uint8_t>& out) {
    const std::uint64_t size = Size();
    // Keeps the cast below lossless where size_t is 32 bits, and the length within what a vector
    // can hold.
    if (size > SIZE_MAX / 2) return false;
    try {
        out.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // An empty file succeeds without a read.
    return size == 0 || ReadAt(0, out.data(), out.size());
}

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = c;
        int extra = 0;
        // The lead byte tells how many bytes follow, and each adds six bits: E2 82 AC starts with
        // 2, then gives 0x82 and 0x20AC.
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if constexpr (sizeof(wchar_t) == 2) {
            // A 16-bit wchar_t needs a surrogate pair here: 0x1F600 leaves 0xF600, which splits
            // into D83D and DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

std::string Utf8FromWide(std::wstring_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto cp = static_cast<std::uint32_t>(text[i]);
        // UTF-16 surrogate pairs (wchar_t is 16 bits on Windows).
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) {
            const auto low = static_cast<std::uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins the two halves into one code point and skips the second, which would
                // otherwise be encoded again by itself.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // The limits are the largest values that 7, 11 and 16 payload bits can hold. For example,
        // 0xE9 takes two bytes, C3 A9.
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
    return out;
}
