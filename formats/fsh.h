// FSH ("SHPI") picture containers: reading the directory and block chains,
// decoding bitmaps to straight 8-bit BGRA, replacing a picture the way the
// game's files expect, and writing the container again. All integers are
// little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/pieces.h"
#include "util/result.h"

namespace fsh {

enum class Error {
    Ok,
    // The container
    Truncated,               // shorter than the 16-byte header
    BadMagic,                // not SHPI
    ConsoleVariant,          // SHPS, SHPP, SHPX, ShpX, SHPM, ShpF: other swizzling
    BadRefPack,              // a .qfs whose RefPack stream is damaged
    UnsupportedCompression,  // an EA codec other than RefPack (xx FB)
    DirectoryTruncated,      // 16 + 8*N beyond the file
    EntryOutOfRange,         // directory offset outside [16 + 8*N, length)
    BlockTruncated,          // a block shorter than its 4-byte prefix or 16-byte header
    BadChain,                // a `next` of 1 to 3, which cannot advance past the prefix
    // Pictures
    NotFound,           // no entry of that index or name
    NotABitmap,         // the entry's first block is not a bitmap
    CompressedBlock,    // block id with bit 0x80: compressed FSH block not supported
    UnsupportedFormat,  // a bitmap code we cannot decode
    ZeroSize,           // width or height 0
    PixelsTruncated,    // level 0 runs past the block
    PaletteTruncated,   // a palette's colours run past its block
    // Writing
    BadPicture,     // size 0, over 65535, or a pixel span of the wrong length
    BadName,        // an entry name longer than four bytes
    EmptyEntry,     // an entry without blocks
    BlockTooLarge,  // a block too long for the 24-bit `next`
    // Limits
    TooManyEntries,
    TooLarge,
    OutOfMemory,
};
const char* ErrorName(Error e);

// Oddities that do not stop reading; bits of File::warnings / Picture::warnings.
enum Warning : uint32_t {
    kLengthMismatch = 1u << 0,   // header length differs from the real length
    kChainCut = 1u << 1,         // a chain reached 64 blocks; the rest is one block
    kMipCountLowered = 1u << 2,  // the mip nibble promised more than the block holds
    kNoPalette = 1u << 3,        // an indexed image decoded with a black palette
};

struct Limits {
    uint32_t maxEntries = 1u << 16;
    // Entries may share data, so copying every entry can cost far more than the
    // file's size: this caps the sum of entry extents that Read copies.
    uint64_t maxLoadBytes = uint64_t{1} << 30;
    uint64_t maxPixels = (uint64_t{1} << 26) - 1;  // per decoded picture
    size_t maxUnpackedBytes = size_t{256} << 20;   // a .qfs decompressed
};

using Name = std::array<uint8_t, 4>;
constexpr Name kGimx = {'G', 'I', 'M', 'X'};
// A name of up to four bytes, padded with 0x00; nothing for a longer one.
std::optional<Name> MakeName(std::string_view text);

// A bitmap block's header, before its pixels.
constexpr size_t kBitmapHeaderBytes = 16;
// Room a picture's buffer needs beyond its pixels to become a block in place
// (the header, and padding to 16 bytes).
constexpr size_t kBitmapSpareBytes = kBitmapHeaderBytes + 15;

// Bitmap format codes (block id & 0x7F).
enum Format : uint8_t {
    kArgb8888 = 0x7D,  // bytes B, G, R, A: what we write
    kRgb888 = 0x7F,    // bytes B, G, R
    kArgb1555 = 0x7E,
    kRgb565 = 0x78,
    kArgb4444 = 0x6D,
    kIndexed8 = 0x7B,
    kIndexed4LowFirst = 0x79,  // nibble order unsure in the sources
    kIndexed4 = 0x7A,          // high nibble = left pixel
    kDxt1 = 0x60,
    kDxt3 = 0x61,
    kDxt5 = 0x62,
};
constexpr uint8_t kCompressedFlag = 0x80;

enum class BlockKind { Bitmap, Palette, Other };
BlockKind Classify(uint8_t blockId);

// One block of a chain: from its id byte to the next block of the entry (or
// the entry's end), padding included. Its 24-bit `next` is rewritten on write.
struct Block {
    std::vector<uint8_t> bytes;
    uint8_t Id() const { return bytes.empty() ? 0 : bytes[0]; }
    bool operator==(const Block&) const = default;
};

struct Entry {
    Name name{};
    std::vector<Block> blocks;  // blocks[0] is normally the bitmap
};

enum class Packing { Plain, RefPack };

struct File {
    Name directoryId = kGimx;
    std::vector<Entry> entries;        // directory order
    Packing packing = Packing::Plain;  // a .qfs is written packed again
    uint32_t warnings = 0;
};

File NewFile();
// Whole SHPI file, or one wrapped in RefPack (.qfs).
util::Result<File, Error> Read(std::span<const uint8_t> in, const Limits& limits = {});
// Blocks padded to 16, `next` and offsets recomputed, "Buy ERTS" after an odd
// directory; RefPack again if the file came packed.
util::Result<std::vector<uint8_t>, Error> Write(const File& file);

// The plain (unpacked) file Write lays out, without assembling it: header and
// directory, then pieces pointing at each block's rewritten link word, its
// other bytes (valid while the file is) and zeros for the padding. Written
// one after another they are the file.
struct Layout : formats::Pieces {
    std::vector<std::array<uint8_t, 4>> prefixes;  // what the pieces' links point at
    // Moved only: a copy's pieces would still point at these prefixes.
    Layout() = default;
    Layout(Layout&&) = default;
    Layout& operator=(Layout&&) = default;
};
util::Result<Layout, Error> LayOut(const File& file);

std::optional<size_t> FindEntry(const File& file, const Name& name);  // exact bytes
// The first entry whose first block is a bitmap.
std::optional<size_t> FirstBitmapEntry(const File& file);

struct BitmapHeader {
    uint8_t code = 0;  // id & 0x7F
    bool compressed = false;
    uint16_t width = 0;
    uint16_t height = 0;
    std::array<uint16_t, 4> misc{};  // misc[3] >> 12 = extra mip levels
    unsigned MipNibble() const { return misc[3] >> 12; }
};
util::Result<BitmapHeader, Error> ReadBitmapHeader(const Block& block);

// Bytes of one level of a format; UnsupportedFormat for codes we cannot size.
util::Result<uint64_t, Error> LevelBytes(uint8_t code, uint32_t width, uint32_t height);
// Extra mip levels that fit in `available` payload bytes (level 0 must fit).
util::Result<unsigned, Error> MipLevelsThatFit(const BitmapHeader& header, uint64_t available);

// ---- Pixels: straight (not premultiplied) 8-bit B, G, R, A, rows top first ---

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgra;
    uint32_t warnings = 0;
};

