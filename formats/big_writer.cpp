// Laying out a BIG archive: header, directory, tag, then the data of each
// entry at the next multiple of the alignment, gaps filled with zeros.
#include <algorithm>
#include <new>
#include <numeric>

#include "formats/ascii_case.h"
#include "formats/big.h"
#include "util/byte_reader.h"

namespace big {

namespace {

uint64_t AlignUp(uint64_t v, uint32_t alignment) {
    return (v + alignment - 1) / alignment * alignment;
}

// Gaps before aligned data are shorter than the largest alignment.
constexpr uint8_t kZeros[4096] = {};

util::Result<Layout, Error> Lay(const Archive& archive) {
    const uint32_t alignment = archive.alignment;
    if (alignment == 0 || alignment > 4096 || (alignment & (alignment - 1)) != 0)
        return Error::BadAlignment;

    std::vector<size_t> order(archive.members.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (archive.order == Order::SortedByLowerName) {
        // Nothing documents an order; sorted names cost nothing and would
        // satisfy a loader that searches by bisection.
        std::vector<std::string> lower;
        lower.reserve(archive.members.size());
        for (const Member& m : archive.members) lower.push_back(formats::LowerAscii(m.name));
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return lower[a] < lower[b]; });
    }

    uint64_t headerSize = 16;
    for (const Member& m : archive.members) {
        if (m.name.size() > kMaxNameBytes || m.name.find('\0') != std::string::npos)
            return Error::BadName;
        headerSize += 8 + m.name.size() + 1;
    }
    if (headerSize > kMaxDirectoryBytes) return Error::DirectoryTooLarge;

    std::vector<uint64_t> offsets(archive.members.size());
    uint64_t end = headerSize + archive.tag.size();
    for (size_t i : order) {
        offsets[i] = AlignUp(end, alignment);
        end = offsets[i] + archive.members[i].Stored().size();
        if (end > UINT32_MAX) return Error::TooLarge;
    }
    if (end > UINT32_MAX) return Error::TooLarge;

    Layout layout;
    layout.size = end;
    std::vector<uint8_t>& out = layout.head;
    out.reserve(static_cast<size_t>(headerSize) + archive.tag.size());
    out.insert(out.end(), archive.magic.begin(), archive.magic.end());
    util::PutLE(out, static_cast<uint32_t>(end), 4);
    util::PutBE(out, static_cast<uint32_t>(archive.members.size()), 4);
    util::PutBE(out, static_cast<uint32_t>(headerSize), 4);
    for (size_t i : order) {
        const Member& m = archive.members[i];
        util::PutBE(out, static_cast<uint32_t>(offsets[i]), 4);
        util::PutBE(out, static_cast<uint32_t>(m.Stored().size()), 4);
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.push_back(0);
    }
    out.insert(out.end(), archive.tag.begin(), archive.tag.end());
    uint64_t at = out.size();  // an empty archive ends after its tag
    for (size_t i : order) {
        const auto data = archive.members[i].Stored();
        const size_t gap = static_cast<size_t>(offsets[i] - at);
        if (gap > 0) layout.rest.emplace_back(kZeros, gap);
        if (!data.empty()) layout.rest.push_back(data);
        at = offsets[i] + data.size();
    }
    return layout;
}

}  // namespace

bool Layout::Matches(std::span<const uint8_t> file) const {
    if (file.size() != size) return false;
    size_t at = 0;
    for (const auto piece : All()) {
        // Data borrowed from this very file at this very place is equal.
        if (piece.data() != file.data() + at &&
            !std::equal(piece.begin(), piece.end(), file.begin() + static_cast<ptrdiff_t>(at)))
            return false;
        at += piece.size();
    }
    return true;
}

util::Result<Layout, Error> LayOut(const Archive& archive) {
    try {
        return Lay(archive);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

util::Result<std::vector<uint8_t>, Error> Write(const Archive& archive) {
    try {
        auto layout = Lay(archive);
        if (!layout) return layout.error();
        return layout->Join();
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace big
