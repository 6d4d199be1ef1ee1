// cWEBPparser: the WebP codec bound to the image object.
#include "imaging/webp_parser.h"

#include "imaging/alpha_dib.h"
#include "imaging/pixels/graphic_parsers.h"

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
    // The decoder premultiplies: the scan only names what the alpha holds
    // (a file may declare alpha and use none).
    std::int32_t kind = NoAlpha;
    std::int32_t hint = -1;
    if (info->alpha) {
        hint = 0;
        GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), false, kind,
                                             hint);
    }
    cHost.Alpha(kind);
    cHost.SetImageType(kind == NoAlpha ? Bitmap : BitmapPremultiplied);
    return true;
}

std::string cWEBPparser::LastErrorText() const {
    std::string text = std::string("WebP: ") + webp::ErrorName(lastError_);
    if (detail_.inner != nullptr) text += std::string(": ") + detail_.inner;
    return text;
}
