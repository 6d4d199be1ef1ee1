// cJPGWriter: the JPEG encoder bound to the image object, with SaveTarget
// as its sink.
#include "imaging/jpg_writer.h"

#include "imaging/alpha_dib.h"
#include "imaging/save_target.h"

bool cJPGWriter::SaveAsJPG(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                           cAlphaDIB& cHost, std::uint8_t Quality,
                           std::int32_t TransparentFillColor) {
    // Tested before the pixels are described, since without a handle there are none to point at.
    if (cHost.Handle() == nullptr) {
        lastError_ = jpeg::Error::NoPicture;
        return false;
    }
    const codec::PixelSpan pixels{
        cHost.BitsPointer(), static_cast<std::size_t>(cHost.Width()) * cHost.Height() * 4,
        static_cast<std::uint32_t>(cHost.Width()), static_cast<std::uint32_t>(cHost.Height())};
    jpeg::Settings settings;
    settings.quality = Quality;
    // The cast and mask keep the low 24 bits, the three colour bytes: -1 becomes 0xFFFFFF, white.
    settings.fillColor = static_cast<std::uint32_t>(TransparentFillColor) & 0xFFFFFF;
    SaveTarget target(FileName, outStream);
    // The encoder writes to the target itself, so lastError_ covers encoding and saving alike.
    lastError_ = jpeg::Encode(pixels, settings, target);
    return lastError_ == jpeg::Error::None;
}
