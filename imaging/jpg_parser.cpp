// cJPGparser: the JPEG decoder bound to the image object.
#include "imaging/jpg_parser.h"

#include "imaging/alpha_dib.h"

bool cJPGparser::HasSignature(std::span<const std::uint8_t> data) {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool cJPGparser::LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                            std::size_t streamOffset, std::size_t streamLength) {
    lastError_ = jpeg::DecodeError::NotJpeg;
    recognised_ = false;
    if (streamOffset > inStream.size() || streamLength > inStream.size() - streamOffset)
        return false;
    const std::span<const std::uint8_t> view = inStream.subspan(streamOffset, streamLength);
    if (!HasSignature(view)) return false;
    recognised_ = true;
    cHost.DestroyDIB();
    const util::Result<jpeg::Info, jpeg::DecodeError> info = jpeg::ReadJpegInfo(view, limits_);
    if (!info) {
        lastError_ = info.error();
        return false;
    }
    // Every pixel is written by a decode that gives a picture, and one that
    // does not drops it below: no zeroing first.
    if (!cHost.InitializeDIBToOverwrite(static_cast<std::int32_t>(info->width),
                                        static_cast<std::int32_t>(info->height))) {
        lastError_ = jpeg::DecodeError::OutOfMemory;
        return false;
    }
    const codec::PixelSpan pixels{
        cHost.BitsPointer(), static_cast<std::size_t>(cHost.Width()) * cHost.Height() * 4,
        static_cast<std::uint32_t>(cHost.Width()), static_cast<std::uint32_t>(cHost.Height())};
    lastError_ = jpeg::DecodeJpeg(view, *info, pixels, limits_);
    // A picture with grey filler where the stream was cut or damaged is not
    // taken: the platform may read more of it, and natively the load names
    // the damage.
    if (lastError_ != jpeg::DecodeError::None) {
        cHost.DestroyDIB();
        return false;
    }
    cHost.Alpha(NoAlpha);
    cHost.SetImageType(Bitmap);
    return true;
}
