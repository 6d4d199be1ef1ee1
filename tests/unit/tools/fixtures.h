// Small containers and pictures for the tools' tests, made with formats/.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formats/big.h"
#include "formats/fsh.h"

namespace suite_test {

using Bytes = std::vector<uint8_t>;

// A picture whose every pixel differs, with graded alpha.
inline fsh::Picture Pattern(uint32_t width, uint32_t height, uint8_t seed) {
    fsh::Picture p{width, height, Bytes(size_t{width} * height * 4), 0};
    for (size_t i = 0; i < p.bgra.size(); ++i)
        p.bgra[i] = static_cast<uint8_t>(i * 7 + seed + i / 4);
    return p;
}

inline fsh::Block Bitmap8888(uint32_t width, uint32_t height) {
    // Header: format, no next, size, a centre the writer must keep.
    Bytes bytes = {fsh::kArgb8888,
                   0,
                   0,
                   0,
                   static_cast<uint8_t>(width),
                   static_cast<uint8_t>(width >> 8),
                   static_cast<uint8_t>(height),
                   static_cast<uint8_t>(height >> 8),
                   3,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0};
    bytes.insert(bytes.end(), size_t{width} * height * 4, uint8_t{0x11});
    while (bytes.size() % 16) bytes.push_back(0);
    return fsh::Block{bytes};
}

inline fsh::Block Label(const std::string& text) {
    Bytes bytes = {0x70, 0, 0, 0};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.resize(32, 0);
    return fsh::Block{bytes};
}

// An FSH with entries of the given names, each a small 0x7D bitmap with a label.
inline Bytes Container(const std::vector<std::string>& names, uint32_t width = 4,
                       uint32_t height = 2) {
    fsh::File file = fsh::NewFile();
    for (const auto& name : names) {
        fsh::Entry entry;
        entry.name = *fsh::MakeName(name);
        entry.blocks = {Bitmap8888(width, height), Label("label " + name)};
        file.entries.push_back(entry);
    }
    return std::move(fsh::Write(file)).value();
}

inline Bytes Archive(const std::vector<std::pair<std::string, Bytes>>& members) {
    big::Archive archive = big::NewArchive();
    archive.order = big::Order::Keep;
    for (const auto& [name, data] : members) big::Put(archive, name, data);
    return std::move(big::Write(archive)).value();
}

inline Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The names of an archive's entries, in directory order.
inline std::vector<std::string> Names(const Bytes& archive) {
    std::vector<std::string> names;
    const auto dir = big::ReadDirectory(archive);
    if (dir)
        for (const auto& e : dir->entries) names.push_back(e.name);
    return names;
}

inline Bytes Member(const Bytes& archive, const std::string& name) {
    const auto dir = big::ReadDirectory(archive);
    if (!dir) return {};
    const auto i = big::FindEntry(*dir, name);
    if (!i) return {};
    const auto data = big::EntryData(archive, dir->entries[*i]);
    return Bytes(data.begin(), data.end());
}

// The decoded picture of the FSH entry `name`, or an empty picture.
inline fsh::Picture EntryPicture(const Bytes& container, const std::string& name) {
    const auto file = fsh::Read(container);
    if (!file) return {};
    const auto i = fsh::FindEntry(*file, *fsh::MakeName(name));
    if (!i) return {};
    auto picture = fsh::DecodeEntry(*file, *i);
    return picture ? std::move(picture).value() : fsh::Picture{};
}

}  // namespace suite_test
