// cAlphaDIB's resizing, copying and tiling: thin faces over the scaling
// kernels (pixels/resize.h), the drawing routines (pixels/render_ops.h,
// Render) and the tiling fill (pixels/tile.h). GDI+ draws where it is
// enabled; where it is missing or fails, the engine's own routines do the
// work.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "imaging/alpha_dib.h"
#include "imaging/gdiplus_gate.h"
#include "imaging/pixels/render_ops.h"
#include "imaging/pixels/resize.h"
#include "imaging/pixels/tile.h"

namespace {

constexpr std::int32_t kNoMagnitude = std::numeric_limits<std::int32_t>::min();

render::ConstPixels ViewOf(const cAlphaDIB& dib) {
    return {dib.BitsPointer(), dib.Width(), dib.Height()};
}

// The whole of `source` into `target` (|newWidth| x |newHeight|), flipped
// along an axis whose size is negative and scaled when the size differs.
bool ScaleOrMirrorInto(const cAlphaDIB& source, cAlphaDIB& target, std::int32_t newWidth,
                       std::int32_t newHeight, bool bilinear) {
    const std::int32_t w = std::abs(newWidth), h = std::abs(newHeight);
    const render::Rect whole{0, 0, source.Width(), source.Height()};
    render::ConstPixels src = ViewOf(source);
    render::Buffer flipped;
    if (newWidth < 0 || newHeight < 0) {
        float noLight = 0;
        if (!render::MirrorRegion(src, whole, newWidth, newHeight, flipped, noLight)) return false;
        src = flipped.View();
    }
    if (w == source.Width() && h == source.Height()) {
        std::memcpy(target.BitsPointer(), src.bits, static_cast<std::size_t>(w) * h * 4);
        return true;
    }
    return resize::ScaleRows(src, whole, w, h, 0, bilinear, target.BitsPointer(), w, h);
}

// The whole picture drawn into `target` through GDI+ at high quality, the
// signs of the size giving flips.
bool DrawWithGdiPlus(cAlphaDIB& source, cAlphaDIB& target, std::int32_t newWidth,
                     std::int32_t newHeight) {
    const bool wasSelected = target.PrevBitmap() != nullptr;
    dib_storage::Dc dc = target.LoadDIBinDC(true);
    if (dc == nullptr) return false;
    const bool drawn = RenderWithGdiPlus(source.CachedGdiPlus().get(), source, dc, 0, 100, 0, 0,
                                         newWidth, newHeight, 0, 0, source.Width(), source.Height(),
                                         true, -1, source.gdiToken(), 0);
    if (!wasSelected) target.LoadDIBinDC(false);
    return drawn;
}

}  // namespace

void cAlphaDIB::ScaleImage(std::int32_t destWidth, std::int32_t destHeight, std::int32_t& newWidth,
                           std::int32_t& newHeight, std::int32_t ScaleMode) const {
    if (Handle() == nullptr) return;
    resize::FitSize(width_, height_, destWidth, destHeight, ScaleMode, newWidth, newHeight);
}

bool cAlphaDIB::Resize(std::int32_t newWidth, std::int32_t newHeight) {
    if (Handle() == nullptr) return false;
    if (newWidth == 0) newWidth = width_;
    if (newHeight == 0) newHeight = height_;
    if (newWidth == width_ && newHeight == height_) return true;
    if (newWidth == kNoMagnitude || newHeight == kNoMagnitude) return false;

    cAlphaDIB fresh;
    fresh.gdiToken(gdiToken_);
    fresh.isGDIplusEnabled(isGDIplusEnabled());
    fresh.HighQualityInterpolation(highQualityInterpolation_);
    if (!fresh.InitializeDIB(std::abs(newWidth), std::abs(newHeight))) return false;
    fresh.SetImageType(imageType_);
    fresh.Alpha(alpha_);
    fresh.OriginalBytes() = originalBytes_;
    fresh.Tag() = tag_;

    bool filled = highQualityInterpolation_ && isGDIplusEnabled() &&
                  DrawWithGdiPlus(*this, fresh, newWidth, newHeight);
    if (!filled && (newWidth < 0 || newHeight < 0)) {
        filled = ScaleOrMirrorInto(*this, fresh, newWidth, newHeight, highQualityInterpolation_);
    } else if (!filled && !highQualityInterpolation_ && isAlphaBlendFriendly()) {
        // Render without AlphaBlend, whose stretching would differ: GDI+ or
        // the engine's own path.
        isAlphaBlendFriendly(false);
        filled = Render(nullptr, 0, 0, newWidth, newHeight, 0, 0, 0, 0, 100, true, false, &fresh);
        isAlphaBlendFriendly(true);
    } else if (!filled) {
        filled = ScaleOrMirrorInto(*this, fresh, newWidth, newHeight, highQualityInterpolation_);
    }
    if (!filled) return false;
    SwapDIBs(&fresh);
    return true;
}

