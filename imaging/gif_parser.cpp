// cGIFparser: the GIF codec bound to the image object, with SaveTarget taking
// what it writes.
#include "imaging/gif_parser.h"

#include "imaging/alpha_dib.h"
#include "imaging/codecs/gif_encode.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/save_target.h"

// Recognition and decoding are settled apart. Until ReadGifInfo has accepted or recognised the
// data nothing touches cHost, so a false return leaves it alone; after that each path returns true
// and lastError_ alone tells whether a picture was made.
bool cGIFparser::LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                            std::size_t streamOffset, std::size_t streamLength) {
    lastError_ = gif::Error::NotGif;
    // The offset is tested first so that the subtraction cannot wrap, and adding offset and
    // length, which could overflow, is avoided. With 100 bytes, offset 90 and length 20, 20 > 10
    // refuses the range.
    if (streamOffset > inStream.size() || streamLength > inStream.size() - streamOffset)
        return false;
    const std::span<const std::uint8_t> view = inStream.subspan(streamOffset, streamLength);
    const util::Result<gif::Info, gif::Error> info = gif::ReadGifInfo(view, limits_);
    if (!info) {
        lastError_ = info.error();
        // An error that still counts as recognised means a GIF that cannot be used: the old
        // picture goes and the caller is told not to try other readers.
        if (!gif::IsRecognised(lastError_)) return false;
        cHost.DestroyDIB();
        return true;
    }
    if (!cHost.InitializeDIB(info->width, info->height)) {
        lastError_ = gif::Error::OutOfMemory;
        return true;
    }
    // Four bytes a pixel, so 10 x 5 gives 200. The cast comes first to make the whole product
    // std::size_t.
    const codec::PixelSpan pixels{
        cHost.BitsPointer(), static_cast<std::size_t>(cHost.Width()) * cHost.Height() * 4,
        static_cast<std::uint32_t>(cHost.Width()), static_cast<std::uint32_t>(cHost.Height())};
    lastError_ = gif::DecodeGif(view, *info, limits_, pixels);
    if (lastError_ != gif::Error::None) {
        cHost.DestroyDIB();
        return true;
    }
    // Index 0 is a valid transparent colour, so only a negative index means there is none.
    cHost.Alpha(info->transparentIndex >= 0 ? BinaryAlpha : NoAlpha);
    cHost.SetImageType(Gif);
    return true;
}

bool cGIFparser::SaveAsGIF(cAlphaDIB& cHost, std::wstring_view FileName,
                           std::vector<std::uint8_t>& outStream, bool& AdaptivePalette,
                           std::uint8_t OpaquenessTolerance) {
    if (cHost.Handle() == nullptr) return false;
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    // The alpha kind is found from the pixels as they are now and goes to the encoder in
    // `picture`; hint is not used.
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), false, kind, hint);
    const gif_write::Picture picture{cHost.BitsPointer(), static_cast<std::uint32_t>(cHost.Width()),
                                     static_cast<std::uint32_t>(cHost.Height()), kind};
    std::vector<std::uint8_t> encoded;
    // The encoder fills a local buffer, so neither the file nor outStream is touched when it
    // fails.
    if (gif_write::EncodeGif(picture, AdaptivePalette, OpaquenessTolerance, encoded) !=
        gif_write::Error::None) {
        return false;
    }
    return SaveTarget(FileName, outStream).Write(std::move(encoded));
}
