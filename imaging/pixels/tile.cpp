// Tiling by doubling block copies: after the first tile (or the first pair)
// is placed, the filled part of the first tile row is copied to its right,
// doubling each time, and the filled rows are then copied downward the same
// way, so a canvas of any size costs a few dozen copies per row.
#include "imaging/pixels/tile.h"

#include <algorithm>
#include <cstring>

#include "imaging/pixels/color_effects.h"

namespace tile {

namespace {

// Copies the top-left part of `tile` that fits to (x, y) of the canvas.
void Place(render::Pixels canvas, render::ConstPixels tile, std::int64_t x, std::int32_t y) {
    if (x >= canvas.width) return;
    const auto left = static_cast<std::int32_t>(x);
    const std::int32_t w = std::min(tile.width, canvas.width - left);
    const std::int32_t h = std::min(tile.height, canvas.height - y);
    for (std::int32_t row = 0; row < h; ++row)
        std::memcpy(canvas.At(left, y + row), tile.At(0, row), static_cast<std::size_t>(w) * 4);
}

// Copies rows [0, count) from the top down to rows [to, to + count). With
// rows stored bottom-up, both are single blocks of memory.
void CopyRowsDown(render::Pixels canvas, std::int32_t to, std::int32_t count) {
    std::memcpy(canvas.At(0, to + count - 1), canvas.At(0, count - 1),
                static_cast<std::size_t>(count) * canvas.width * 4);
}

}  // namespace

void Fill(render::Pixels canvas, const Layout& l, render::ConstPixels first,
          const render::ConstPixels* second) {
    if (canvas.width < 1 || canvas.height < 1 || l.tileWidth < 1 || l.tileHeight < 1) return;
    const std::int64_t period = std::int64_t{l.tileWidth} + l.columnGap;
    const std::int64_t bandHeight = std::int64_t{l.tileHeight} + l.rowGap;
    const std::int32_t tileRows = std::min(l.tileHeight, canvas.height);

    // The first tile row: the tile (and its partner), then doubling copies.
    Place(canvas, first, 0, 0);
    std::int64_t filled = period;
    if (second != nullptr) {
        Place(canvas, *second, period, 0);
        filled = 2 * period;
    }
    while (filled < canvas.width) {
        const auto from = static_cast<std::int32_t>(filled);
        const std::int32_t n = std::min(from, canvas.width - from);
        for (std::int32_t y = 0; y < tileRows; ++y)
            std::memcpy(canvas.At(from, y), canvas.At(0, y), static_cast<std::size_t>(n) * 4);
        filled += n;
    }

    // The staggered second tile row: the first moved right, and before it
    // the right part of the tile that precedes it in the row.
    std::int64_t filledRows = bandHeight;
    if (l.staggerRows && bandHeight < canvas.height) {
        const auto top = static_cast<std::int32_t>(bandHeight);
        const std::int64_t shift = std::int64_t{l.tileWidth / 2} + l.columnGap;
        const render::ConstPixels& before = second != nullptr ? *second : first;
        const std::int32_t edge = std::min(l.tileWidth / 2, canvas.width);
        const std::int32_t edgeFrom = l.tileWidth - l.tileWidth / 2;
        const std::int32_t rows = std::min(l.tileHeight, canvas.height - top);
        for (std::int32_t y = 0; y < rows; ++y) {
            if (shift < canvas.width) {
                const auto s = static_cast<std::int32_t>(shift);
                std::memcpy(canvas.At(s, top + y), canvas.At(0, y),
                            static_cast<std::size_t>(canvas.width - s) * 4);
            }
            std::memcpy(canvas.At(0, top + y), before.At(edgeFrom, y),
                        static_cast<std::size_t>(edge) * 4);
        }
        filledRows = 2 * bandHeight;
    }

    while (filledRows < canvas.height) {
        const auto from = static_cast<std::int32_t>(filledRows);
        const std::int32_t n = std::min(from, canvas.height - from);
        CopyRowsDown(canvas, from, n);
        filledRows += n;
    }
}

void CheckerBoard(render::Pixels canvas, std::int32_t size, std::int32_t firstColor,
                  std::int32_t secondColor) {
    if (size < 1 || canvas.width < 1 || canvas.height < 1) return;
    const std::uint32_t colors[2] = {color_effects::OpaquePixel(firstColor),
                                     color_effects::OpaquePixel(secondColor)};
    // One pixel row of each kind of square row; every other row copies one.
    const std::size_t rowBytes = static_cast<std::size_t>(canvas.width) * 4;
    std::uint8_t* rows[2] = {nullptr, nullptr};
    for (std::int32_t y = 0; y < canvas.height; ++y) {
        const int kind = (y / size) % 2;
        std::uint8_t* row = canvas.At(0, y);
        if (rows[kind] != nullptr) {
            std::memcpy(row, rows[kind], rowBytes);
            continue;
        }
        for (std::int32_t x = 0; x < canvas.width; ++x)
            std::memcpy(row + static_cast<std::size_t>(x) * 4, &colors[(x / size + kind) % 2], 4);
        rows[kind] = row;
    }
}

}  // namespace tile
