// cAlphaDIB::Render: normalises the arguments, picks the drawing path
// (AlphaBlend, GDI+, or the engine's own routines) and, on the own path,
// mirrors, lightens, scales, rotates and blends.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "imaging/alpha_dib.h"
#include "imaging/gdiplus_gate.h"
#include "imaging/pixels/render_ops.h"
#include "imaging/platform/render_platform.h"

namespace {

// Lends an image as a DC for one call; takes it back only when this call
// selected it.
class LentDc {
   public:
    // Whether the image was already selected must be noted before LoadDIBinDC(true) changes it.
    // Members are initialised in declaration order, so wasSelected_ has to stay declared above
    // dc_.
    explicit LentDc(cAlphaDIB& image)
        : image_(image),
          wasSelected_(image.PrevBitmap() != nullptr),
          dc_(image.LoadDIBinDC(true)) {}
    ~LentDc() {
        if (!wasSelected_) image_.LoadDIBinDC(false);
    }
    // Not copyable: a second object would take the image back while the first still uses its DC.
    LentDc(const LentDc&) = delete;
    LentDc& operator=(const LentDc&) = delete;
    dib_storage::Dc get() const { return dc_; }

   private:
    cAlphaDIB& image_;
    bool wasSelected_;
    dib_storage::Dc dc_;
};

// Where a draw ends up. When `host` is set, BlendTo writes straight into its pixels and ignores
// `dc`.
struct DrawTarget {
    dib_storage::Dc dc;
    cAlphaDIB* host;
};

// Blends `w` x `h` pixels of `src` from (srcX, srcY) onto the target at
// (destX, destY), clipped.
bool BlendTo(render::ConstPixels src, std::int32_t srcX, std::int32_t srcY, std::int32_t destX,
             std::int32_t destY, std::int32_t w, std::int32_t h, std::uint8_t constantAlpha,
             const DrawTarget& t, std::int32_t grayScale) {
    render::Placement p;
    if (t.host != nullptr) {
        const std::int32_t hw = t.host->Width(), hh = t.host->Height();
        if (!render::Clip(destX, destY, w, h, &hw, &hh, p)) return false;
        // Clip knows nothing of the source origin, so it is added afterwards: if clipping starts 5
        // columns in and srcX is 10, reading starts at column 15.
        p.srcX += srcX;
        p.srcY += srcY;
        const render::Target target{t.host->BitsPointer(), hw, hh, static_cast<std::size_t>(hw) * 4,
                                    4};
        render::BlendOntoTarget(src, p, target, 0, 0, constantAlpha, grayScale);
        return true;
    }
    // A DC has no size to pass, so no target bounds are given here.
    if (!render::Clip(destX, destY, w, h, nullptr, nullptr, p)) return false;
    p.srcX += srcX;
    p.srcY += srcY;
    // The platform supplies the target pixels to the callback. They are addressed relative to the
    // clipped destination corner, whereas the host's pixels above start at 0, 0.
    return render_platform::BlendOntoDc(t.dc, p, [&](const render::Target& target) {
        render::BlendOntoTarget(src, p, target, p.destX, p.destY, constantAlpha, grayScale);
    });
}

}  // namespace

