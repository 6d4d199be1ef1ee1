// Reading a BIG archive's header and directory. Nothing here depends on the
// header-size field at 0x0C: sources disagree on its meaning, the records do not.
#include <algorithm>
#include <new>

#include "formats/ascii_case.h"
#include "formats/big.h"
#include "util/byte_reader.h"

namespace big {

const char* ErrorName(Error e) {
    switch (e) {
        case Error::Ok:
            return "ok";
        case Error::Truncated:
            return "BIG file shorter than its header";
        case Error::BadMagic:
            return "not a BIG archive (magic is neither BIGF nor BIG4)";
        case Error::LegacyFormat:
            return "legacy 24-bit BIG (C0FB) not supported";
        case Error::DirectoryTruncated:
            return "BIG directory runs past the end of the file";
        case Error::NameUnterminated:
            return "BIG entry name has no terminating NUL";
        case Error::NameTooLong:
            return "BIG entry name longer than 259 bytes";
        case Error::EntryOutOfRange:
            return "BIG entry data runs past the end of the file";
        case Error::EntryInsideDirectory:
            return "BIG entry data starts inside the directory";
        case Error::BadName:
            return "name not allowed in a BIG archive";
        case Error::BadAlignment:
            return "BIG alignment is not a power of two up to 4096";
        case Error::NotFound:
            return "no such entry in the BIG archive";
        case Error::CompressFailed:
            return "entry could not be RefPack-compressed";
        case Error::TooManyEntries:
            return "BIG archive has more entries than allowed";
        case Error::TooLarge:
            return "BIG archive too large";
        case Error::DirectoryTooLarge:
            return "BIG header and directory over 2 MiB";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown BIG error";
}

namespace {

// Starts at the largest alignment and halves it until each offset divides evenly; it can only
// fall, and stops at 1 at the latest. Offsets 48 and 80 give 16. With no entries to judge by, the
// default of 16 is used.
uint32_t AlignmentOf(const std::vector<Entry>& entries) {
    if (entries.empty()) return 16;
    uint32_t alignment = 4096;
    for (const Entry& e : entries)
        while (alignment > 1 && e.offset % alignment != 0) alignment >>= 1;
    return alignment;
}

// Finds oddities a reader can live with. Sorting the lower-cased names brings equal ones together,
// so comparing neighbours is enough.
uint32_t OddityWarnings(const Directory& dir) {
    uint32_t warnings = 0;
    std::vector<std::string> names;
    names.reserve(dir.entries.size());
    for (const Entry& e : dir.entries) names.push_back(formats::LowerAscii(e.name));
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) warnings |= kDuplicateNames;

    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    // Empty entries occupy no bytes and cannot overlap. The ends are summed in 64 bits, so an
    // offset near 4 GiB does not wrap.
    for (const Entry& e : dir.entries)
        if (e.size != 0) ranges.emplace_back(e.offset, uint64_t{e.offset} + e.size);
    // Sorted by start, neighbours suffice: if a range reaches into a later one, it also reaches
    // into the one right after it.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second) warnings |= kOverlappingData;
    return warnings;
}

// Reads in two passes: the records first, to learn where the directory ends, then their ranges,
// which need that end. May throw std::bad_alloc, which ReadDirectory catches.
util::Result<Directory, Error> Parse(std::span<const uint8_t> file, const Limits& limits) {
    // Comes before the length test, so that even a very short file of this kind is named for what
    // it is.
    if (file.size() >= 2 && file[0] == 0xC0 && file[1] == 0xFB) return Error::LegacyFormat;
    // Also guarantees that the subtraction of 16 in the record count test cannot wrap.
    if (file.size() < 16) return Error::Truncated;
    Directory dir;
    std::copy_n(file.begin(), 4, dir.magic.begin());
    if (dir.magic != kMagicBIGF && dir.magic != kMagicBIG4) return Error::BadMagic;

    util::ByteReader r(file, 4);
    const uint32_t sizeLE = r.U32LE();
    // A second reader over the same four bytes, so that r moves on past the size just once. Either
    // byte order is accepted without a warning.
    util::ByteReader be(file, 4);
    const uint32_t sizeBE = be.U32BE();
    if (sizeLE != file.size() && sizeBE != file.size()) dir.warnings |= kSizeFieldMismatch;
    const uint32_t count = r.U32BE();
    dir.headerSize = r.U32BE();

    // Each record takes at least 9 bytes (two words and the NUL).
    if (uint64_t{count} * 9 > file.size() - 16) return Error::DirectoryTruncated;
    if (count > limits.maxEntries) return Error::TooManyEntries;

    // By now the count is held down by both the file's length and the limit, so a false count
    // cannot demand a huge allocation.
    dir.entries.resize(count);
    for (Entry& e : dir.entries) {
        e.offset = r.U32BE();
        e.size = r.U32BE();
        if (r.Failed()) return Error::DirectoryTruncated;
        // The search runs to the end of the file rather than stopping at the length limit, which
        // tells the two errors apart: 300 bytes and then a NUL is too long, no NUL at all is
        // unterminated.
        const auto rest = file.subspan(r.Pos());
        const auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
        if (nul == rest.end()) return Error::NameUnterminated;
        const size_t length = static_cast<size_t>(nul - rest.begin());
        if (length > kMaxNameBytes) return Error::NameTooLong;
        e.name.assign(reinterpret_cast<const char*>(rest.data()), length);
        r.Skip(length + 1);
    }
    // Follows from the records alone: a single entry named "a.fsh" ends the directory at 16 + 8 +
    // 5 + 1 = 30.
    dir.directoryEnd = r.Pos();

    // Starting from the file's length means that, with no entries, everything after the directory
    // counts as the gap the tag is taken from.
    uint64_t firstData = file.size();
    for (const Entry& e : dir.entries) {
        // Comparing against the difference avoids adding two 32-bit values, which could wrap:
        // 0xFFFFFFF0 + 0x20 would come out as 0x10. The size is tested first so the difference
        // cannot go below zero.
        if (e.size > file.size() || e.offset > file.size() - e.size) return Error::EntryOutOfRange;
        // Applies to empty entries too, which keeps firstData from falling below directoryEnd.
        if (e.offset < dir.directoryEnd) return Error::EntryInsideDirectory;
        firstData = std::min<uint64_t>(firstData, e.offset);
    }

    if (dir.headerSize < 16 || dir.headerSize > file.size() || dir.headerSize > firstData)
        dir.warnings |= kHeaderSizeInconsistent;
    if (dir.directoryEnd > kMaxDirectoryBytes) dir.warnings |= kDirectoryOver2MiB;
    dir.warnings |= OddityWarnings(dir);

    // Cannot wrap, because firstData is at least directoryEnd here. If the directory ends at 30
    // and data starts at 48, the tag is the first 8 of the 18 bytes between; with data at 32 it is
    // just 2.
    const size_t tagBytes =
        std::min<size_t>(kMaxTagBytes, static_cast<size_t>(firstData) - dir.directoryEnd);
    const auto tag = file.subspan(dir.directoryEnd, tagBytes);
    dir.tag.assign(tag.begin(), tag.end());
    dir.alignment = AlignmentOf(dir.entries);
    return dir;
}

}  // namespace

// Turns a failed allocation into an error value, so callers have one way to handle failure.
util::Result<Directory, Error> ReadDirectory(std::span<const uint8_t> file, const Limits& limits) {
    try {
        return Parse(file, limits);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

// Repeats the range test for entries that did not come from ReadDirectory with this same file. An
// empty result can mean a bad range or an entry of size 0.
std::span<const uint8_t> EntryData(std::span<const uint8_t> file, const Entry& entry) {
    if (entry.size > file.size() || entry.offset > file.size() - entry.size) return {};
    return file.subspan(entry.offset, entry.size);
}

// With duplicate names the earliest in directory order wins. Separators must match exactly, since
// only letter case is ignored.
std::optional<size_t> FindEntry(const Directory& dir, std::string_view name) {
    for (size_t i = 0; i < dir.entries.size(); ++i)
        if (formats::EqualsIgnoreCase(dir.entries[i].name, name)) return i;
    return std::nullopt;
}

}  // namespace big
