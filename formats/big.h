// EA BIG archives (BIGF / BIG4): the directory reader, an owned archive model
// that the tools edit, and the writer that lays it out again.
//
// Byte order is mixed: the total size at 0x04 is little-endian, every other
// header and directory integer is big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pieces.h"
#include "util/result.h"

namespace big {

enum class Error {
    Ok,
    // The file
    Truncated,             // shorter than the 16-byte header
    BadMagic,              // neither BIGF nor BIG4
    LegacyFormat,          // C0 FB: the older 24-bit archive
    DirectoryTruncated,    // 16 + 9*N beyond the file, or a record cut off
    NameUnterminated,      // no NUL before the end of the file
    NameTooLong,           // more than 259 bytes before the NUL
    EntryOutOfRange,       // offset + size beyond the file
    EntryInsideDirectory,  // data offset within the header or directory
    // Writing and editing
    BadName,         // empty, absolute, "..", drive letter, non-ASCII or NUL inside
    BadAlignment,    // not a power of two from 1 to 4096
    NotFound,        // no entry of that name
    CompressFailed,  // an entry that must stay RefPack could not be packed
    // Limits (the file may be fine, it is just more than we take)
    TooManyEntries,
    TooLarge,           // data to load over the limit, or output over 4 GiB - 1
    DirectoryTooLarge,  // header + directory over 2 MiB, which the game cannot load
    OutOfMemory,
};
const char* ErrorName(Error e);

// Oddities that do not stop reading; bits of Directory::warnings.
enum Warning : uint32_t {
    kSizeFieldMismatch = 1u << 0,       // 0x04 matches the length neither LE nor BE
    kHeaderSizeInconsistent = 1u << 1,  // H outside [16, length] or past the first data
    kDuplicateNames = 1u << 2,          // names equal but for letter case
    kOverlappingData = 1u << 3,
    kDirectoryOver2MiB = 1u << 4,
};

struct Limits {
    uint32_t maxEntries = 1u << 20;
    // Entries may overlap, so loading every entry can cost far more than the
    // file's size: this caps the sum of the stored sizes that Load copies.
    uint64_t maxLoadBytes = uint64_t{1} << 31;
};

constexpr size_t kMaxNameBytes = 259;            // MAX_PATH less the NUL
constexpr size_t kMaxDirectoryBytes = 2u << 20;  // header + directory the game takes
constexpr size_t kMaxTagBytes = 8;

using Magic = std::array<uint8_t, 4>;
constexpr Magic kMagicBIGF = {'B', 'I', 'G', 'F'};
constexpr Magic kMagicBIG4 = {'B', 'I', 'G', '4'};

struct Entry {
    std::string name;  // bytes as stored, without the NUL
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct Directory {
    Magic magic = kMagicBIGF;
    std::vector<Entry> entries;  // directory order
    uint32_t headerSize = 0;     // field 0x0C as stored; never relied on
    size_t directoryEnd = 0;     // first byte after the last record
    std::vector<uint8_t> tag;    // up to 8 bytes between the directory and the data
    uint32_t alignment = 16;     // largest power of two (<= 4096) dividing every offset
    uint32_t warnings = 0;       // Warning bits
};

// Reads and checks the header and directory. On success every entry's range
// lies inside `file`, so EntryData cannot fail.
util::Result<Directory, Error> ReadDirectory(std::span<const uint8_t> file,
                                             const Limits& limits = {});
std::span<const uint8_t> EntryData(std::span<const uint8_t> file, const Entry& entry);
// Index of the first entry whose name equals `name` ignoring ASCII case.
std::optional<size_t> FindEntry(const Directory& dir, std::string_view name);

// ---- The owned model the tools edit and write back --------------------------

enum class Order {
    Keep,               // a template's order, new names appended
    SortedByLowerName,  // an archive built from nothing
};

struct Member {
    std::string name;
    std::vector<uint8_t> data;  // as stored (RefPack stays RefPack)
    // Set instead of `data` by LoadBorrowing: the stored bytes left in the
    // loaded file, which must outlive the archive.
    std::span<const uint8_t> borrowed = {};
    std::span<const uint8_t> Stored() const {
        return borrowed.empty() ? std::span<const uint8_t>(data) : borrowed;
    }
};

struct Archive {
    Magic magic = kMagicBIGF;
    std::vector<uint8_t> tag = {'L', '2', '3', '1', 0, 0, 0, 0};
    uint32_t alignment = 16;
    Order order = Order::SortedByLowerName;
    std::vector<Member> members;
};

// An empty archive as we create one: BIGF, tag "L231" + four zeros, data
// aligned to 16, entries sorted by lower-cased name.
Archive NewArchive();

// The archive as a template: magic, tag, alignment, names and order kept;
// the data of every entry copied.
util::Result<Archive, Error> Load(std::span<const uint8_t> file, const Limits& limits = {});
// The same without the copies: every member borrows its bytes from `file`
// until Put gives it new ones. The limits and errors are Load's.
util::Result<Archive, Error> LoadBorrowing(std::span<const uint8_t> file,
                                           const Limits& limits = {});

// Index of the first member whose name equals `name` ignoring ASCII case.
std::optional<size_t> FindMember(const Archive& archive, std::string_view name);

// Stores `data` under `name`. An existing entry (found ignoring case) keeps its
// name bytes and place and, if it held a RefPack stream, gets `data` packed
// again unless `data` already is one. A new name must be a plain relative
// ASCII path; its separators take the style of the archive's other names.
Error Put(Archive& archive, std::string_view name, std::vector<uint8_t> data);

// Removes the first entry of that name (ignoring case).
Error Remove(Archive& archive, std::string_view name);

// The archive laid out afresh: H by the formula 16 + sum(8 + len + 1), the tag,
// data aligned, total size little-endian and equal to the length.
util::Result<std::vector<uint8_t>, Error> Write(const Archive& archive);

// Write's output without assembling it: the header, directory and tag, then
// pieces pointing into the members' data (and at zeros for the gaps), valid
// while the archive is.
struct Layout : formats::Pieces {
    // True when `file` holds exactly these bytes.
    bool Matches(std::span<const uint8_t> file) const;
};
util::Result<Layout, Error> LayOut(const Archive& archive);

}  // namespace big
