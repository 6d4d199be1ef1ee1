// The PNG encoder beneath cPNGwriter: pure functions from the image object's
// pixels (premultiplied blue-green-red-alpha, rows bottom-up) to PNG bytes.
// It picks the colour type from the content, converts and filters the rows,
// and lays out the chunks. Compression and checksums come from outside
// (zlib through the compression binding in the product, anything in tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace png_write {

enum class Error {
    None,
    NoPicture,         // no pixels, or a zero size
    NotPremultiplied,  // a colour byte above its pixel's alpha
    CompressFailed,    // the deflater reported a failure
    TooLarge,          // sizes beyond what the buffers or a chunk can hold
    OutOfMemory,
};
const char* ErrorName(Error e);

// The image object's pixels: `height` rows of width x 4 bytes, bottom row first.
struct Picture {
    const std::uint8_t* bits = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t alphaKind = 0;  // NoAlpha 0, BinaryAlpha 1, GradedAlpha 2
};

// PNG colour types (PNG §11.2.2) the writer uses.
enum ColourType : std::uint8_t { kGrey = 0, kTrueColour = 2, kPalette = 3, kTrueColourAlpha = 6 };

// The colour model picked for a picture and its rows in PNG sample order.
struct ColourModel {
    std::uint8_t colourType = kTrueColour;
    std::int32_t key = -1;              // grey level (type 0) or v of (v, v, v) (type 2)
    std::vector<std::uint8_t> palette;  // PLTE data, red-green-blue per entry
    std::vector<std::uint8_t> alphas;   // tRNS data of a palette
    std::size_t rowBytes = 0;           // width x bytes per pixel
    std::vector<std::uint8_t> rows;     // height rows of rowBytes, top row first
    unsigned BytesPerPixel() const;
};

// Picks the colour type, palette, transparency and rows.
Error Analyse(const Picture& picture, ColourModel& model);

// PNG filter types (PNG §9.2).
enum FilterType : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Filters `height` rows of `rowBytes` (top row first) into `out`, each row
// led by its filter type byte. Strategy 1 to 5 uses filter strategy - 1 on
// every row, 6 picks per row by the cost rule, anything else uses Paeth for
// 3 and 4 bytes per pixel and None for 1.
void FilterRows(std::span<const std::uint8_t> rows, std::size_t rowBytes, std::size_t height,
                unsigned bytesPerPixel, std::int32_t strategy, std::uint8_t* out);
// The adaptive choice for one row (`above` null on the first row).
std::uint8_t ChooseAdaptiveFilter(const std::uint8_t* row, const std::uint8_t* above,
                                  std::size_t rowBytes, unsigned bytesPerPixel);

// Compression and checksums of the chunks.
class Deflater {
   public:
    virtual ~Deflater() = default;
    // zlib stream of `source` into `dest`; the bytes produced, or nullopt.
    virtual std::optional<std::size_t> Compress(std::span<const std::uint8_t> source,
                                                std::span<std::uint8_t> dest) = 0;
    virtual std::uint32_t Crc32(std::span<const std::uint8_t> bytes) = 0;
};

// Room given to the deflater for n bytes: n x 1.01 + 12, rounded.
std::size_t CompressRoom(std::size_t n);

struct TextChunk {
    std::string keyword;  // single-byte characters, no NUL
    std::string text;
    bool compressible = false;  // zTXt when compression succeeds
};

struct TimeStamp {
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second;
};

struct Options {
    std::vector<TextChunk> leadingTexts;   // before PLTE
    std::vector<TextChunk> trailingTexts;  // after IDAT: standard, then custom
    std::optional<TimeStamp> time;
    std::optional<std::uint32_t> background;  // 0x00BBGGRR
    std::int32_t filterStrategy = 0;
};

// The whole PNG into `png` (replaced).
Error EncodePng(const Picture& picture, const Options& options, Deflater& deflater,
                std::vector<std::uint8_t>& png);

// The chunk sequence for a model whose rows are already compressed.
// Exposed for the tests of chunk order and bKGD.
Error AssembleChunks(std::uint32_t width, std::uint32_t height, ColourModel& model,
                     std::span<const std::uint8_t> idat, const Options& options, Deflater& deflater,
                     std::vector<std::uint8_t>& png);

}  // namespace png_write
