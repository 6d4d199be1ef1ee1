// The PNG reader's pipeline as pure functions over bytes (PNG, ISO/IEC 15948),
// in two phases:
//   ReadInfo  walks every chunk: order, CRCs, the header and its limits, the
//             palette and transparency; it allocates nothing large.
//   Decode    inflates the image data straight from its chunks, in place,
//             with the built-in inflater through a small window, and
//             unfilters and converts each row into the caller's pixels as it
//             comes (Adam7: each pass's rows into their places). Where the
//             built-in inflater refuses the data, the caller's whole-stream
//             inflater (zlib's uncompress) gets it, as the reader's order of
//             inflaters has always allowed both.
// cPNGparser binds these to the image object, files and zlib; the tests and
// the fuzzer call them directly.
//
// The reader's own rules, kept on purpose:
// - only IHDR, PLTE, tRNS and IDAT are read; every other chunk is skipped
//   unchecked wherever it lies, a zero-length chunk other than IEND is
//   skipped, IEND ends the walk whatever its length;
// - the order PNG sets for the chunks read: IHDR first and once, PLTE and
//   tRNS at most once each and before the image data, PLTE before tRNS (a
//   PLTE of a grey image and a tRNS of an image with alpha are ignored, as
//   are empty chunks);
// - CRCs are checked only when a CRC function is given (zlib present) and
//   the stored CRC is not zero; a bad tRNS CRC drops that chunk, a bad IHDR,
//   PLTE or IDAT CRC fails the decode;
// - 16-bit samples are reduced to their high byte, and their tRNS colour is
//   compared by high bytes alone;
// - an unknown filter type leaves a non-interlaced row raw but fails an
//   interlaced image;
// - depth and colour type pairings that PNG forbids pass the header test and
//   are refused before any pixel is converted;
// - image data that inflates short leaves the missing bytes zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "util/result.h"

namespace png {

enum class Error : std::uint8_t {
    None,
    BadSignature,      // the first 8 bytes are not the PNG signature
    ChunkOutsideData,  // a chunk (or its length field) runs past the data: cut short, no IEND
    ChunkTooLong,      // a chunk length of 2^31 or more
    ReadFailed,        // the source could not be read where the reader needed it
    CrcMismatch,       // IHDR, PLTE or IDAT with a wrong stored CRC
    BadHeader,         // IHDR missing, short or with a value out of range
    MisplacedChunk,    // a chunk before IHDR, PLTE after tRNS, PLTE or tRNS after IDAT
    DuplicateChunk,    // a second IHDR, PLTE or tRNS
    BadPalette,        // PLTE length not a multiple of 3
    NoImageData,       // no IDAT bytes
    InflateFailed,     // neither the built-in inflater nor zlib took the data
    BadPairing,        // a bit depth the colour type does not allow
    PaletteIndex,      // an index beyond the stored palette
    BadFilter,         // filter type above 4 in an interlaced image
    BadOutput,         // the caller's pixels do not hold the picture
    Aborted,           // the caller's CRC or inflate function gave up (its error is its own)
    // Over the limits, not malformed:
    TooLarge,     // width, height or pixel count beyond the limits (or the inflated size
                  // beyond 2^31 - 1)
    MemoryLimit,  // decoding needs more memory than the limits allow
    OutOfMemory,
};

// Readable English text, for logs, tools and the image object's load error.
const char* ErrorName(Error e);
bool IsOverLimit(Error e);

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
// interlace method, a size within the limits (by default at most 67108863
// pixels), an inflated size that fits.
Error CheckHeader(const Header& h, const codec::Limits& limits = {});
// The depth and colour type pairings PNG allows.
bool PairingAllowed(const Header& h);

// What the chunk walk keeps: the header, the palette (at most the 256
// entries an index can reach), the transparency and where the image data is.
struct Info {
    Header header;
    std::uint8_t palette[768] = {};
    std::uint16_t paletteEntries = 0;  // 0: no PLTE read
    std::uint8_t trns[256] = {};       // the first bytes of tRNS
    std::uint16_t trnsBytes = 0;
    std::int32_t transKey = -1;    // -1: no transparency (see ReadInfo)
    std::uint64_t firstIdat = 0;   // offset of the first IDAT chunk with data
    std::uint64_t idatBytes = 0;   // all IDAT data
    std::uint32_t idatChunks = 0;  // IDAT chunks with data
    std::int64_t expectedSize = 0;
};

// Where the reader takes its bytes from: a byte range in place, or a file
// read piece by piece. Fetch gives `length` bytes from `offset`, valid until
// the next Fetch, or null when they cannot be read.
class ChunkSource {
   public:
    virtual ~ChunkSource() = default;
    virtual std::uint64_t Size() const = 0;
    virtual const std::uint8_t* Fetch(std::uint64_t offset, std::size_t length) = 0;
    // True when Fetch hands out the bytes in place (any length, no copy).
    virtual bool InPlace() const { return false; }
};

class SpanSource final : public ChunkSource {
   public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    const std::uint8_t* Fetch(std::uint64_t offset, std::size_t length) override;
    bool InPlace() const override { return true; }

   private:
    std::span<const std::uint8_t> bytes_;
};

// zlib's crc32 or any other: continues `crc` over `bytes`. False: it gave up
// (Error::Aborted).
class CrcFunction {
   public:
    virtual ~CrcFunction() = default;
    virtual bool Update(std::uint32_t& crc, std::span<const std::uint8_t> bytes) = 0;
};

// Walks the chunks from offset 8 (the signature is the caller's test). With
// no CRC function no CRC is checked.
util::Result<Info, Error> ReadInfo(ChunkSource& source, CrcFunction* crc,
                                   const codec::Limits& limits = {});

// A whole-stream inflater (zlib's uncompress): the stream into `out`,
// `produced` bytes written.
class WholeInflater {
   public:
    enum class Status : std::uint8_t { Ok, Refused, Aborted };
    virtual ~WholeInflater() = default;
    virtual Status Inflate(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out,
                           std::size_t& produced) = 0;
};

// Decodes the image data into `out` (width x height of the header). The
// built-in inflater goes first; when it refuses the data, `fallback` (if
// any) inflates it whole and the rows are converted again from its output.
Error Decode(ChunkSource& source, const Info& info, WholeInflater* fallback,
             const codec::Limits& limits, codec::PixelSpan out);

// Unfilters `inflated` (exactly the expected size; bytes the data did not
// fill are zero) and converts it into `out`. The last step of the fallback,
// and of any decode that has the whole inflated data at hand.
Error DecodeRows(const Info& info, std::span<const std::uint8_t> inflated, codec::PixelSpan out);

// Reverses one row's filter (PNG 9.2) from `src` into `dst` (the same row
// or another). `previous` is the row above, already unfiltered, or null on
// the first row of the image or pass. False (and nothing written) for a
// filter type above 4.
bool UnfilterRow(std::uint8_t filterType, std::uint8_t* dst, const std::uint8_t* src,
                 const std::uint8_t* previous, std::size_t rowBytes, std::size_t bytesPerPixel);

// The image object's alpha kind after a successful decode: graded for grey or
// true colour with alpha, binary with a transparency key, else none.
std::int32_t AlphaKindOf(const Info& info);

}  // namespace png
