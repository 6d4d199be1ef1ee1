// One picture of an FSH: decoding an entry's level 0, and putting a new
// picture into an entry while keeping what the template holds around it.
#include <algorithm>
#include <bit>
#include <new>

#include "util/byte_reader.h"
#include "formats/fsh.h"

namespace fsh {

namespace {

constexpr Name kPalLower = {'!', 'p', 'a', 'l'};
constexpr Name kPalUpper = {'!', 'P', 'A', 'L'};

// An indexed image's palette: its own chain first, then the file's "!pal".
const Block* FindPalette(const File& file, const Entry& entry) {
    for (size_t i = 1; i < entry.blocks.size(); ++i)
        if (Classify(entry.blocks[i].Id()) == BlockKind::Palette) return &entry.blocks[i];
    for (const Entry& e : file.entries) {
        if (e.name != kPalLower && e.name != kPalUpper) continue;
        if (!e.blocks.empty() && Classify(e.blocks[0].Id()) == BlockKind::Palette)
            return &e.blocks[0];
    }
    return nullptr;
}

util::Result<Picture, Error> Decode(const File& file, size_t index, const Limits& limits) {
    if (index >= file.entries.size()) return Error::NotFound;
    const Entry& entry = file.entries[index];
    if (entry.blocks.empty()) return Error::NotABitmap;
    const Block& block = entry.blocks[0];
    if (Classify(block.Id()) != BlockKind::Bitmap) return Error::NotABitmap;
    auto header = ReadBitmapHeader(block);
    if (!header) return header.error();
    if (header->compressed) return Error::CompressedBlock;
    if (header->width == 0 || header->height == 0) return Error::ZeroSize;

    Picture picture;
    auto levels = MipLevelsThatFit(*header, block.bytes.size() - 16);
    if (!levels) return levels.error();
    if (*levels < header->MipNibble()) picture.warnings |= kMipCountLowered;

    std::vector<uint8_t> palette;
    const uint8_t code = header->code;
    if (code == kIndexed8 || code == kIndexed4 || code == kIndexed4LowFirst) {
        if (const Block* pal = FindPalette(file, entry)) {
            auto colours = DecodePalette(*pal);
            if (!colours) return colours.error();
            palette = std::move(colours.value());
        } else {
            picture.warnings |= kNoPalette;
        }
    }
    auto pixels = DecodePixels(code, header->width, header->height,
                               std::span(block.bytes).subspan(16), palette, limits);
    if (!pixels) return pixels.error();
    picture.width = header->width;
    picture.height = header->height;
    picture.bgra = std::move(pixels.value());
    return picture;
}

// Mip levels to write: the template's count for a power-of-two size, clamped
// so that the smallest level is still at least 1x1; none otherwise.
unsigned MipLevelsFor(unsigned templateLevels, uint32_t width, uint32_t height) {
    if (!std::has_single_bit(width) || !std::has_single_bit(height)) return 0;
    const unsigned deepest = static_cast<unsigned>(std::bit_width(std::max(width, height)) - 1);
    return std::min(templateLevels, deepest);
}

// The bitmap block of `picture`. Given the picture's own buffer (`own`,
// holding the same pixels) the block takes it over, shifted in place when it
// has room, instead of copying the pixels into a new one.
Block BuildBitmap(const PictureView& picture, std::array<uint16_t, 4> misc, unsigned mipLevels,
                  std::vector<uint8_t>* own) {
    misc[3] = static_cast<uint16_t>((misc[3] & 0x0FFF) | (mipLevels << 12));
    std::vector<uint8_t> header;
    header.push_back(kArgb8888);
    util::PutLE(header, 0, 3);
    util::PutLE(header, picture.width, 2);
    util::PutLE(header, picture.height, 2);
    for (uint16_t m : misc) util::PutLE(header, m, 2);

    std::vector<uint8_t> bytes;
    if (own) {
        bytes = std::move(*own);
        bytes.insert(bytes.begin(), header.begin(), header.end());
    } else {
        // Sized once: the block of a large picture is copied no more than once.
        size_t total = header.size();
        for (uint32_t w = picture.width, h = picture.height, i = 0; i <= mipLevels; ++i) {
            total += size_t{w} * h * 4;
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        bytes.reserve((total + 15) & ~size_t{15});
        bytes.insert(bytes.end(), header.begin(), header.end());
        bytes.insert(bytes.end(), picture.bgra.begin(), picture.bgra.end());
    }
    std::vector<uint8_t> level;
    uint32_t w = picture.width, h = picture.height;
    std::span<const uint8_t> larger =
        std::span(bytes).subspan(kBitmapHeaderBytes, size_t{w} * h * 4);
    for (unsigned i = 0; i < mipLevels; ++i) {
        level = HalveBgra(w, h, larger);  // before the insert, which may move `bytes`
        larger = level;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        bytes.insert(bytes.end(), level.begin(), level.end());
    }
    bytes.resize((bytes.size() + 15) & ~size_t{15}, 0);
    return Block{std::move(bytes)};
}

Error Replace(File& file, const Name& name, const PictureView& picture, std::vector<uint8_t>* own) {
    if (picture.width == 0 || picture.height == 0 || picture.width > 0xFFFF ||
        picture.height > 0xFFFF ||
        picture.bgra.size() != size_t{picture.width} * picture.height * 4)
        return Error::BadPicture;

    auto index = FindEntry(file, name);
    if (!index) {
        file.entries.push_back(Entry{name, {}});
        index = file.entries.size() - 1;
    }
    Entry& entry = file.entries[*index];

    std::array<uint16_t, 4> misc{};
    unsigned templateLevels = 0;
    size_t keepFrom = 0;
    if (!entry.blocks.empty() && Classify(entry.blocks[0].Id()) == BlockKind::Bitmap) {
        keepFrom = 1;
        if (auto header = ReadBitmapHeader(entry.blocks[0])) {
            misc = header->misc;
            templateLevels = header->MipNibble();
            // A template whose nibble overstates its data only had what fits.
            if (auto fit = MipLevelsThatFit(*header, entry.blocks[0].bytes.size() - 16))
                templateLevels = *fit;
        }
    }

    std::vector<Block> blocks;
    blocks.push_back(BuildBitmap(picture, misc,
                                 MipLevelsFor(templateLevels, picture.width, picture.height), own));
    // A 32-bit picture needs no palette; every other attachment stays as it was.
    for (size_t i = keepFrom; i < entry.blocks.size(); ++i)
        if (Classify(entry.blocks[i].Id()) != BlockKind::Palette)
            blocks.push_back(std::move(entry.blocks[i]));
    entry.blocks = std::move(blocks);
    return Error::Ok;
}

}  // namespace

util::Result<Picture, Error> DecodeEntry(const File& file, size_t index, const Limits& limits) {
    try {
        return Decode(file, index, limits);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

Error ReplacePicture(File& file, const Name& name, const PictureView& picture) {
    try {
        return Replace(file, name, picture, nullptr);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

Error ReplacePictureAdopting(File& file, const Name& name, Picture&& picture) {
    try {
        const PictureView view{picture.width, picture.height, picture.bgra};
        return Replace(file, name, view, &picture.bgra);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace fsh
