// The BMP format as pure functions over bytes (Microsoft's BITMAPFILEHEADER,
// BITMAPCOREHEADER, BITMAPINFOHEADER and its V4 / V5 extensions): the fields
// the reader tests at fixed offsets, the reader's own 32-bit path, the decoder
// of every other variant (1-, 2-, 4-, 8-, 16-, 24- and 32-bit rows, RLE4 and
// RLE8, bit fields, OS/2 core headers, top-down rows) and the writer's header.
//
// The variant decoder gives an opaque picture, as the platform's picture
// decoder does once its bitmap is copied into a 32-bit image: alpha masks are
// not read, pixels an RLE stream skips are black, palette indexes beyond the
// palette are black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"

namespace bmp {

enum class Error : std::uint8_t {
    None,
    NotBmp,       // no "BM" signature
    BadSize,      // width below 1 or height 0 (the reader tries nothing else)
    BadHeader,    // a header size, plane count or mask the decoder cannot use
    Unsupported,  // a compression or depth left to the platform (JPEG, PNG, Huffman, RLE24)
    Truncated,    // headers, palette or rows run past the data
    BadOutput,    // the caller's pixels do not hold the picture
    TooLarge,     // over the limits: more pixels than the caller allows
};

const char* ErrorName(Error e);

// The fields at the fixed offsets of the file and info headers.
struct Fields {
    std::int32_t width = 0;         // offset 18
    std::int32_t height = 0;        // offset 22, negative for top-down rows
    std::uint16_t bitCount = 0;     // offset 28
    std::uint32_t compression = 0;  // offset 30
    std::uint32_t dataOffset = 0;   // offset 10
};

// True for "BM" at the start and 54 header bytes; fills `f`.
bool ReadFields(std::span<const std::uint8_t> data, Fields& f);

// The reader's own path: 32 bits per pixel, no compression, and the rows
// (data offset + row stride x |height|) inside the data.
bool IsPlain32(std::span<const std::uint8_t> data, const Fields& f);

// Copies a plain 32-bit bitmap into `out` (width x |height|). Only after
// IsPlain32.
Error CopyPlain32(std::span<const std::uint8_t> data, const Fields& f, codec::PixelSpan out);

// Size of the picture the variant decoder would produce.
struct Geometry {
    std::int32_t width = 0;
    std::int32_t height = 0;  // always positive
};

// Parses the headers of any variant, and refuses a size beyond `limits`
// (TooLarge) before the caller allocates anything.
Error ProbeVariant(std::span<const std::uint8_t> data, const codec::Limits& limits, Geometry& g);

// Decodes any variant into `out` (of the size ProbeVariant gave), every
// pixel opaque.
Error DecodeVariant(std::span<const std::uint8_t> data, const codec::Limits& limits,
                    codec::PixelSpan out);

// The 54 header bytes the writer puts before `pixelBytes` of rows.
void WriteHeader(std::uint8_t (&out)[54], std::int32_t width, std::int32_t height,
                 std::uint16_t bitCount, std::uint32_t pixelBytes);

}  // namespace bmp
