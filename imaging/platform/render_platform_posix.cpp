// Render's platform side in the portable build: no AlphaBlend and no device
// contexts.
#include "imaging/platform/render_platform.h"

namespace render_platform {

bool AlphaBlendDraw(dib_storage::Dc /*source*/, bool /*sourceHasAlpha*/, dib_storage::Dc /*target*/,
                    std::int32_t /*destX*/, std::int32_t /*destY*/, std::int32_t /*destWidth*/,
                    std::int32_t /*destHeight*/, std::int32_t /*srcX*/, std::int32_t /*srcY*/,
                    std::int32_t /*srcWidth*/, std::int32_t /*srcHeight*/,
                    std::uint8_t /*constantAlpha*/, bool /*halftone*/) {
    return false;
}

bool BlendOntoDc(dib_storage::Dc /*dc*/, const render::Placement& /*p*/,
                 const std::function<void(const render::Target&)>& /*blend*/) {
    return false;
}

}  // namespace render_platform
