// The engine's JPEG reader as pure functions over bytes, in the decoder shape
// of codec_limits.h:
//   ReadJpegInfo  walks the markers up to the first scan: the frame header,
//                 the colour model (JFIF, Adobe APP14, component ids) and the
//                 memory the decode will take, checked against the limits;
//                 nothing large is allocated.
//   DecodeJpeg    decodes into the caller's pixels (blue, green, red, alpha
//                 255, rows bottom-up) as the rows come, without a second
//                 pass over the picture.
// It reads baseline and extended sequential Huffman frames and progressive
// ones, 8-bit samples, 1 to 4 components with sampling factors 1 to 4,
// restart intervals, and grey, YCbCr, RGB, CMYK and YCCK (Adobe's inverted
// CMYK) pictures, all turned into RGB. Arithmetic coding, 12-bit samples,
// lossless and hierarchical frames are refused, each with its own error.
//
// Memory: a sequential picture takes one row of MCUs at a time; a
// progressive one keeps every coefficient (2 bytes each) until its last
// scan. Both are counted in Info::workBytes.
//
// Damage: a stream that ends before the picture does, or entropy data that
// cannot be decoded, still gives a whole picture: what was decoded stays,
// the blocks after the damage are grey (until the next restart marker,
// where decoding picks up again). DecodeJpeg then answers CutShort or
// Damaged instead of None, so that the caller can decide whether a partial
// picture counts. Bytes the codes do not account for before a restart
// marker or after a scan's last MCU are passed over, as common decoders do
// (the MCUs are all there); a bad segment after the first scan counts as
// damaged (the scans before it make the picture).
// A run of coefficients past the end of its block or band lands on the
// coefficient just past it (the block's last one at most) and ends the
// block, as common decoders take such data.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "util/result.h"

namespace jpeg {

enum class DecodeError : std::uint8_t {
    None,
    NotJpeg,          // the data does not start with SOI
    Truncated,        // a marker or a segment before the first scan runs past the data
    BadMarker,        // a byte other than a marker where one must stand, FF 00, a second SOI
    BadSegment,       // a segment length below 2, or one that does not match its contents
    NoFrame,          // a scan or the end before any frame header
    BadFrame,         // a frame header with wrong fields: length, components, ids, factors
    UndefinedHeight,  // a height of 0 (the number of lines given by DNL)
    BadTable,         // a DQT or DHT with wrong fields
    MissingTable,     // a scan that uses a table never defined (of Huffman: 2 or 3), or a bad code
    BadScan,          // an SOS with wrong fields (components, selection, approximation, the
                      // table selectors the scan uses)
    BadHuffmanCode,   // (only within a decode that cannot resynchronise) a code not in the table
    BadProgression,   // progressive scans in an order the standard does not allow
    NoScan,           // no scan at all before EOI or the end
    BadOutput,        // the caller's pixels do not hold the picture, or Info is not this data's
    // Coding processes this reader does not take:
    Arithmetic,    // arithmetic coding
    TwelveBit,     // 12-bit samples
    Lossless,      // lossless coding
    Hierarchical,  // a hierarchical frame (DHP, expansions)
    BadColour,     // a component count or ids that name no known colour model
    // A whole picture with filler in it (see above):
    CutShort,  // the data ends before the picture does: the rest is grey
    Damaged,   // undecodable entropy data: grey up to the next restart marker
    // Over the limits, not malformed:
    TooLarge,     // width, height or pixel count beyond the limits
    MemoryLimit,  // the decode needs more memory than maxAllocBytes allows
    OutOfMemory,
    ScanLimit,  // more markers or scans than the reader will walk
};

// Readable lower-case English text, for logs, tools and the image object.
const char* ErrorName(DecodeError e);
bool IsOverLimit(DecodeError e);
// None, CutShort and Damaged: the caller's pixels hold a whole picture.
bool HasPicture(DecodeError e);

enum class ColourModel : std::uint8_t { Grey, YCbCr, Rgb, Cmyk, Ycck };

struct Info {
    std::uint32_t width = 0, height = 0;
    std::uint8_t components = 0;
    bool progressive = false;
    ColourModel colour = ColourModel::YCbCr;
    // What DecodeJpeg will allocate, already checked against maxAllocBytes.
    std::uint64_t workBytes = 0;
};

util::Result<Info, DecodeError> ReadJpegInfo(std::span<const std::uint8_t> data,
                                             const codec::Limits& limits = {});

// `info` is what ReadJpegInfo gave for the same data.
DecodeError DecodeJpeg(std::span<const std::uint8_t> data, const Info& info, codec::PixelSpan out,
                       const codec::Limits& limits = {});

// The routines the decode runs on: AVX2 (with BMI2) where the processor has
// it; otherwise SSE2 for the inverse DCT, which every 64-bit x86 processor
// has, and plain C++ for the rest; or plain C++ throughout (which the tests
// also run). All give the same pixels. The best is chosen the first time; a
// test may pin another.
enum class Kernels : std::uint8_t { Plain, Sse2, Avx2 };
Kernels BestKernels();
Kernels ActiveKernels();
// Kernels the processor does not have fall back to the best it does have.
void UseKernels(Kernels k);

}  // namespace jpeg
