// GraphicParsers, its pure half: the stateless helpers shared by the image
// object and every reader and writer: scan-line arithmetic, byte order, array
// sizes, pixel views, the alpha-channel check that each reader runs after
// filling an image, flattening onto a colour, grayscale weights and a
// sorted-list search. The rest of the module lives with what it binds to:
// the views over an image object in imaging/alpha_dib.h, the export check in
// imaging/platform/dynamic_library.h, files and OLE pictures in
// imaging/platform/graphic_parsers_win.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codecs/sorted_list.h"

// A byte array of one or two dimensions; two-dimensional arrays are rows of
// `rowLength` bytes, stored one after the other.
struct ByteArray {
    std::vector<std::uint8_t> bytes;
    std::size_t rowLength = 0;  // 0: one dimension

    int Dimensions() const { return rowLength != 0 ? 2 : 1; }
    std::size_t Rows() const { return rowLength != 0 ? bytes.size() / rowLength : 1; }
    std::uint8_t* Row(std::size_t r) { return bytes.data() + r * rowLength; }
};

// A two-dimensional view over pixel rows: row 0 is the first row in memory
// (for an image, the bottom row of the picture). It borrows the buffer.
struct PixelRows {
    std::uint8_t* data = nullptr;
    std::size_t rows = 0;
    std::size_t rowBytes = 0;

    std::uint8_t* Row(std::size_t r) const { return data + r * rowBytes; }
    bool Empty() const { return data == nullptr || rows == 0 || rowBytes == 0; }
};

struct GrayWeights {
    float red, green, blue;
};

namespace GraphicParsers {

// Bytes per row padded to a multiple of 4.
std::int32_t AlignedScanWidth(std::uint8_t bitCount, std::int32_t width);

// The four bytes of a 32-bit value in reverse order (big-endian <-> little-endian).
std::uint32_t ReverseByteOrder(std::uint32_t value);

bool IsArrayAllocated(const std::vector<std::uint8_t>& array);
bool IsArrayAllocated(const ByteArray& array);

struct ArraySize {
    std::size_t bytes = 0;  // 0 without storage
    int dimensions = 0;
    const void* data = nullptr;
};
ArraySize ArrayByteSize(const ByteArray& array);
template <class T>
ArraySize ArrayByteSize(const std::vector<T>& array) {
    if (array.empty()) return {0, 1, nullptr};
    return {array.size() * sizeof(T), 1, array.data()};
}

// Alpha kinds (cAlphaDIB::Alpha) and the hints a scan gives (the readers
// store them as image types).
constexpr std::int32_t kHintNoAlpha = 1;        // also: -1 on entry skips the scan
constexpr std::int32_t kHintStraightAlpha = 6;  // alpha present, colours not premultiplied
constexpr std::int32_t kHintPremultiplied = 7;  // alpha present, colours premultiplied

// Decides what a freshly filled 32-bit image holds; with fixUp brings it to
// the premultiplied layout (see cAlphaDIB). `hint` -1 on entry means "treat
// as having no alpha"; on exit it is 1, 6 or 7.
void ValidateAlphaChannel(const PixelRows& view, bool fixUp, std::int32_t& alphaKind,
                          std::int32_t& hint);

// 32-bit pixel rows flattened onto an opaque colour (0x00BBGGRR): as many
// rows in the same order, 24-bit rows padded to 4 bytes or 32-bit rows.
void BlendOverColor(const PixelRows& view, std::int32_t fillColor, ByteArray& out, bool as24bpp);

GrayWeights GrayScaleWeights(std::int32_t formula);

using sorted_list::FindSortedPosition;

}  // namespace GraphicParsers
