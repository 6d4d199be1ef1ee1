// Save files in the portable build: names are UTF-8 on disk, temporary
// files come from mkstemps and rename(2) replaces in one step.
#ifndef _WIN32

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>

#include "imaging/alpha_dib_save_file.h"

namespace save_file {

namespace {

std::string Utf8(std::wstring_view w) {
    std::string s;
    for (wchar_t wc : w) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            s.push_back(static_cast<char>(0xC0 | c >> 6));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | c >> 12));
            s.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | c >> 18));
            s.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return s;
}

std::wstring Wide(const std::string& s) {
    std::wstring w;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        std::uint32_t v = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k) v = v << 6 | (s[i + k] & 0x3F);
        w.push_back(static_cast<wchar_t>(v));
        i += 1 + extra;
    }
    return w;
}

}  // namespace

bool WriteAll(std::wstring_view path, std::span<const std::uint8_t> bytes) {
    const std::string name = Utf8(path);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) return false;
    bool complete = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    complete = std::fclose(f) == 0 && complete;
    if (!complete) std::remove(name.c_str());
    return complete;
}

std::wstring CreateTemporaryBeside(std::wstring_view target) {
    std::string name = Utf8(target);
    const std::size_t slash = name.rfind('/');
    name =
        (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + "pwXXXXXX.tmp";
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) return {};
    close(fd);
    return Wide(name);
}

bool MoveOver(std::wstring_view temporary, std::wstring_view target) {
    return std::rename(Utf8(temporary).c_str(), Utf8(target).c_str()) == 0;
}

bool Remove(std::wstring_view path) {
    return std::remove(Utf8(path).c_str()) == 0;
}

bool Exists(std::wstring_view path) {
    struct stat st;
    return stat(Utf8(path).c_str(), &st) == 0;
}

}  // namespace save_file

#endif  // !_WIN32
