// The demo install's game data, made from nothing by our own code: the
// templates the program folder must hold, the overlay container and frames,
// and the game's archive of stock backgrounds, one per catalogue slot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo_data {

struct Slot {
    std::string pngName;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string fshTemplate;
    std::string otherTemplate;
    std::string prefix;
    std::string bigFile;
    std::string path;                   // relative to the game root, backslashes, ending in one
    std::vector<std::string> suffixes;  // one per names line that points here
};

// data.ini (eight fields a line) and name.ini (display name, suffix, data
// position; a header line first). Blank lines do not count.
std::vector<Slot> ParseCatalogue(std::string_view dataIni, std::string_view nameIni);

struct OutFile {
    std::string path;  // relative, forward slashes
    std::vector<uint8_t> bytes;
};

// Straight BGRA, rows top first.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgra;
};

// Everything the install holds that the build makes. Pictures that must be
// PNG files (the overlay frames, sample pictures for the slots) come back as
// images named by the PNG path they are meant for.
struct Output {
    std::vector<OutFile> files;
    std::vector<std::pair<std::string, Image>> pngs;
};
Output MakeDemoData(const std::vector<Slot>& slots);

// The stock background of slot `index`: a calm gradient with a glow and
// stripes, different for each slot.
Image DrawBackground(uint32_t width, uint32_t height, unsigned index);
// Overlay frame `index` (0..3): a soft ring on transparent ground.
Image DrawFrame(uint32_t size, unsigned index);
// DXT1 blocks of an opaque image (colours by nearest of the block's four).
std::vector<uint8_t> EncodeDxt1(const Image& image);
// A PAM (P7, RGB_ALPHA) file of the image, which ImageMagick turns into PNG.
std::vector<uint8_t> ToPam(const Image& image);

}  // namespace demo_data
