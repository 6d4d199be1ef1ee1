// cTGAparser: the TGA codec bound to the image object and the clock, with
// SaveTarget taking what it writes.
#include "imaging/tga_parser.h"

#include <ctime>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/tga_encode.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/save_target.h"

namespace {

tga_write::Stamp Now() {
    const std::time_t t = std::time(nullptr);
    const std::tm* local = std::localtime(&t);
    if (local == nullptr) return {};
    return {static_cast<std::uint16_t>(local->tm_mon + 1),
            static_cast<std::uint16_t>(local->tm_mday),
            static_cast<std::uint16_t>(local->tm_year + 1900),
            static_cast<std::uint16_t>(local->tm_hour),
            static_cast<std::uint16_t>(local->tm_min),
            static_cast<std::uint16_t>(local->tm_sec)};
}

// Straight pixels to premultiplied ones, colour x alpha \ 255, as the
// alpha check does; the alpha kind (graded when any alpha lies between).
std::int32_t Premultiply(cAlphaDIB& image) {
    std::int32_t kind = BinaryAlpha;
    std::uint8_t* px = image.BitsPointer();
    const std::size_t count = static_cast<std::size_t>(image.Width()) * image.Height();
    for (std::size_t i = 0; i < count; ++i, px += 4) {
        const std::uint32_t a = px[3];
        if (a == 255) continue;
        if (a != 0) kind = GradedAlpha;
        px[0] = static_cast<std::uint8_t>(px[0] * a / 255);
        px[1] = static_cast<std::uint8_t>(px[1] * a / 255);
        px[2] = static_cast<std::uint8_t>(px[2] * a / 255);
    }
    return kind;
}

}  // namespace

bool cTGAparser::LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                            std::size_t streamOffset, std::size_t streamLength) {
    lastError_ = tga::Error::TooShort;
    recognised_ = false;
    if (streamOffset > inStream.size() || streamLength > inStream.size() - streamOffset)
        return false;
    const std::span<const std::uint8_t> view = inStream.subspan(streamOffset, streamLength);
    const util::Result<tga::Info, tga::Error> info = tga::ReadTgaInfo(view, limits_);
    if (!info) {
        lastError_ = info.error();
        recognised_ = lastError_ == tga::Error::TooLarge;
        return false;
    }
    recognised_ = true;
    if (!cHost.InitializeDIB(info->width, info->height)) {
        lastError_ = tga::Error::TooLarge;
        return false;
    }
    const codec::PixelSpan pixels{
        cHost.BitsPointer(), static_cast<std::size_t>(cHost.Width()) * cHost.Height() * 4,
        static_cast<std::uint32_t>(cHost.Width()), static_cast<std::uint32_t>(cHost.Height())};
    bool opaque = false;
    lastError_ = tga::DecodeTga(view, *info, pixels, &opaque);
    if (lastError_ != tga::Error::None) {
        cHost.DestroyDIB();
        return false;
    }
    // Settles the alpha: premultiplies straight pixels, makes pictures that
    // use no alpha opaque. Pixels opaque by their kind need no scan: it
    // would find no alpha and change nothing.
    // A file that declares straight alpha is premultiplied even when every
    // colour happens to lie within its alpha, which the check would take
    // for premultiplied pixels.
    std::int32_t kind = NoAlpha;
    if (!opaque) {
        std::int32_t hint = 0;
        const auto rows = GraphicParsers::PixelRowsView(cHost);
        GraphicParsers::ValidateAlphaChannel(rows, !info->straightAlpha, kind, hint);
        if (info->straightAlpha) {
            if (kind == NoAlpha) {
                hint = -1;  // known: only makes every pixel opaque
                GraphicParsers::ValidateAlphaChannel(rows, true, kind, hint);
            } else {
                kind = Premultiply(cHost);
            }
        }
    }
    cHost.Alpha(kind);
    cHost.SetImageType(Tga);
    return true;
}

bool cTGAparser::SaveAsTGA(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                           cAlphaDIB& cHost, bool AllowPreMultipliedPixels, bool Compress,
                           bool ReduceBitDepth) {
    if (cHost.Handle() == nullptr) return false;
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), false, kind, hint);
    const tga_write::Picture picture{cHost.BitsPointer(), static_cast<std::uint32_t>(cHost.Width()),
                                     static_cast<std::uint32_t>(cHost.Height()), kind};
    const tga_write::Options options{AllowPreMultipliedPixels, Compress, ReduceBitDepth};
    std::vector<std::uint8_t> encoded;
    if (tga_write::EncodeTga(picture, options, Now(), encoded) != tga_write::Error::None)
        return false;
    return SaveTarget(FileName, outStream).Write(std::move(encoded));
}
