// Laying out an FSH container: header, directory, "Buy ERTS" after an odd
// directory, then each entry's blocks padded to 16 with their links recomputed.
#include <new>
#include <string_view>

#include "util/byte_reader.h"
#include "formats/fsh.h"
#include "formats/refpack.h"

namespace fsh {

namespace {

constexpr uint8_t kZeros[16] = {};

util::Result<Layout, Error> Lay(const File& file) {
    if (file.entries.size() > UINT32_MAX / 8) return Error::TooLarge;
    Layout layout;
    std::vector<uint8_t>& out = layout.head;
    out = {'S', 'H', 'P', 'I'};
    util::PutLE(out, 0, 4);  // length, patched at the end
    util::PutLE(out, static_cast<uint32_t>(file.entries.size()), 4);
    out.insert(out.end(), file.directoryId.begin(), file.directoryId.end());
    for (const Entry& e : file.entries) {
        out.insert(out.end(), e.name.begin(), e.name.end());
        util::PutLE(out, 0, 4);  // offset, patched below
    }
    // EA's own tools fill the 8-byte gap that an odd count leaves before the
    // 16-byte aligned data with this text.
    if (file.entries.size() % 2 == 1) {
        for (char c : std::string_view("Buy ERTS")) out.push_back(static_cast<uint8_t>(c));
    }

    // Each block's first four bytes carry its recomputed link; the pieces
    // point at them, so they are all in place before the first is taken.
    size_t blocks = 0;
    for (const Entry& e : file.entries) blocks += e.blocks.size();
    layout.prefixes.reserve(blocks);
    uint64_t at = out.size();
    for (size_t i = 0; i < file.entries.size(); ++i) {
        const Entry& e = file.entries[i];
        if (e.blocks.empty()) return Error::EmptyEntry;
        if (at > UINT32_MAX) return Error::TooLarge;
        util::PatchLE(out, 16 + i * 8 + 4, static_cast<uint32_t>(at), 4);
        for (size_t b = 0; b < e.blocks.size(); ++b) {
            const auto& bytes = e.blocks[b].bytes;
            if (bytes.size() < 4) return Error::BlockTruncated;
            const size_t padding = (16 - bytes.size() % 16) % 16;
            const uint64_t length = bytes.size() + padding;
            const uint64_t next = b + 1 == e.blocks.size() ? 0 : length;
            if (next > 0xFFFFFF) return Error::BlockTooLarge;
            auto& prefix = layout.prefixes.emplace_back();
            prefix = {bytes[0], static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                      static_cast<uint8_t>(next >> 16)};
            layout.rest.emplace_back(prefix);
            if (bytes.size() > 4) layout.rest.emplace_back(bytes.data() + 4, bytes.size() - 4);
            if (padding > 0) layout.rest.emplace_back(kZeros, padding);
            at += length;
        }
    }
    if (at > UINT32_MAX) return Error::TooLarge;
    util::PatchLE(out, 4, static_cast<uint32_t>(at), 4);
    layout.size = at;
    return layout;
}

}  // namespace

util::Result<Layout, Error> LayOut(const File& file) {
    try {
        return Lay(file);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

util::Result<std::vector<uint8_t>, Error> Write(const File& file) {
    try {
        auto layout = Lay(file);
        if (!layout) return layout.error();
        if (file.packing == Packing::RefPack) {
            auto packed = refpack::Compress(layout->Join());
            if (!packed) return Error::TooLarge;
            return std::move(packed.value());
        }
        return layout->Join();
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace fsh
