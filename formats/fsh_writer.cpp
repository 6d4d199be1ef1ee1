// Laying out an FSH container: header, directory, "Buy ERTS" after an odd
// directory, then each entry's blocks padded to 16 with their links recomputed.
#include <new>
#include <string_view>

#include "util/byte_reader.h"
#include "formats/fsh.h"
#include "formats/refpack.h"

namespace fsh {

namespace {

void Pad16(std::vector<uint8_t>& out) {
    out.resize((out.size() + 15) & ~size_t{15}, 0);
}

util::Result<std::vector<uint8_t>, Error> Lay(const File& file) {
    if (file.entries.size() > UINT32_MAX / 8) return Error::TooLarge;
    std::vector<uint8_t> out = {'S', 'H', 'P', 'I'};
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

    for (size_t i = 0; i < file.entries.size(); ++i) {
        const Entry& e = file.entries[i];
        if (e.blocks.empty()) return Error::EmptyEntry;
        if (out.size() > UINT32_MAX) return Error::TooLarge;
        util::PatchLE(out, 16 + i * 8 + 4, static_cast<uint32_t>(out.size()), 4);
        for (size_t b = 0; b < e.blocks.size(); ++b) {
            const auto& bytes = e.blocks[b].bytes;
            if (bytes.size() < 4) return Error::BlockTruncated;
            const size_t start = out.size();
            out.insert(out.end(), bytes.begin(), bytes.end());
            Pad16(out);
            const size_t next = b + 1 == e.blocks.size() ? 0 : out.size() - start;
            if (next > 0xFFFFFF) return Error::BlockTooLarge;
            util::PatchLE(out, start + 1, static_cast<uint32_t>(next), 3);
        }
    }
    if (out.size() > UINT32_MAX) return Error::TooLarge;
    util::PatchLE(out, 4, static_cast<uint32_t>(out.size()), 4);

    if (file.packing == Packing::RefPack) {
        auto packed = refpack::Compress(out);
        if (!packed) return Error::TooLarge;
        return std::move(packed.value());
    }
    return out;
}

}  // namespace

util::Result<std::vector<uint8_t>, Error> Write(const File& file) {
    try {
        return Lay(file);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace fsh
