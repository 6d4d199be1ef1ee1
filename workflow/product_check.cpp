/*
 * Narrows from the archive's directory to its entry names and then to the picture's header;
 * whatever cannot be read at any stage makes the answer false.
 */
#include "workflow/product_check.h"

#include "formats/big.h"
#include "formats/fsh.h"

namespace product {

bool IsBuiltArchive(std::span<const uint8_t> archive, const std::string& stem, uint32_t width,
                    uint32_t height) {
    const auto dir = big::ReadDirectory(archive);
    if (!dir) return false;
    for (const char* ext : {".apt", ".const", ".o"})
        if (!big::FindEntry(*dir, stem + ext)) return false;
    if (big::FindEntry(*dir, "j.apt")) return false;
    const auto fshEntry = big::FindEntry(*dir, stem + ".fsh");
    if (!fshEntry) return false;
    const auto file = fsh::Read(big::EntryData(archive, dir->entries[*fshEntry]));
    if (!file) return false;
    const auto bitmap = fsh::FirstBitmapEntry(*file);
    // Only the first bitmap entry is judged, and it needs a block before blocks[0] may be read.
    if (!bitmap || file->entries[*bitmap].blocks.empty()) return false;
    const auto header = fsh::ReadBitmapHeader(file->entries[*bitmap].blocks[0]);
    // Both sides must match exactly: 1024x768 fails for a 1024x760 slot.
    return header && header->width == width && header->height == height;
}

}  // namespace product
