// What Render needs from the platform: AlphaBlend, and a 24-bit copy of a
// device context's rectangle to blend into. The portable build has neither:
// its draws go to host images through the engine's own routines, and a draw
// onto a device context fails there.
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/pixels/render_ops.h"
#include "imaging/platform/dib_storage.h"

namespace render_platform {

#ifdef _WIN32
inline constexpr bool kHasAlphaBlend = true;
#else
inline constexpr bool kHasAlphaBlend = false;
#endif

// AlphaBlend of the source rectangle of `source` (a picture's section lent
// as a DC) onto `target`, per pixel by its alpha when `sourceHasAlpha`.
// Halftone stretching for the call when `halftone`.
bool AlphaBlendDraw(dib_storage::Dc source, bool sourceHasAlpha, dib_storage::Dc target,
                    std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                    std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                    std::int32_t srcWidth, std::int32_t srcHeight, std::uint8_t constantAlpha,
                    bool halftone);

// Copies the DC's pixels of the placement's destination rectangle into a
// 24-bit bottom-up section, lets `blend` work on it and copies it back.
bool BlendOntoDc(dib_storage::Dc dc, const render::Placement& p,
                 const std::function<void(const render::Target&)>& blend);

}  // namespace render_platform
