// Writes the seed corpus of the BIG, FSH and RefPack fuzzers with our own
// writers: small archives, pictures in every format the reader knows, chains
// with palettes and labels, and RefPack streams using every command form.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/big.h"
#include "formats/fsh.h"
#include "formats/refpack.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The directory is made on demand, so a caller may name a subfolder that does not exist yet; a
// file of the same name is overwritten.
void Save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Appends the low n bytes of v, lowest first: Le(b, 0x0102, 2) adds 02 01. n must not exceed 8,
// since a shift by 64 or more is undefined.
void Le(Bytes& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The fields add up to a 16-byte header (4+2+2+4+2+2) before the pixels. The payload size is taken
// as given, so the caller must match it to the code and the picture size.
fsh::Block Bitmap(uint8_t code, uint16_t w, uint16_t h, size_t payload, uint16_t misc3 = 0) {
    Bytes b = {code, 0, 0, 0};
    Le(b, w, 2);
    Le(b, h, 2);
    Le(b, 0, 4);
    Le(b, 0, 2);
    Le(b, misc3, 2);
    for (size_t i = 0; i < payload; ++i) b.push_back(static_cast<uint8_t>(i * 13 + code));
    return {b};
}

// Also a 16-byte header (4+2+2+2+6), with the count in it twice, then count * entryBytes bytes of
// colour data.
fsh::Block Palette(uint8_t code, uint16_t count, size_t entryBytes) {
    Bytes b = {code, 0, 0, 0};
    Le(b, count, 2);
    Le(b, 1, 2);
    Le(b, count, 2);
    Le(b, 0, 6);
    for (size_t i = 0; i < count * entryBytes; ++i) b.push_back(static_cast<uint8_t>(i * 7));
    return {b};
}

// Four bytes per pixel. Widening w first keeps the product from wrapping in 32 bits.
Bytes Gradient(uint32_t w, uint32_t h) {
    Bytes px(size_t{w} * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37);
    return px;
}

Bytes Picture(uint32_t w, uint32_t h) {
    fsh::File file = fsh::NewFile();
    fsh::ReplacePicture(file, {'1', ' ', ' ', ' '}, {w, h, Gradient(w, h)});
    return fsh::Write(file).value();
}

Bytes Archive(std::vector<std::pair<std::string, Bytes>> members) {
    big::Archive archive = big::NewArchive();
    for (auto& [name, data] : members) big::Put(archive, name, std::move(data));
    return big::Write(archive).value();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];

    // FSH: one entry per pixel format, with mip levels where they fit.
    fsh::File formats = fsh::NewFile();
    formats.directoryId = {'G', '3', '5', '9'};
    const uint8_t codes[] = {0x7D, 0x7F, 0x7E, 0x78, 0x6D, 0x7B, 0x79, 0x7A, 0x60, 0x61, 0x62};
    for (uint8_t code : codes) {
        // The payload holds the 4x4, 2x2 and 1x1 levels, 21 pixels in all. LevelBytes is asked per
        // level because the byte count depends on the code.
        const uint64_t bytes = fsh::LevelBytes(code, 4, 4).value() +
                               fsh::LevelBytes(code, 2, 2).value() +
                               fsh::LevelBytes(code, 1, 1).value();
        // The digit is the decimal code modulo 10, so names can repeat: 0x7E (126) and 0x60 (96)
        // both give f6 in all_formats.
        fsh::Entry entry{{'f', static_cast<uint8_t>('0' + code % 10), 0, 0}, {}};
        // 2 << 12 puts 2 in the top four bits of the last header field, matching the two levels
        // below 4x4.
        entry.blocks.push_back(Bitmap(code, 4, 4, bytes, 2 << 12));
        if (code == 0x7B || code == 0x79 || code == 0x7A)
            entry.blocks.push_back(Palette(0x2A, 16, 4));
        entry.blocks.push_back({{0x70, 0, 0, 0, 'l', 'a', 'b', 'e', 'l', 0}});
        formats.entries.push_back(entry);
        // The same entry also goes into a file of its own, named by the decimal code, so 0x7D
        // becomes format_125.
        fsh::File single = fsh::NewFile();
        single.entries.push_back(entry);
        Save(root / "fsh", "format_" + std::to_string(code), fsh::Write(single).value());
    }
    Save(root / "fsh", "all_formats", fsh::Write(formats).value());

    fsh::File palettes = fsh::NewFile();
    const std::pair<uint8_t, size_t> paletteKinds[] = {
        {0x2A, 4}, {0x24, 3}, {0x22, 3}, {0x2D, 2}, {0x29, 2}};
    for (auto [code, entryBytes] : paletteKinds) {
        fsh::Entry entry{{'p', static_cast<uint8_t>('0' + code % 10), 0, 0},
                         {Bitmap(0x7B, 3, 3, 9)}};
        entry.blocks.push_back(Palette(code, 256, entryBytes));
        palettes.entries.push_back(entry);
    }
    // One entry is a palette without a picture, the next a picture without a palette. Its 5 pixels
    // at half a byte each round up to 3 bytes.
    palettes.entries.push_back({{'!', 'p', 'a', 'l'}, {Palette(0x24, 16, 3)}});
    palettes.entries.push_back({{'u', 's', 'e', 's'}, {Bitmap(0x7A, 5, 1, 3)}});
    Save(root / "fsh", "palettes", fsh::Write(palettes).value());
    Save(root / "fsh", "picture_8x8", Picture(8, 8));
    Save(root / "fsh", "picture_3x2", Picture(3, 2));
    // Picture returns written bytes, so they are read back into a File whose packing can be
    // changed before the second write.
    fsh::File packed = fsh::Read(Picture(4, 4)).value();
    packed.packing = fsh::Packing::RefPack;
    Save(root / "fsh", "qfs_4x4", fsh::Write(packed).value());

    // BIG: the two-file example, a template-like archive, nesting as the game does.
    Save(root / "big", "two_files", Archive({{"a.txt", {'A', 'B', 'C'}}, {"b.bin", {1, 2, 3, 4}}}));
    // Both members are archives themselves; the second is compressed before it is stored, so a
    // reader must unpack it to find the inner archive.
    Save(root / "big", "backgrounds",
         Archive({{"data/gui/assets/back/bg_1.big", Archive({{"bg_1.fsh", Picture(4, 2)}})},
                  {"data/gui/assets/back/bg_2.big",
                   refpack::Compress(Archive({{"bg_2.fsh", Picture(2, 2)}, {"bg_2.apt", {9}}}))
                       .value()}}));
    big::Archive aligned = big::NewArchive();
    aligned.magic = big::kMagicBIG4;
    aligned.alignment = 64;
    aligned.tag = {'L', '2', '5', '5', 1, 0, 0, 0};
    aligned.order = big::Order::Keep;
    // z.ini goes in before a.ini so that Order::Keep has an unsorted order to keep.
    aligned.members.push_back({"data\\ini\\z.ini", {'z'}});
    // Parentheses matter: Bytes(40, 'a') is forty equal bytes, a run that compresses well, while
    // braces would give two bytes.
    aligned.members.push_back({"data\\ini\\a.ini", refpack::Compress(Bytes(40, 'a')).value()});
    aligned.members.push_back({"empty", {}});
    Save(root / "big", "big4_aligned", big::Write(aligned).value());

    // RefPack: every command form, flags, and the encoder's own output.
    Save(root / "refpack", "literals", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0xFC});
    // 0x13 0x02 takes 3 literals, then copies 7 bytes from distance 3. The copy overlaps its own
    // output and gives ABCABCABCA, the 10 bytes announced.
    Save(root / "refpack", "short_copy", {0x10, 0xFB, 0, 0, 10, 0x13, 0x02, 'A', 'B', 'C', 0xFC});
    // After ABCD, the command 0x80 0x40 0x03 takes the literal E, then copies 4 bytes from
    // distance 4: ABCDEBCDE, 9 bytes.
    Save(root / "refpack", "medium_copy",
         {0x10, 0xFB, 0, 0, 9, 0xE0, 'A', 'B', 'C', 'D', 0x80, 0x40, 0x03, 'E', 0xFC});
    // Flag 0x01 adds a second size field, zero here, before the real size 0x000109 = 265. The copy
    // has length 256 + 5 = 261 at distance 4, which with the 4 literals makes 265.
    Save(root / "refpack", "long_copy",
         {0x11, 0xFB, 0, 0, 0, 0, 1, 9, 0xE0, 'A', 'B', 'C', 'D', 0xC4, 0x00, 0x03, 0x00, 0xFC});
    // Flag 0x80 widens the size field to four bytes. 0xFF ends the stream with 3 trailing
    // literals, so no other command is needed.
    Save(root / "refpack", "large_header", {0x90, 0xFB, 0, 0, 0, 3, 0xFF, 'x', 'y', 'z'});
    Save(root / "refpack", "encoded_fsh", refpack::Compress(Picture(3, 3)).value());
    return 0;
}
