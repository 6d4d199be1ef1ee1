// The GIF writer as pure functions: the image object's pixels (premultiplied
// blue-green-red-alpha, rows bottom-up) to a single-picture GIF 89a file.
//
// Its choices, kept on purpose:
// - a pixel is transparent when its alpha is 0 or below the opaqueness
//   tolerance; any other pixel is written opaque with its straight colour
//   (un-premultiplied rounding up, so that a load gives the stored value
//   back);
// - the palette: exact (the distinct colours in ascending order of red +
//   256 green + 65536 blue) when they fit, else the adaptive one (an octree
//   of depth 6) or, when that fails or was not asked for, the fixed one (a
//   6 x 6 x 6 cube and 31 greys); colours outside an exact palette take the
//   nearest entry by squared distance, the first on ties;
// - with transparency the palette ends with one more entry, the transparent
//   slot, named in a graphic control block;
// - the LZW data in sub-blocks of at most 254 bytes, a clear code first and
//   again whenever the code table is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gif_write {

enum class Error : std::uint8_t {
    None,
    NoPicture,  // no pixels, or a zero size
    TooLarge,   // a side beyond 65535 pixels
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

// Colours as red + 256 green + 65536 blue; -1 for a transparent pixel.
constexpr std::int32_t kTransparent = -1;
// The transparent slot of an exact palette, a value no colour has.
constexpr std::int32_t kTransparentSlot = 2147483647;

// One colour per pixel in storage order (bottom row first).
void PrepareColours(const Picture& picture, std::uint8_t opaquenessTolerance,
                    std::vector<std::int32_t>& grid);

// The distinct colours of the grid, ascending, with the transparent slot
// last when `transparency`; false when more than 256 (255 with the slot).
bool ExactPalette(std::span<const std::int32_t> grid, bool transparency,
                  std::vector<std::int32_t>& palette);
// The 216-colour cube (red slowest) and 31 greys, then the slot.
void FixedPalette(bool transparency, std::vector<std::int32_t>& palette);
// The octree quantizer's leaves (at most 256, 255 with the slot), then the
// slot; false when the tree cannot be reduced far enough.
bool AdaptivePalette(std::span<const std::int32_t> grid, bool transparency,
                     std::vector<std::int32_t>& palette);
// The entry nearest to `colour` among the first `count` entries.
std::uint32_t NearestIndex(std::span<const std::int32_t> palette, std::size_t count,
                           std::int32_t colour);
// Bits per index for a palette of n entries (2 to 8).
std::uint8_t BitsPerPixel(std::size_t n);

// LZW codes of `indices` as data sub-blocks and their terminator, appended
// to `out`.
void EncodeLzw(std::span<const std::uint8_t> indices, std::uint8_t minCodeSize,
               std::vector<std::uint8_t>& out);

enum class PaletteKind : std::uint8_t { Exact, Adaptive, Fixed };

struct Written {
    PaletteKind palette = PaletteKind::Exact;
    std::size_t entries = 0;  // N, the transparent slot included
    bool transparency = false;
};

// The whole file into `gif` (replaced). `adaptivePalette` asks for the
// adaptive palette when the exact one does not fit; on return it tells
// whether the colours were looked up in a palette (false for an exact one).
Error EncodeGif(const Picture& picture, bool& adaptivePalette, std::uint8_t opaquenessTolerance,
                std::vector<std::uint8_t>& gif, Written* written = nullptr);

}  // namespace gif_write
