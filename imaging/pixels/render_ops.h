// The engine's own drawing routines over 32-bit premultiplied pixel buffers
// (bottom row first, Width x 4 bytes a row): mirroring, lightening, scaling
// (nearest and bilinear), blending onto a target and rotating. Render uses
// them where neither AlphaBlend nor GDI+ can do the draw; resizing and tiling
// share them. Rectangles are given from the top-left corner of the picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/pixels/pixel_views.h"

namespace render {

// Adds Percent of full brightness to every pixel with alpha above 0 of the
// rectangle `r` of `src`, into `out` (r.width x r.height), which may be the
// source's own memory when r covers it whole.
void AdjustLightness(float percent, ConstPixels src, Rect r, std::uint8_t* out);

// A flipped copy of the source rectangle: horizontally when destWidth < 0,
// vertically when destHeight < 0. The copy is light-adjusted when
// `lightAdjustment` is not 0, after which it becomes 0. False (nothing done)
// when both sizes are positive or memory runs out.
bool MirrorRegion(ConstPixels src, Rect r, std::int32_t destWidth, std::int32_t destHeight,
                  Buffer& out, float& lightAdjustment);

// Scales rectangle `r` of `src` to |destWidth| x |destHeight|. Columns left of
// 0 and rows above 0 of the target (negative destX / destY) are not produced:
// `out` holds the visible part, whose top-left corner lands at (outX, outY).
// Light adjustment as in MirrorRegion.
bool ScaleRegion(ConstPixels src, Rect r, std::int32_t destX, std::int32_t destY,
                 std::int32_t destWidth, std::int32_t destHeight, bool bilinear, Buffer& out,
                 std::int32_t& outX, std::int32_t& outY, float& lightAdjustment);

// Where BlendOntoTarget writes: a host image's 32-bit pixels, or a 24-bit
// bottom-up copy of a device context's rectangle (rows padded to 4 bytes,
// its top-left corner at the clipped destination).
struct Target {
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;   // pixels
    std::int32_t height = 0;  // rows
    std::size_t stride = 0;   // bytes per row
    int channels = 4;         // 4 host image, 3 device context copy
};

// The destination rectangle after clipping: a negative destX / destY moves
// the start into the source; a host image also limits width and height.
struct Placement {
    std::int32_t srcX = 0, srcY = 0;    // top-left of the part of the source drawn
    std::int32_t destX = 0, destY = 0;  // where it lands
    std::int32_t width = 0, height = 0;
};
bool Clip(std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
          const std::int32_t* hostWidth, const std::int32_t* hostHeight, Placement& p);

// Blends p.width x p.height pixels of `src` from (p.srcX, p.srcY) into
// `target`, whose pixel (0, 0) from the top is (originX, originY) of the
// destination (0, 0 for a host image: the target is the whole host).
// `constantAlpha` is 255 x Opacity / 100; `grayScale` -1 for none.
void BlendOntoTarget(ConstPixels src, const Placement& p, const Target& target,
                     std::int32_t originX, std::int32_t originY, std::uint8_t constantAlpha,
                     std::int32_t grayScale);

// The rotated canvas: a transparent square of side R (the destination's
// diagonal) holding rectangle `r` of `src` turned by `angle` degrees
// clockwise and scaled to |destWidth| x |destHeight|. `cornerX/Y` give where
// its top-left corner lands relative to the destination's top-left.
bool RotateRegion(ConstPixels src, Rect r, std::int32_t destWidth, std::int32_t destHeight,
                  float angle, bool bilinear, Buffer& canvas, std::int32_t& cornerX,
                  std::int32_t& cornerY);

}  // namespace render
