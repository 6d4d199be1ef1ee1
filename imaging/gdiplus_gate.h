// The engine's ties to the GDI+ bridge: decoding a file (by name) or a byte
// array into an image object, encoding one as PNG, drawing one. The bridge is
// not part of the engine yet, so every attempt fails and the engine's own
// readers and drawing routines do the work; the bridge replaces these
// definitions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class cAlphaDIB;
class cGDIPlus;

// `fileName` for a file source, else `bytes` (the whole array). True when
// GDI+ filled `dib` (size, alpha kind and image type set).
bool LoadWithGdiPlus(cGDIPlus* bridge, std::wstring_view fileName,
                     std::span<const std::uint8_t> bytes, cAlphaDIB& dib, std::uintptr_t token);

// The decoded picture encoded as PNG through GDI+ into `out`. False until the
// bridge is part of the engine.
bool SaveToPngWithGdiPlus(cGDIPlus* bridge, cAlphaDIB& dib, std::vector<std::uint8_t>& out,
                          std::uintptr_t token);

// Draws `dib` onto `dc` through GDI+ (angle in degrees, opacity in percent,
// rectangles as Render gives them). False until the bridge is part of the
// engine.
bool RenderWithGdiPlus(cGDIPlus* bridge, cAlphaDIB& dib, void* dc, float angle,
                       std::int32_t opacity, std::int32_t destX, std::int32_t destY,
                       std::int32_t destWidth, std::int32_t destHeight, std::int32_t srcX,
                       std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                       bool highQuality, std::int32_t grayScale, std::uintptr_t token,
                       float lightAdjustment);