void cAlphaDIB::CopyImageTo(std::unique_ptr<cAlphaDIB>& cDIBclass, std::int32_t newWidth,
                            std::int32_t newHeight, bool CopyOriginalFormat) {
    if (Handle() == nullptr) return;
    if (!cDIBclass) {
        cDIBclass = std::make_unique<cAlphaDIB>();
        cDIBclass->gdiToken(gdiToken_);
        cDIBclass->isGDIplusEnabled(isGDIplusEnabled());
        cDIBclass->HighQualityInterpolation(highQualityInterpolation_);
    }
    CopyImageTo(*cDIBclass, newWidth, newHeight, CopyOriginalFormat);
}

void cAlphaDIB::CopyImageTo(cAlphaDIB& target, std::int32_t newWidth, std::int32_t newHeight,
                            bool CopyOriginalFormat) {
    if (Handle() == nullptr || &target == this) return;
    if (newWidth == 0) newWidth = width_;
    if (newHeight == 0) newHeight = height_;
    if (newWidth == kNoMagnitude || newHeight == kNoMagnitude) return;
    const std::int32_t w = std::abs(newWidth), h = std::abs(newHeight);
    target.gdiToken(gdiToken_);
    if ((target.Width() != w || target.Height() != h) && !target.InitializeDIB(w, h)) return;
    target.Alpha(alpha_);
    target.SetImageType(imageType_);
    if (newWidth == width_ && newHeight == height_) {
        std::memcpy(target.BitsPointer(), BitsPointer(), static_cast<std::size_t>(w) * h * 4);
    } else if (!(isGDIplusEnabled() && DrawWithGdiPlus(*this, target, newWidth, newHeight))) {
        ScaleOrMirrorInto(*this, target, newWidth, newHeight, highQualityInterpolation_);
    }
    if (CopyOriginalFormat) target.OriginalBytes() = originalBytes_;
}

bool cAlphaDIB::TileImage(dib_storage::Dc destinationDC, std::int32_t destX, std::int32_t destY,
                          std::int32_t destWidth, std::int32_t destHeight, std::int32_t TileWidth,
                          std::int32_t TileHeight, std::int32_t ColumnGap, std::int32_t RowGap,
                          bool StaggerRows, bool FlipAlternateTilesX, bool FlipAlternateTilesY,
                          std::int32_t Opacity, std::int32_t grayScale, float LightAdjustment,
                          cAlphaDIB* destHostDIB) {
    if ((destinationDC == nullptr && destHostDIB == nullptr) || Handle() == nullptr) return false;
    // A rectangle of no size, or of a negative one (no canvas can have it).
    if (destWidth <= 0 || destHeight <= 0) return false;
    if (TileWidth == 0) TileWidth = width_;
    if (TileHeight == 0) TileHeight = height_;
    if (TileWidth == kNoMagnitude || TileHeight == kNoMagnitude) return false;
    TileWidth = std::abs(TileWidth);
    TileHeight = std::abs(TileHeight);
    // Negative gaps count as positive; a gap wider than the canvas is as good
    // as one exactly that wide.
    const auto gap = [](std::int32_t g, std::int32_t limit) {
        return static_cast<std::int32_t>(std::min<std::int64_t>(std::llabs(g), limit));
    };
    ColumnGap = gap(ColumnGap, destWidth);
    RowGap = gap(RowGap, destHeight);

    if (destWidth < TileWidth && destHeight < TileHeight) {
        return Render(destinationDC, destX, destY, destWidth, destHeight, 0, 0, 0, 0, Opacity, true,
                      true, destHostDIB, grayScale, LightAdjustment);
    }

    // The tiles, drawn once: the picture at the tile size, and its mirror
    // image for alternate tiles. Opaque pictures keep hard tile edges.
    const bool flip = FlipAlternateTilesX || FlipAlternateTilesY;
    const bool quality = highQualityInterpolation_;
    if (alpha_ == NoAlpha) highQualityInterpolation_ = false;
    cAlphaDIB first, second;
    bool drawn = first.InitializeDIB(TileWidth, TileHeight) &&
                 Render(nullptr, 0, 0, TileWidth, TileHeight, 0, 0, 0, 0, 100, true, true, &first,
                        grayScale, LightAdjustment);
    if (drawn && flip) {
        drawn = second.InitializeDIB(TileWidth, TileHeight) &&
                Render(nullptr, 0, 0, FlipAlternateTilesX ? -TileWidth : TileWidth,
                       FlipAlternateTilesY ? -TileHeight : TileHeight, 0, 0, 0, 0, 100, true, true,
                       &second, grayScale, LightAdjustment);
    }
    highQualityInterpolation_ = quality;
    cAlphaDIB canvas;
    if (!drawn || !canvas.InitializeDIB(destWidth, destHeight)) return false;

    const render::ConstPixels secondView = ViewOf(second);
    tile::Fill({canvas.BitsPointer(), destWidth, destHeight},
               {TileWidth, TileHeight, ColumnGap, RowGap, StaggerRows}, ViewOf(first),
               flip ? &secondView : nullptr);
    // Gaps and cut tiles leave transparent pixels: the canvas has alpha.
    canvas.Alpha(alpha_ == GradedAlpha ? GradedAlpha : BinaryAlpha);
    return canvas.Render(destinationDC, destX, destY, 0, 0, 0, 0, 0, 0, Opacity, true, true,
                         destHostDIB);
}
