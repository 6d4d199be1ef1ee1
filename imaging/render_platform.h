// What Render needs from the platform: AlphaBlend, and a 24-bit copy of a
// device context's rectangle to blend into. The portable build has neither:
// its draws go to host images through the engine's own routines, and a draw
// onto a device context fails there.
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/dib_storage.h"
#include "imaging/render_ops.h"

class cAlphaDIB;

namespace render_platform {

#ifdef _WIN32
inline constexpr bool kHasAlphaBlend = true;
#else
inline constexpr bool kHasAlphaBlend = false;
#endif

// AlphaBlend of `picture`'s source rectangle onto `target` (a DC, or `host`
// lent as one). Halftone stretching for the call when `halftone`.
bool AlphaBlendDraw(cAlphaDIB& picture, dib_storage::Dc target, cAlphaDIB* host, std::int32_t destX,
                    std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight,
                    std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
                    std::int32_t srcHeight, std::uint8_t constantAlpha, bool halftone);

// Copies the DC's pixels of the placement's destination rectangle into a
// 24-bit bottom-up section, lets `blend` work on it and copies it back.
bool BlendOntoDc(dib_storage::Dc dc, const render::Placement& p,
                 const std::function<void(const render::Target&)>& blend);

}  // namespace render_platform
