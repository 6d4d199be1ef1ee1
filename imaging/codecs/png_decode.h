// The PNG reader's pipeline as pure functions over bytes (PNG, ISO/IEC 15948):
// the chunk walk with its CRC rules, the header rules, the expected inflated
// size, unfiltering, the Adam7 passes and the conversion of every colour type
// and depth into premultiplied bottom-up BGRA. cPNGparser strings these
// together around the compression binding and the image object; the tests and
// the fuzzer call them directly.
//
// The reader's own rules, kept on purpose:
// - only IHDR, PLTE, tRNS and IDAT are read; every other chunk is skipped
//   unchecked, a zero-length chunk other than IEND is skipped, IEND ends the
//   walk whatever its length;
// - CRCs are checked only when a checker is given (zlib present) and the
//   stored CRC is not zero; a bad tRNS CRC drops that chunk, a bad IHDR,
//   PLTE or IDAT CRC fails the decode;
// - 16-bit samples are reduced to their high byte, and their tRNS colour is
//   compared by high bytes alone;
// - an unknown filter type leaves a non-interlaced row raw but fails an
//   interlaced image;
// - depth and colour type pairings that PNG forbids pass the header test and
//   are refused before any pixel is converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace png {

enum class Error : std::uint8_t {
    None,
    BadSignature,      // the first 8 bytes are not the PNG signature
    ChunkOutsideData,  // a chunk (or its length field) runs past the data: cut short, no IEND
    ChunkTooLong,      // a chunk length of 2^31 or more
    ReadFailed,        // the file could not be read where the walk needed it
    CrcMismatch,       // IHDR, PLTE or IDAT with a wrong stored CRC
    BadHeader,         // IHDR missing, short or with a value out of range
    TooLarge,          // more than 67108863 pixels, or an inflated size beyond 2^31 - 1
    BadPalette,        // PLTE length not a multiple of 3
    NoImageData,       // no IDAT bytes gathered
    InflateFailed,     // neither zlib nor the built-in inflater took the data
    BadPairing,        // a bit depth the colour type does not allow
    PaletteIndex,      // an index beyond the stored palette
    BadFilter,         // filter type above 4 in an interlaced image
    OutOfMemory,
    Aborted,  // the CRC checker gave up (its error is the caller's to report)
};

const char* ErrorName(Error e);

inline constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
bool HasSignature(std::span<const std::uint8_t> data);

enum ColorType : std::uint8_t {
    kGrey = 0,
    kTrueColor = 2,
    kPalette = 3,
    kGreyAlpha = 4,
    kTrueColorAlpha = 6,
};

struct Header {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colorType = 0;
    std::uint8_t interlace = 0;
};

// Row start, column start, row step, column step. Passes 1 to 7 are Adam7
// (PNG 8.2); pass 8 is the whole image, with which non-interlaced images are
// converted so that one set of converters serves both layouts.
struct Pass {
    std::int32_t rowStart, colStart, rowStep, colStep;
};
inline constexpr Pass kPasses[8] = {
    {0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
    {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}, {0, 0, 1, 1},
};
inline constexpr int kWholeImagePass = 7;

int Channels(std::uint8_t colorType);
// Pixels of a pass along one axis: size / step, plus one when start < size mod step.
std::int64_t PassExtent(std::int32_t size, std::int32_t start, std::int32_t step);
// (pixels x bits per pixel + 7) / 8.
std::int64_t RowBytes(std::int64_t pixels, const Header& h);
// Inflated bytes the header calls for (filter bytes included), or -1 when the
// sum does not fit in a signed 32-bit integer.
std::int64_t ExpectedInflatedSize(const Header& h);
// The header rules: sizes above 0, methods 0, known depth, colour type and
// interlace method, at most 67108863 pixels, an inflated size that fits.
Error CheckHeader(const Header& h);
// The depth and colour type pairings PNG allows.
bool PairingAllowed(const Header& h);

// What the chunk walk gathers.
struct Gathered {
    Header header;
    bool headerSeen = false;
    std::vector<std::uint8_t> palette;  // raw PLTE, or the default palette
    std::vector<std::uint8_t> trns;     // raw tRNS; palette images padded to 256 with 255
    std::int32_t transKey = -1;         // -1: no transparency (see ReadTrns)
    std::vector<std::uint8_t> idat;     // all IDAT payloads joined
    std::int64_t expectedSize = 0;
};

// Where the walk takes its bytes from: a byte range in place, or a file read
// chunk by chunk. Fetch gives `length` bytes from `offset`, valid until the
// next Fetch, or null when they cannot be read.
class ChunkSource {
   public:
    virtual ~ChunkSource() = default;
    virtual std::uint64_t Size() const = 0;
    virtual const std::uint8_t* Fetch(std::uint64_t offset, std::size_t length) = 0;
};

class SpanSource final : public ChunkSource {
   public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    const std::uint8_t* Fetch(std::uint64_t offset, std::size_t length) override;

   private:
    std::span<const std::uint8_t> bytes_;
};

enum class CrcVerdict : std::uint8_t { Match, Mismatch, Abort };

// Checks a chunk's CRC over its type and data against the stored value (read
// big-endian, never 0 here).
class CrcChecker {
   public:
    virtual ~CrcChecker() = default;
    virtual CrcVerdict Check(std::span<const std::uint8_t> typeAndData, std::uint32_t stored) = 0;
};

// Walks the chunks from offset 8 (the signature is the caller's test). With
// no checker no CRC is checked.
Error WalkChunks(ChunkSource& source, CrcChecker* crc, Gathered& out);

// The default palette for grey and palette images without one.
void PreparePalette(Gathered& g);

// Reverses one row's filter (PNG 9.2) in place. `previous` is the row above,
// already unfiltered, or null on the first row of the image or pass. False
// (and the row untouched) for a filter type above 4.
bool UnfilterRow(std::uint8_t filterType, std::uint8_t* row, const std::uint8_t* previous,
                 std::size_t rowBytes, std::size_t bytesPerPixel);

// Unfilters `inflated` (at least the expected size; bytes the data did not
// fill are zero) in place and converts it into `pixels`, a width x height x 4
// buffer whose first row is the bottom row of the picture.
Error DecodePixels(const Gathered& g, std::span<std::uint8_t> inflated, std::uint8_t* pixels);

// The image object's alpha kind after a successful decode: graded for grey or
// true colour with alpha, binary with a transparency key, else none.
std::int32_t AlphaKindOf(const Gathered& g);

}  // namespace png