struct PictureView {
    uint32_t width = 0;
    uint32_t height = 0;
    std::span<const uint8_t> bgra;
};

// A palette block's colours as BGRA, four bytes each.
util::Result<std::vector<uint8_t>, Error> DecodePalette(const Block& block);

// One level of `code` pixels. `palette` (BGRA) serves the indexed formats; an
// index beyond it is opaque black.
util::Result<std::vector<uint8_t>, Error> DecodePixels(uint8_t code, uint32_t width,
                                                       uint32_t height,
                                                       std::span<const uint8_t> data,
                                                       std::span<const uint8_t> palette,
                                                       const Limits& limits = {});

// Level 0 of entry `index`, its palette found in its own chain, else in the
// entry "!pal" / "!PAL", else black (kNoPalette).
util::Result<Picture, Error> DecodeEntry(const File& file, size_t index, const Limits& limits = {});

// The next smaller mip level (each side halved, at least 1) by a 2x2 box
// filter weighted by alpha, so fully transparent pixels lend no colour.
std::vector<uint8_t> HalveBgra(uint32_t width, uint32_t height, std::span<const uint8_t> bgra);

// Replaces the picture of the first entry called `name`, or appends an entry
// if there is none. The new bitmap is 0x7D; the template's misc words are kept
// but for the mip nibble; its mip count is kept (clamped to 1x1) for a
// power-of-two size, else none; palette blocks are dropped and every other
// attachment is kept byte for byte.
Error ReplacePicture(File& file, const Name& name, const PictureView& picture);
// The same with the picture's buffer taken over as the bitmap block's: no
// copy of the pixels when it has kBitmapSpareBytes of capacity to spare.
Error ReplacePictureAdopting(File& file, const Name& name, Picture&& picture);

}  // namespace fsh
