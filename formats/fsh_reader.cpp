// Reading an FSH container: header, directory, and each entry's block chain.
// Entries have no stored length: an entry ends where the next higher directory
// offset begins, or at the end of the file.
#include <algorithm>
#include <new>

#include "util/byte_reader.h"
#include "formats/fsh.h"
#include "formats/refpack.h"

namespace fsh {

// Reads a container from bytes into a File of copied blocks, and offers the lookups and names that
// go with it. Read is the entry point: Parse unwraps a RefPack stream if there is one, ParsePlain
// checks the header and directory, and ReadChain cuts each entry into blocks. The directory has to
// be read in full before any entry, because an entry's end is known only from the other entries'
// offsets. Errors stop the reading and return no partial File, while oddities that can be read
// around are collected in File::warnings.
const char* ErrorName(Error e) {
    switch (e) {
        case Error::Ok:
            return "ok";
        case Error::Truncated:
            return "FSH file shorter than its header";
        case Error::BadMagic:
            return "not an FSH file (magic is not SHPI)";
        case Error::ConsoleVariant:
            return "console FSH variant not supported";
        case Error::BadRefPack:
            return "damaged RefPack (QFS) stream";
        case Error::UnsupportedCompression:
            return "unsupported EA compression";
        case Error::DirectoryTruncated:
            return "FSH directory runs past the end of the file";
        case Error::EntryOutOfRange:
            return "FSH entry offset outside the file";
        case Error::BlockTruncated:
            return "FSH block shorter than its header";
        case Error::BadChain:
            return "FSH block chain does not advance";
        case Error::NotFound:
            return "no such FSH entry";
        case Error::NotABitmap:
            return "FSH entry holds no bitmap";
        case Error::CompressedBlock:
            return "compressed FSH block not supported";
        case Error::UnsupportedFormat:
            return "unsupported FSH pixel format";
        case Error::ZeroSize:
            return "FSH bitmap of zero width or height";
        case Error::PixelsTruncated:
            return "FSH pixel data runs past its block";
        case Error::PaletteTruncated:
            return "FSH palette runs past its block";
        case Error::BadPicture:
            return "picture size not usable in an FSH";
        case Error::BadName:
            return "FSH entry name longer than four bytes";
        case Error::EmptyEntry:
            return "FSH entry without blocks";
        case Error::BlockTooLarge:
            return "FSH block too long for its 24-bit link";
        case Error::TooManyEntries:
            return "FSH file has more entries than allowed";
        case Error::TooLarge:
            return "FSH data too large";
        case Error::OutOfMemory:
            return "out of memory";
    }
    // Reached only for a value that is no enumerator. The switch has no default, so compilers can
    // warn when a new Error lacks a text.
    return "unknown FSH error";
}

std::optional<Name> MakeName(std::string_view text) {
    // A name of exactly four characters fills the array and has no terminating zero, so a Name
    // must not be handled as a C string.
    if (text.size() > 4) return std::nullopt;
    Name name{};
    for (size_t i = 0; i < name.size() && i < text.size(); ++i)
        name[i] = static_cast<uint8_t>(text[i]);
    return name;
}

BlockKind Classify(uint8_t blockId) {
    // The compressed flag is masked off, so a compressed bitmap still counts as a bitmap and
    // DecodeEntry can answer CompressedBlock instead of NotABitmap. Some codes listed here have no
    // size in LevelBytes; those pictures are recognised but decode to UnsupportedFormat.
    switch (blockId & 0x7F) {
        case kArgb8888:
        case kRgb888:
        case kArgb1555:
        case kRgb565:
        case kArgb4444:
        case kIndexed8:
        case kIndexed4LowFirst:
        case kIndexed4:
        case kDxt1:
        case kDxt3:
        case kDxt5:
        case 0x66:
        case 0x68:
        case 0x6A:  // FIFA Manager codes of unknown storage
        case 0x63:
        case 0x64:  // ETC1 / PVRTC of the mobile ports
            return BlockKind::Bitmap;
        case 0x22:
        case 0x24:
        case 0x29:
        case 0x2A:
        case 0x2D:
            return BlockKind::Palette;
        default:
            return BlockKind::Other;
    }
}

File NewFile() {
    return File{};
}

// Directory names need not be unique, since reading does not reject duplicates; the lowest index
// wins.
std::optional<size_t> FindEntry(const File& file, const Name& name) {
    for (size_t i = 0; i < file.entries.size(); ++i)
        if (file.entries[i].name == name) return i;
    return std::nullopt;
}

std::optional<size_t> FirstBitmapEntry(const File& file) {
    for (size_t i = 0; i < file.entries.size(); ++i) {
        const auto& blocks = file.entries[i].blocks;
        if (!blocks.empty() && Classify(blocks[0].Id()) == BlockKind::Bitmap) return i;
    }
    return std::nullopt;
}

// Also serves palette blocks, which share this layout. The fields add up to 16 bytes: id, 24-bit
// link, width, height and four misc words. Running out of bytes is checked once, after the last
// field.
util::Result<BitmapHeader, Error> ReadBitmapHeader(const Block& block) {
    util::ByteReader r(block.bytes);
    BitmapHeader h;
    const uint8_t id = r.U8();
    h.code = id & 0x7F;
    h.compressed = id & kCompressedFlag;
    r.Skip(3);
    h.width = r.U16LE();
    h.height = r.U16LE();
    for (uint16_t& m : h.misc) m = r.U16LE();
    if (r.Failed()) return Error::BlockTruncated;
    return h;
}

namespace {

constexpr size_t kMaxBlocksPerEntry = 64;  // a chain longer than any real file's

Error CheckMagic(std::span<const uint8_t> in) {
    if (in.size() < 4) return Error::Truncated;
    const std::string_view magic(reinterpret_cast<const char*>(in.data()), 4);
    if (magic == "SHPI") return Error::Ok;
    // Telling console files apart from foreign data gives the caller a more useful error than
    // BadMagic.
    for (std::string_view console : {"SHPS", "SHPP", "SHPX", "ShpX", "SHPM", "ShpF"})
        if (magic == console) return Error::ConsoleVariant;
    return Error::BadMagic;
}

// Splits one entry [offset, extent) into its chain of blocks.
util::Result<Entry, Error> ReadChain(std::span<const uint8_t> in, size_t offset, size_t extent,
                                     uint32_t& warnings) {
    Entry entry;
    size_t pos = offset;
    for (;;) {
        // Guards the read of the id and link below. It also catches a link that leaves one to
        // three bytes at the end of the entry.
        if (extent - pos < 4) return Error::BlockTruncated;
        const uint32_t next = in[pos + 1] | (in[pos + 2] << 8) | (in[pos + 3] << 16);
        size_t end = extent;
        // A link counts from the block's own start. Zero ends the chain, and so does one that
        // reaches or passes the entry's end. In an entry from 100 to 200, a link of 40 gives the
        // block 100..140, and a 0 there gives 140..200.
        const bool last = next == 0 || next >= extent - pos;
        if (!last && next < 4) return Error::BadChain;
        // The 64th block swallows the rest of the entry, so no bytes are lost and the number of
        // blocks stays bounded.
        if (!last && entry.blocks.size() + 1 == kMaxBlocksPerEntry)
            warnings |= kChainCut;
        else if (!last)
            end = pos + next;
        entry.blocks.push_back(Block{{in.begin() + pos, in.begin() + end}});
        // Each turn either ends here or moves forward by at least 4 bytes, so the loop terminates.
        if (end == extent) return entry;
        pos = end;
    }
}

util::Result<File, Error> ParsePlain(std::span<const uint8_t> in, const Limits& limits) {
    if (Error e = CheckMagic(in); e != Error::Ok) return e;
    if (in.size() < 16) return Error::Truncated;
    util::ByteReader r(in, 4);
    File file;
    // The stored length is only compared; every bound below uses the real size.
    if (r.U32LE() != in.size()) file.warnings |= kLengthMismatch;
    const uint32_t count = r.U32LE();
    std::copy_n(in.begin() + 12, 4, file.directoryId.begin());
    r.Skip(4);
    // Computed in 64 bits so that a large count cannot wrap. It comes before the vectors are
    // sized, so the count is backed by real bytes by then.
    if (uint64_t{count} * 8 > in.size() - 16) return Error::DirectoryTruncated;
    if (count > limits.maxEntries) return Error::TooManyEntries;
    const size_t directoryEnd = 16 + size_t{count} * 8;

    std::vector<Name> names(count);
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::copy_n(in.begin() + r.Pos(), 4, names[i].begin());
        r.Skip(4);
        offsets[i] = r.U32LE();
        // Offsets count from the start of the file. Requiring them to lie behind the directory and
        // before the end also means every extent is at least one byte long.
        if (offsets[i] < directoryEnd || offsets[i] >= in.size()) return Error::EntryOutOfRange;
    }

