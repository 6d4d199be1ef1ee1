// cAlphaDIB's effects: thin faces over the pixel routines of
// color_effects, alpha_shapes, drop_shadow and tile. Regions and text, which
// need GDI, are in alpha_dib_region_win.cpp and alpha_dib_text_win.cpp.
#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/alpha_dib.h"
#include "imaging/ico_parser_entries.h"
#include "imaging/pixels/alpha_shapes.h"
#include "imaging/pixels/color_effects.h"
#include "imaging/pixels/drop_shadow.h"
#include "imaging/pixels/render_ops.h"
#include "imaging/pixels/tile.h"

namespace {

// Borrows the pixel memory as one flat run of bytes: rows are width x 4 bytes with no padding, so
// 100 x 50 gives 20000. Width is widened to size_t first, so the product cannot overflow 32 bits.
// The view is valid only while the picture keeps its current buffer.
std::span<std::uint8_t> PixelsOf(cAlphaDIB& dib) {
    return {dib.BitsPointer(), static_cast<std::size_t>(dib.Width()) * dib.Height() * 4};
}

render::ConstPixels ViewOf(const cAlphaDIB& dib) {
    return {dib.BitsPointer(), dib.Width(), dib.Height()};
}

}  // namespace

// A Formula of -1 means "no gray", as in Render's grayScale default, and leaves the pixels as they
// are; other values select the channel weights.
bool cAlphaDIB::MakeGrayScale(std::int32_t Formula) {
    if (Handle() == nullptr || Formula == -1) return false;
    color_effects::GrayScale(PixelsOf(*this), GraphicParsers::GrayScaleWeights(Formula));
    return true;
}

bool cAlphaDIB::MakeLighterDarker(float Percent) {
    // An out-of-range value is dropped, not clamped: 150 becomes 0, so the call returns False and
    // changes nothing.
    if (Percent > 100 || Percent < -100) Percent = 0;
    if (Handle() == nullptr || Percent == 0) return false;
    // In place: every pixel depends on itself alone.
    render::AdjustLightness(Percent, ViewOf(*this), {0, 0, width_, height_}, BitsPointer());
    return true;
}

bool cAlphaDIB::MirrorImage(bool MirrorAxisX, bool MirrorAxisY) {
    if (Handle() == nullptr || (!MirrorAxisX && !MirrorAxisY)) return false;
    render::Buffer copy;
    float noLight = 0;
    // A negative target size asks for mirroring along that axis. The result goes to a separate
    // buffer, because mirroring in place would overwrite pixels still to be read, and a failure
    // leaves the picture untouched.
    if (!render::MirrorRegion(ViewOf(*this), {0, 0, width_, height_},
                              MirrorAxisX ? -width_ : width_, MirrorAxisY ? -height_ : height_,
                              copy, noLight)) {
        return false;
    }
    std::memcpy(BitsPointer(), copy.bytes.data(), copy.bytes.size());
    return true;
}

bool cAlphaDIB::MakeImageInverse() {
    if (Handle() == nullptr) return false;
    color_effects::Invert(PixelsOf(*this));
    return true;
}

bool cAlphaDIB::MakeTransparent(std::int32_t TransparentColor, bool Revert) {
    if (Handle() == nullptr) return false;
    const std::uint32_t key = color_effects::OpaquePixel(TransparentColor);
    if (!Revert) {
        // The kind and type change only if at least one pixel matched. GradedAlpha stays, since
        // partly transparent pixels may remain. Finding no match still counts as success.
        if (color_effects::KeyToTransparent(PixelsOf(*this), key) != 0) {
            if (alpha_ != GradedAlpha) alpha_ = BinaryAlpha;
            if (imageType_ == Bitmap) imageType_ = BitmapPremultiplied;
        }
        return true;
    }
    color_effects::TransparentToKey(PixelsOf(*this), key);
    std::int32_t kind = 0, hint = 0;
    // Filling in transparent pixels can remove the last transparency, so the alpha kind is found
    // again by scanning the pixels. Only the two alpha bitmap types fall back to Bitmap; an icon
    // or PNG keeps its type.
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(*this), false, kind, hint);
    alpha_ = kind;
    if (kind == NoAlpha && (imageType_ == BitmapStraightAlpha || imageType_ == BitmapPremultiplied))
        imageType_ = Bitmap;
    return true;
}

