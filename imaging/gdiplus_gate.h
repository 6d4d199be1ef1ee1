// The engine's ties to the GDI+ bridge (cGDIPlus): decoding a file (by name)
// or a byte array into an image object, encoding one as PNG, drawing one.
// Each uses the image's kept bridge object when there is one, else a fresh
// one for the call. Where GDI+ is missing each reports False and the engine's
// own readers and drawing routines do the work.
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

// The decoded picture encoded as PNG through GDI+ into `out`.
bool SaveToPngWithGdiPlus(cGDIPlus* bridge, cAlphaDIB& dib, std::vector<std::uint8_t>& out,
                          std::uintptr_t token);

// Draws `dib` onto `dc` through GDI+ (angle in degrees, opacity in percent,
// rectangles as Render gives them). A fresh bridge object is kept as the
// image's CachedGdiPlus while KeepGDIplusActive is True.
bool RenderWithGdiPlus(cGDIPlus* bridge, cAlphaDIB& dib, void* dc, float angle,
                       std::int32_t opacity, std::int32_t destX, std::int32_t destY,
                       std::int32_t destWidth, std::int32_t destHeight, std::int32_t srcX,
                       std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                       bool highQuality, std::int32_t grayScale, std::uintptr_t token,
                       float lightAdjustment);
