// cTGAparser: the TGA codec bound to the image object, files and the clock.
#include "imaging/tga_parser.h"

#include <ctime>
#include <memory>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/tga_encode.h"
#include "imaging/graphic_parsers.h"
#include "imaging/source_file.h"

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
    lastError_ = tga::DecodeTga(view, *info, pixels);
    if (lastError_ != tga::Error::None) {
        cHost.DestroyDIB();
        return false;
    }
    // Settles the alpha: premultiplies straight pixels, makes pictures that
    // use no alpha opaque.
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), true, kind, hint);
    cHost.Alpha(kind);
    cHost.SetImageType(Tga);
    return true;
}

bool cTGAparser::SaveAsTGA(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                           cAlphaDIB& cHost, bool AllowPreMultipliedPixels, bool Compress,
                           bool ReduceBitDepth) {
    if (cHost.Handle() == nullptr) return false;
    std::unique_ptr<SourceFile> file;
    if (!FileName.empty()) {
        file = SourceFile::Open(FileName, SourceFile::Mode::Write, false);
        if (!file) return false;
    }
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), false, kind, hint);
    const tga_write::Picture picture{cHost.BitsPointer(), static_cast<std::uint32_t>(cHost.Width()),
                                     static_cast<std::uint32_t>(cHost.Height()), kind};
    const tga_write::Options options{AllowPreMultipliedPixels, Compress, ReduceBitDepth};
    std::vector<std::uint8_t> encoded;
    if (tga_write::EncodeTga(picture, options, Now(), encoded) != tga_write::Error::None)
        return false;
    if (file) return file->Write(encoded);
    outStream = std::move(encoded);
    return true;
}