bool cAlphaDIB::BlendToColor(std::int32_t BlendColor, std::int32_t BlendOpacity) {
    if (Handle() == nullptr) return false;
    // Zero or negative opacity is a successful no-op; values above 100 count as 100.
    if (BlendOpacity <= 0) return true;
    color_effects::BlendToColor(PixelsOf(*this), BlendColor, std::min(BlendOpacity, 100));
    return true;
}

bool cAlphaDIB::GetAlphaMask(ByteArray& outStream, bool as2dArray, bool asWordAligned,
                             bool asBottomUp, std::int32_t X, std::int32_t Y, std::int32_t Width,
                             std::int32_t Height) const {
    if (Handle() == nullptr || X < 0 || Y < 0) return false;
    // A zero size means the full image size, before clipping. In an image 10 wide, X = 4 with
    // Width 0 starts as 10 and is clipped to 6.
    render::Rect r{X, Y, Width == 0 ? width_ : Width, Height == 0 ? height_ : Height};
    if (r.x >= width_ || r.y >= height_ || r.width <= 0 || r.height <= 0) return false;
    // Comparing with the space left avoids adding x and width, which could overflow for a huge
    // requested width.
    r.width = std::min(r.width, width_ - r.x);
    r.height = std::min(r.height, height_ - r.y);
    const std::size_t rowLength =
        asWordAligned ? static_cast<std::size_t>(GraphicParsers::AlignedScanWidth(8, r.width))
                      : static_cast<std::size_t>(r.width);
    try {
        outStream.bytes.assign(rowLength * static_cast<std::size_t>(r.height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A row length of 0 marks the output as a flat array.
    outStream.rowLength = as2dArray ? rowLength : 0;
    alpha_shapes::AlphaMask(ViewOf(*this), r, rowLength, asBottomUp, outStream.bytes.data());
    return true;
}

std::unique_ptr<cAlphaDIB> cAlphaDIB::CreateDropShadow(std::int32_t blurDepth,
                                                       std::int32_t Color) const {
    if (Handle() == nullptr) return nullptr;
    // The margin is twice the depth, which is held to 0 to 10. The default 4 adds 8 to each
    // dimension, so a 100 x 50 picture gets a 108 x 58 shadow.
    const std::int32_t spread = 2 * std::clamp(blurDepth, 0, 10);
    auto shadow = std::make_unique<cAlphaDIB>();
    if (!shadow->InitializeDIB(width_ + spread, height_ + spread)) return nullptr;
    try {
        drop_shadow::Blur(ViewOf(*this), spread, Color,
                          {shadow->BitsPointer(), shadow->Width(), shadow->Height()});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    shadow->Alpha(GradedAlpha);
    shadow->SetImageType(BitmapPremultiplied);
    return shadow;
}

bool cAlphaDIB::RenderDropShadow_JIT(dib_storage::Dc hDC, std::int32_t X, std::int32_t Y,
                                     std::int32_t blurDepth, std::int32_t Color,
                                     std::int32_t Opacity, float LightAdjustment,
                                     cAlphaDIB* destHostDIB) {
    // The shadow is built anew on each call and freed on return; for repeated drawing, keep the
    // result of CreateDropShadow instead.
    std::unique_ptr<cAlphaDIB> shadow = CreateDropShadow(blurDepth, Color);
    if (!shadow) return false;
    return shadow->Render(hDC, X, Y, 0, 0, 0, 0, 0, 0, Opacity, true, true, destHostDIB, -1,
                          LightAdjustment);
}

bool cAlphaDIB::TrimImage(bool UpdateDIB, std::int32_t Method, std::int32_t& X, std::int32_t& Y,
                          std::int32_t& Width, std::int32_t& Height) {
    if (Handle() == nullptr || Method < 0) return false;
    if (Method == 0) Method = 15;
    alpha_shapes::Box box;
    // A picture with no visible pixel reports an empty rectangle and False, and is not changed
    // even with UpdateDIB.
    if (!alpha_shapes::VisibleBounds(ViewOf(*this), box)) {
        X = Y = Width = Height = 0;
        return false;
    }
    // Sides whose bit is clear keep the picture's edge.
    const std::int32_t left = (Method & 1) ? box.left : 0;
    const std::int32_t top = (Method & 2) ? box.top : 0;
    // Right and bottom are exclusive. In a 100 x 80 picture with visible columns 10 to 59, Method
    // 5 (left and right) gives X 10, Width 50, Y 0, Height 80.
    const std::int32_t right = (Method & 4) ? box.right : width_;
    const std::int32_t bottom = (Method & 8) ? box.bottom : height_;
    X = left;
    Y = top;
    Width = right - left;
    Height = bottom - top;
    if (!UpdateDIB || (Width == width_ && Height == height_)) return true;

    // The trimmed picture is completed in a second object and swapped in last, so a failed
    // allocation leaves this one intact.
    cAlphaDIB trimmed;
    trimmed.gdiToken(gdiToken_);
    if (!trimmed.InitializeDIB(Width, Height)) return false;  // the rectangle is still reported
    trimmed.Alpha(alpha_);
    trimmed.SetImageType(imageType_);
    trimmed.OriginalBytes() = originalBytes_;
    trimmed.Tag() = tag_;
    const render::Pixels out{trimmed.BitsPointer(), Width, Height};
    // Copied row by row because the two images have different row lengths.
    for (std::int32_t y = 0; y < Height; ++y) {
        std::memcpy(out.At(0, y), ViewOf(*this).At(left, top + y),
                    static_cast<std::size_t>(Width) * 4);
    }
    SwapDIBs(&trimmed);
    // The rectangle now describes the trimmed picture itself. A caller that needs the old offset
    // must first call with UpdateDIB False.
    X = Y = 0;
    return true;
}

bool cAlphaDIB::CreateCheckerBoard(std::int32_t CheckerSize, std::int32_t FirstColor,
                                   std::int32_t SecondColor) {
    if (Handle() == nullptr || CheckerSize < 1) return false;
    tile::CheckerBoard({BitsPointer(), width_, height_}, CheckerSize, FirstColor, SecondColor);
    // The board replaces the whole picture at its present size, so the earlier alpha kind no
    // longer applies.
    alpha_ = NoAlpha;
    imageType_ = CheckerBoard;
    return true;
}

std::int32_t cAlphaDIB::SourceIconSizes(std::vector<std::array<std::int32_t, 4>>& sizeArray) const {
    if (imageType_ != Icon && imageType_ != Cursor && imageType_ != IconWithAlpha &&
        imageType_ != PngIcon && imageType_ != CursorWithAlpha) {
        return 0;
    }
    // Without kept source bytes, the picture in memory is reported as the single 32-bit entry.
    if (originalBytes_.empty()) {
        sizeArray = {{width_, height_, 32, -1}};
        return 1;
    }
    std::vector<IconEntry> entries;
    // The caller's array is cleared only after the entries were read, so a failure leaves its
    // contents alone.
    if (!ListIconEntries(originalBytes_, entries) || entries.empty()) return 0;
    sizeArray.clear();
    for (const IconEntry& e : entries)
        sizeArray.push_back({e.width, e.height, e.bitDepth, IconColorColumn(e.bitDepth)});
    return static_cast<std::int32_t>(sizeArray.size());
}
