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

util::Result<std::vector<uint8_t>, Error> Lay(const Archive& archive) {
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
        end = offsets[i] + archive.members[i].data.size();
        if (end > UINT32_MAX) return Error::TooLarge;
    }
    if (end > UINT32_MAX) return Error::TooLarge;

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(end));
    out.insert(out.end(), archive.magic.begin(), archive.magic.end());
    util::PutLE(out, static_cast<uint32_t>(end), 4);
    util::PutBE(out, static_cast<uint32_t>(archive.members.size()), 4);
    util::PutBE(out, static_cast<uint32_t>(headerSize), 4);
    for (size_t i : order) {
        const Member& m = archive.members[i];
        util::PutBE(out, static_cast<uint32_t>(offsets[i]), 4);
        util::PutBE(out, static_cast<uint32_t>(m.data.size()), 4);
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.push_back(0);
    }
    out.insert(out.end(), archive.tag.begin(), archive.tag.end());
    for (size_t i : order) {
        out.resize(static_cast<size_t>(offsets[i]), 0);
        out.insert(out.end(), archive.members[i].data.begin(), archive.members[i].data.end());
    }
    out.resize(static_cast<size_t>(end), 0);  // an empty archive still ends after its tag
    return out;
}

}  // namespace

util::Result<std::vector<uint8_t>, Error> Write(const Archive& archive) {
    try {
        return Lay(archive);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace big