    // Sorting a copy leaves the directory order intact, which the entries keep in File.
    std::vector<uint32_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    auto extentOf = [&](uint32_t offset) -> size_t {
        // The search is for a strictly higher offset, so entries that share an offset get the same
        // full extent instead of an empty one. With offsets 48, 48 and 112 in a file of 200 bytes,
        // the first two run to 112 and the third to 200.
        auto above = std::upper_bound(sorted.begin(), sorted.end(), offset);
        return above == sorted.end() ? in.size() : *above;
    };
    // Shared data counts once per entry because each entry gets its own copy: three entries on the
    // same 1 MB add 3 MB. The sum is checked before anything is copied.
    uint64_t load = 0;
    for (uint32_t offset : offsets) load += extentOf(offset) - offset;
    if (load > limits.maxLoadBytes) return Error::TooLarge;

    file.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto entry = ReadChain(in, offsets[i], extentOf(offsets[i]), file.warnings);
        if (!entry) return entry.error();
        entry->name = names[i];
        file.entries.push_back(std::move(entry.value()));
    }
    return file;
}

util::Result<File, Error> Parse(std::span<const uint8_t> in, const Limits& limits) {
    // Other codecs are turned away first, so that the test on the second byte below hands only the
    // remaining streams to the RefPack decoder. A plain file has 'H' in that place and falls
    // through to ParsePlain.
    if (refpack::IsOtherEaCodec(in)) return Error::UnsupportedCompression;
    if (in.size() >= 2 && in[1] == 0xFB) {
        refpack::Limits unpackLimits;
        unpackLimits.maxOutputBytes = limits.maxUnpackedBytes;
        auto unpacked = refpack::Decompress(in, unpackLimits);
        if (!unpacked) {
            // Limit and memory failures keep their own codes, so that BadRefPack is left for the
            // stream itself.
            if (unpacked.error() == refpack::Error::TooLarge) return Error::TooLarge;
            if (unpacked.error() == refpack::Error::OutOfMemory) return Error::OutOfMemory;
            return Error::BadRefPack;
        }
        auto file = ParsePlain(unpacked.value(), limits);
        // Remembered so that Write packs the file again.
        if (file) file->packing = Packing::RefPack;
        return file;
    }
    return ParsePlain(in, limits);
}

}  // namespace

// The one place where failed allocations during parsing become an error code. The input is needed
// only during the call, as the blocks hold copies.
util::Result<File, Error> Read(std::span<const uint8_t> in, const Limits& limits) {
    try {
        return Parse(in, limits);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace fsh