// The order matters: sizes and signs are settled first, then one path is chosen. Rotation tries
// GDI+ and then the own routines; an unrotated draw uses AlphaBlend, GDI+ or the own routines. A
// negative destination size asks for mirroring.
bool cAlphaDIB::Render(dib_storage::Dc destinationDC, std::int32_t destX, std::int32_t destY,
                       std::int32_t destWidth, std::int32_t destHeight, std::int32_t SrcX,
                       std::int32_t SrcY, std::int32_t srcWidth, std::int32_t srcHeight,
                       std::int32_t Opacity, bool /*Blend: the alpha always blends*/,
                       bool SetHalfTone, cAlphaDIB* destHostDIB, std::int32_t grayScale,
                       float LightAdjustment, float Angle, bool CenterOnDestXY) {
    // Nothing to draw counts as success if there is a picture, even without a target.
    if (Opacity < 1) return Handle() != nullptr;
    if (Handle() == nullptr || (destinationDC == nullptr && destHostDIB == nullptr)) return false;
    if (destHostDIB == this) return false;  // drawing an image into itself reads what it writes

    // Zero means the image's full size. This must come before the sign handling below, which could
    // not flip a zero.
    if (destWidth == 0) destWidth = width_;
    if (destHeight == 0) destHeight = height_;
    SrcX = std::max(SrcX, 0);
    SrcY = std::max(SrcY, 0);
    if (srcWidth == 0) srcWidth = width_;
    if (srcHeight == 0) srcHeight = height_;
    // A negative source size moves its sign to the destination, so two negatives cancel: source
    // -10 onto destination -20 becomes 10 onto 20, unmirrored.
    if (srcWidth < 0) {
        srcWidth = -srcWidth;
        destWidth = -destWidth;
    }
    if (srcHeight < 0) {
        srcHeight = -srcHeight;
        destHeight = -destHeight;
    }
    // Cuts the source to the picture: at width 100 and SrcX 90, a srcWidth of 32 becomes 10. The
    // destination size stays, so the cut part is stretched over it. A start beyond the edge leaves
    // less than 1 and fails.
    srcWidth = std::min(srcWidth, width_ - SrcX);
    srcHeight = std::min(srcHeight, height_ - SrcY);
    if (srcWidth < 1 || srcHeight < 1) return false;

    // Whole turns such as 360 or -720 count as no rotation and take the cheaper paths below.
    const bool rotate = Angle != std::trunc(Angle) || std::fmod(Angle, 360.0f) != 0;
    // Opacity wraps at 100: 150 becomes 50, while 100 and 200 give 0 and are put back to 100. The
    // blend constant is then scaled to 255, so 50 gives 127.
    Opacity %= 100;
    if (Opacity == 0) Opacity = 100;
    if (LightAdjustment < -100 || LightAdjustment > 100) LightAdjustment = 0;
    const auto constantAlpha = static_cast<std::uint8_t>(255 * Opacity / 100);
    const DrawTarget target{destinationDC, destHostDIB};
    const render::ConstPixels self{BitsPointer(), width_, height_};
    const std::int32_t absW = std::abs(destWidth), absH = std::abs(destHeight);

    // Uses the absolute sizes, so a mirrored picture is centred like an unmirrored one: destX 100
    // with width 50 starts at 75.
    if (CenterOnDestXY) {
        destX -= absW / 2;
        destY -= absH / 2;
    }
    if (rotate) {
        // GDI+ first; the host, when given, is lent to it as the target DC.
        if (isGDIplusEnabled()) {
            dib_storage::Dc dc = destinationDC;
            // Noted before the host is lent, so that afterwards it is taken back only if this call
            // selected it.
            const bool hostWasSelected =
                destHostDIB != nullptr && destHostDIB->PrevBitmap() != nullptr;
            if (destHostDIB != nullptr) dc = destHostDIB->LoadDIBinDC(true);
            const bool drawn =
                RenderWithGdiPlus(cachedGdiPlus_.get(), *this, dc, Angle, Opacity, destX, destY,
                                  destWidth, destHeight, SrcX, SrcY, srcWidth, srcHeight,
                                  highQualityInterpolation_, grayScale, gdiToken_, LightAdjustment);
            if (destHostDIB != nullptr && !hostWasSelected) destHostDIB->LoadDIBinDC(false);
            // If GDI+ fails here, the own rotation below still draws the picture.
            if (drawn) return true;
        }
        render::Buffer work;
        render::ConstPixels src = self;
        render::Rect r{SrcX, SrcY, srcWidth, srcHeight};
        // Mirroring and lightening share one pass into `work`. The source then is that copy, so
        // the region restarts at 0, 0.
        if (destWidth < 0 || destHeight < 0) {
            if (!render::MirrorRegion(src, r, destWidth, destHeight, work, LightAdjustment)) {
                return false;
            }
            src = work.View();
            r = {0, 0, srcWidth, srcHeight};
        } else if (LightAdjustment != 0) {
            if (!work.Allocate(srcWidth, srcHeight)) return false;
            render::AdjustLightness(LightAdjustment, src, r, work.bytes.data());
            src = work.View();
            r = {0, 0, srcWidth, srcHeight};
        }
        render::Buffer canvas;
        std::int32_t cornerX = 0, cornerY = 0;
        // Scales to absW by absH and rotates in one step. The corner it reports is an offset from
        // the destination, added when the canvas is blended.
        if (!render::RotateRegion(src, r, absW, absH, Angle, highQualityInterpolation_, canvas,
                                  cornerX, cornerY)) {
            return false;
        }
        return BlendTo(canvas.View(), 0, 0, destX + cornerX, destY + cornerY, canvas.width,
                       canvas.height, constantAlpha, target, grayScale);
    }

    const bool mirrored = destWidth < 0 || destHeight < 0;
    const bool scaled = srcWidth != absW || srcHeight != absH;
    // AlphaBlend is taken only for what it can do alone: no mirroring, grey scale or lightening,
    // and no high-quality scaling. An active GDI+ token or keepGDIplusActive_ also rules it out.
    const bool alphaBlendPath = !keepGDIplusActive_ && !(isGDIplusEnabled() && gdiToken_ != 0) &&
                                isAlphaBlendFriendly() && !mirrored && grayScale == -1 &&
                                LightAdjustment == 0 && (!scaled || !highQualityInterpolation_);
    if (alphaBlendPath && render_platform::kHasAlphaBlend) {
        const bool halftone = SetHalfTone && (capabilityFlags_ & kCapNtFamily) != 0;
        // The picture, and the host when there is one, lent as DCs.
        const LentDc source(*this);
        if (source.get() == nullptr) return false;
        // Filled only when there is a host. Being declared after `source`, it is released first,
        // and both outlive the draw in the return statement.
        std::optional<LentDc> host;
        dib_storage::Dc dest = destinationDC;
        if (destHostDIB != nullptr) dest = host.emplace(*destHostDIB).get();
        if (dest == nullptr) return false;
        return render_platform::AlphaBlendDraw(source.get(), alpha_ > 0, dest, destX, destY,
                                               destWidth, destHeight, SrcX, SrcY, srcWidth,
                                               srcHeight, constantAlpha, halftone);
    }
    // Unlike in the rotated case, the GDI+ result is final, with no fallback to the own path. When
    // AlphaBlend would suit but the platform lacks it, this is skipped and the own path draws.
    if (!alphaBlendPath && isGDIplusEnabled()) {
        const bool hostWasSelected = destHostDIB != nullptr && destHostDIB->PrevBitmap() != nullptr;
        dib_storage::Dc dc =
            destHostDIB != nullptr ? destHostDIB->LoadDIBinDC(true) : destinationDC;
        const bool drawn =
            RenderWithGdiPlus(cachedGdiPlus_.get(), *this, dc, 0, Opacity, destX, destY, destWidth,
                              destHeight, SrcX, SrcY, srcWidth, srcHeight,
                              highQualityInterpolation_, grayScale, gdiToken_, LightAdjustment);
        if (destHostDIB != nullptr && !hostWasSelected) destHostDIB->LoadDIBinDC(false);
        return drawn;
    }

    // The engine's own path.
    render::Buffer mirroredCopy;
    render::ConstPixels src = self;
    render::Rect r{SrcX, SrcY, srcWidth, srcHeight};
    if (mirrored) {
        if (!render::MirrorRegion(src, r, destWidth, destHeight, mirroredCopy, LightAdjustment)) {
            return false;
        }
        src = mirroredCopy.View();
        r = {0, 0, srcWidth, srcHeight};
        // The copy is already mirrored, so from here on the sizes are positive.
        destWidth = absW;
        destHeight = absH;
    }
    // Equal sizes need no resampling; the source region is blended pixel for pixel.
    if (!scaled) {
        render::Buffer lit;
        if (LightAdjustment != 0) {
            if (!lit.Allocate(r.width, r.height)) return false;
            render::AdjustLightness(LightAdjustment, src, r, lit.bytes.data());
            src = lit.View();
            r = {0, 0, r.width, r.height};
        }
        return BlendTo(src, r.x, r.y, destX, destY, r.width, r.height, constantAlpha, target,
                       grayScale);
    }
    render::Buffer scaledCopy;
    std::int32_t outX = 0, outY = 0;
    // ScaleRegion reports where its result belongs in outX and outY, so the blend uses those
    // instead of destX and destY.
    if (!render::ScaleRegion(src, r, destX, destY, destWidth, destHeight, highQualityInterpolation_,
                             scaledCopy, outX, outY, LightAdjustment)) {
        return false;
    }
    return BlendTo(scaledCopy.View(), 0, 0, outX, outY, scaledCopy.width, scaledCopy.height,
                   constantAlpha, target, grayScale);
}
