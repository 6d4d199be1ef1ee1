// cWEBPparser: the WebP codec bound to the image object.
#include "imaging/webp_parser.h"

#include "imaging/alpha_dib.h"

namespace {

std::int32_t AlphaKindOf(const codec::PixelSpan& pixels) {
    bool transparent = false;
    const std::uint8_t* alpha = pixels.bits + 3;
    for (std::size_t i = 0, n = std::size_t{pixels.width} * pixels.height; i < n; ++i, alpha += 4) {
        if (*alpha == 255) continue;
        if (*alpha != 0) return GradedAlpha;
        transparent = true;
    }
    return transparent ? BinaryAlpha : NoAlpha;
}

}  // namespace

bool cWEBPparser::LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                             std::size_t streamOffset, std::size_t streamLength) {
    lastError_ = webp::Error::None;
    detail_ = {};
    if (streamOffset > inStream.size() || streamLength > inStream.size() - streamOffset)
        return false;
    const std::span<const std::uint8_t> view = inStream.subspan(streamOffset, streamLength);
    if (!webp::HasSignature(view)) return false;
    cHost.DestroyDIB();
    const util::Result<webp::Info, webp::Error> info = webp::ReadWebpInfo(view, limits_, &detail_);
    if (!info) {
        lastError_ = info.error();
        return true;
    }
    if (!cHost.InitializeDIB(static_cast<std::int32_t>(info->width),
                             static_cast<std::int32_t>(info->height))) {
        lastError_ = webp::Error::OutOfMemory;
        return true;
    }
    const codec::PixelSpan pixels{
        cHost.BitsPointer(), static_cast<std::size_t>(cHost.Width()) * cHost.Height() * 4,
        static_cast<std::uint32_t>(cHost.Width()), static_cast<std::uint32_t>(cHost.Height())};
    lastError_ = webp::DecodeWebp(view, *info, pixels, limits_, &detail_);
    if (lastError_ != webp::Error::None) {
        cHost.DestroyDIB();
        return true;
    }
    // The decoder premultiplies, so only the kind is left to find. A
    // lossless stream's alpha flag is a hint its pixels need not keep, and an
    // animation's canvas may show through its frame: only a plain lossy
    // frame is surely opaque. A wholly transparent picture stays one (the
    // 32-bit rule that takes it for a picture without alpha is BMP's).
    const std::int32_t kind =
        info->alpha || info->lossless || info->animated ? AlphaKindOf(pixels) : NoAlpha;
    cHost.Alpha(kind);
    cHost.SetImageType(kind == NoAlpha ? Bitmap : BitmapPremultiplied);
    return true;
}

std::string cWEBPparser::LastErrorText() const {
    std::string text = std::string("WebP: ") + webp::ErrorName(lastError_);
    if (detail_.inner != nullptr) text += std::string(": ") + detail_.inner;
    return text;
}
