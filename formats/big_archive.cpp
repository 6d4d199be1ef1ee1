// The BIG archive as the tools edit it: loaded from a template or begun empty,
// entries put, replaced and removed by name.
#include <algorithm>
#include <new>

#include "formats/ascii_case.h"
#include "formats/big.h"
#include "formats/refpack.h"

namespace big {

// The defaults are the member initialisers of Archive, so a change to them belongs there.
Archive NewArchive() {
    return Archive{};
}

namespace {

// Shared by both loaders, so they accept the same files and differ just in where the members'
// bytes live.
util::Result<Archive, Error> LoadFrom(std::span<const uint8_t> file, const Limits& limits,
                                      bool borrow) {
    auto dir = ReadDirectory(file, limits);
    if (!dir) return dir.error();
    uint64_t total = 0;
    for (const Entry& e : dir->entries) total += e.size;  // <= 2^20 * 2^32: no wrap
    // Tested before any data is copied. Overlapping entries count in full each time, as each would
    // get its own copy.
    if (total > limits.maxLoadBytes) return Error::TooLarge;
    try {
        Archive archive;
        archive.magic = dir->magic;
        archive.tag = dir->tag;
        archive.alignment = dir->alignment;
        // Keeps Write from sorting the entries, so a template comes out in the order it had.
        archive.order = Order::Keep;
        archive.members.reserve(dir->entries.size());
        for (Entry& e : dir->entries) {
            // ReadDirectory has already checked the range. An empty entry needs no special case
            // when borrowing: Stored then falls back to data, which is empty as well.
            const auto data = EntryData(file, e);
            if (borrow)
                archive.members.push_back(Member{std::move(e.name), {}, data});
            else
                archive.members.push_back(Member{std::move(e.name), {data.begin(), data.end()}});
        }
        return archive;
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace

util::Result<Archive, Error> Load(std::span<const uint8_t> file, const Limits& limits) {
    return LoadFrom(file, limits, /*borrow=*/false);
}

util::Result<Archive, Error> LoadBorrowing(std::span<const uint8_t> file, const Limits& limits) {
    return LoadFrom(file, limits, /*borrow=*/true);
}

std::optional<size_t> FindMember(const Archive& archive, std::string_view name) {
    for (size_t i = 0; i < archive.members.size(); ++i)
        if (formats::EqualsIgnoreCase(archive.members[i].name, name)) return i;
    return std::nullopt;
}

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// A name a new entry may carry: a relative ASCII path, no drive, no "..".
bool IsPlainRelativeName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || IsSeparator(name.front())) return false;
    // Bytes above 0x7F are refused whether char is signed or not: they are either negative or
    // greater than 0x7E.
    for (char c : name)
        if (c < 0x20 || c > 0x7E || c == ':') return false;
    size_t start = 0;
    // Compares whole path parts, so "a/.." is refused while "a..b" passes. The <= lets an empty
    // part after a final separator go through the loop too.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Nothing in the games translates separators, so a new name follows the
// style of the names already there.
std::string WithArchiveSeparators(const Archive& archive, std::string_view name) {
    // The first member with a separator decides for the whole name: if it uses a backslash, every
    // slash in the new name becomes one. With no such member the name stays as given.
    std::string out(name);
    for (const Member& m : archive.members) {
        auto sep = std::find_if(m.name.begin(), m.name.end(), IsSeparator);
        if (sep == m.name.end()) continue;
        for (char& c : out)
            if (IsSeparator(c)) c = *sep;
        break;
    }
    return out;
}

}  // namespace

// Separators are converted before the lookup because FindMember ignores case but treats the two
// slashes as different. Packing comes before the member is touched, so a failed compression leaves
// the entry as it was.
Error Put(Archive& archive, std::string_view name, std::vector<uint8_t> data) {
    try {
        const std::string stored = WithArchiveSeparators(archive, name);
        if (auto index = FindMember(archive, stored)) {
            Member& m = archive.members[*index];
            if (refpack::IsRefPack(m.Stored()) && !refpack::IsRefPack(data)) {
                auto packed = refpack::Compress(data);
                if (!packed) return Error::CompressFailed;
                data = std::move(packed.value());
            }
            m.data = std::move(data);
            // Stored prefers a non-empty borrowed span, so without this reset the old bytes would
            // still be written.
            m.borrowed = {};
            return Error::Ok;
        }
        // Existing names skip this test, so an entry loaded with an unusual name can still be
        // replaced.
        if (!IsPlainRelativeName(stored)) return Error::BadName;
        archive.members.push_back(Member{stored, std::move(data)});
        return Error::Ok;
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

// Later members move down one place, so an index obtained from FindMember earlier may no longer
// fit.
Error Remove(Archive& archive, std::string_view name) {
    auto index = FindMember(archive, WithArchiveSeparators(archive, name));
    if (!index) return Error::NotFound;
    archive.members.erase(archive.members.begin() + static_cast<std::ptrdiff_t>(*index));
    return Error::Ok;
}

}  // namespace big
