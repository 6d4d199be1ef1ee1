// The ICO / CUR reader as pure functions over bytes: the header and the
// directory of 16-byte entries, each image either a BITMAPINFOHEADER bitmap
// whose height counts colour bits and mask together, or a whole PNG.
//   ReadIcoInfo       recognition and every entry's check (no image decoded)
//   ChooseEntry       the entry that best matches a wanted size and depth
//   DecodeIcoBitmap   a bitmap entry into the caller's pixels, with its
//                     transparency; PNG entries go to the PNG reader.
//
// The reader's own rules, kept on purpose:
// - every entry must pass its check for the data to be an icon: a bitmap
//   entry needs a bit count (its header's, else the directory's), a PNG entry
//   a PNG signature and IHDR, whose size replaces the directory's and whose
//   depth gives a bit count the directory lacks; an entry whose bytes lie
//   outside the data fails;
// - the directory's width and height are the picture's (0 meaning 256); the
//   palette holds the entries the byte count leaves room for, the colour
//   bits start after a full palette of 2^bit count entries;
// - 32-bit entries take their alpha from their pixels and ignore the mask;
//   other depths are opaque where the mask's bit is clear and four zero bytes
//   where it is set;
// - bitmap entries of 1, 2, 4, 8, 16 (5-5-5), 24 and 32 bits without
//   compression are decoded, whose colour bits and mask lie inside the
//   entry's bytes; a palette index beyond the palette is black.
// The reader never changes the caller's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codecs/codec_limits.h"
#include "util/result.h"

namespace ico {

enum class Error : std::uint8_t {
    None,
    // Not an icon or cursor file:
    NotIcon,    // header too short, reserved word not 0, type not 1 or 2, no entry
    Truncated,  // the directory, or the entries' byte counts, run past the data
    BadEntry,   // an entry failed its check
    // An icon whose chosen entry cannot be decoded:
    NoEntry,      // no entry with a bit count to choose
    Unsupported,  // a header size, compression or depth the reader does not decode
    DataOutside,  // the colour bits or the mask lie outside the entry's bytes
    BadOutput,    // the caller's pixels do not hold the picture
    OutOfMemory,
};

const char* ErrorName(Error e);

enum : std::uint16_t { kBitmapEntry = 1, kPngEntry = 255 };

// One directory entry as the reader keeps it.
struct Entry {
    std::uint8_t width = 0;  // 0 means 256
    std::uint8_t height = 0;
    std::uint8_t colorCount = 0;
    std::uint8_t reserved = 0;
    std::uint16_t pngMark = kBitmapEntry;
    std::uint16_t bitCount = 0;  // as the check filled it in
    std::uint32_t bytes = 0;
    std::uint32_t offset = 0;  // from the start of the icon data
};

struct Info {
    std::uint16_t type = 0;  // 1 icon, 2 cursor
    std::vector<Entry> entries;
};

inline std::int32_t Width(const Entry& e) {
    return e.width == 0 ? 256 : e.width;
}
inline std::int32_t Height(const Entry& e) {
    return e.height == 0 ? 256 : e.height;
}

// Checks the header and every entry. The directory (at most 65535 entries)
// is bounded by the data.
util::Result<Info, Error> ReadIcoInfo(std::span<const std::uint8_t> data);

// The 0-based entry for a wanted width, height (below 1: 32) and bit depth;
// -1 when none can be chosen.
std::int32_t ChooseEntry(const Info& info, std::int32_t width, std::int32_t height,
                         std::int32_t bitDepth);

// Palette entries the entry's byte count leaves room for (bit counts up to
// 8, else 0; never below 0).
std::int32_t ColorCount(std::span<const std::uint8_t> data, const Entry& e);
// Where the entry's colour bits start.
std::int64_t ColorByteOffset(std::span<const std::uint8_t> data, const Entry& e);

// A bitmap entry into `out` (Width x Height of the entry): premultiplied
// pixels with the entry's transparency.
Error DecodeIcoBitmap(std::span<const std::uint8_t> data, const Entry& e, codec::PixelSpan out);

// The transparency of a mask: rows of `rowBytes` in the picture's row order
// (bottom row first), bits from the highest of each byte. A set bit makes
// the pixel four zero bytes, a clear bit sets its alpha to 255.
void ApplyMask(const std::uint8_t* mask, std::size_t rowBytes, codec::PixelSpan out);

}  // namespace ico
