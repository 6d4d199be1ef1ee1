// Repeating patterns over a picture's pixels: a rectangle filled with copies
// of one or two tiles, and a checkerboard. The tiles are placed once and the
// rest is filled with block copies that double the filled area each time.
#pragma once

#include <cstdint>

#include "imaging/pixels/pixel_views.h"

namespace tile {

struct Layout {
    std::int32_t tileWidth = 0, tileHeight = 0;  // > 0: the tiles' size
    std::int32_t columnGap = 0, rowGap = 0;      // >= 0: transparent pixels between
    bool staggerRows = false;
};

// Fills a transparent canvas: tile rows every tileHeight + rowGap rows from
// the top, each a tile every tileWidth + columnGap columns from the left,
// `first` and `second` alternating (`first` only when `second` is null).
// With staggerRows every second tile row is moved right by tileWidth / 2 +
// columnGap, its left edge showing the right part of the tile before it.
// Tiles are tileWidth x tileHeight pictures; everything is cut at the
// canvas's edges.
void Fill(render::Pixels canvas, const Layout& layout, render::ConstPixels first,
          const render::ConstPixels* second);

// Squares of `size` pixels from the top-left corner, alternating along a row
// and starting each row with the colour the row above did not start with;
// colours are 0x00BBGGRR and every pixel becomes opaque.
void CheckerBoard(render::Pixels canvas, std::int32_t size, std::int32_t firstColor,
                  std::int32_t secondColor);

}  // namespace tile
