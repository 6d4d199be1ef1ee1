// cJPGWriter: the JPEG encoder bound to the image object, files and byte
// arrays.
#include "imaging/jpg_writer.h"

#include <new>

#include "imaging/alpha_dib.h"
#include "imaging/alpha_dib_save_file.h"

namespace {

// Takes the encoded file once: into the caller's array, or as the whole file.
class Target final : public jpeg::ByteSink {
   public:
    Target(std::wstring_view fileName, std::vector<std::uint8_t>& out)
        : fileName_(fileName), out_(out) {}
    bool Write(std::span<const std::uint8_t> bytes) override {
        if (!fileName_.empty()) return save_file::WriteAll(fileName_, bytes);
        try {
            out_.assign(bytes.begin(), bytes.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

   private:
    std::wstring_view fileName_;
    std::vector<std::uint8_t>& out_;
};

}  // namespace

bool cJPGWriter::SaveAsJPG(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                           cAlphaDIB& cHost, std::uint8_t Quality,
                           std::int32_t TransparentFillColor) {
    if (cHost.Handle() == nullptr) {
        lastError_ = jpeg::Error::NoPicture;
        return false;
    }
    const codec::PixelSpan pixels{
        cHost.BitsPointer(), static_cast<std::size_t>(cHost.Width()) * cHost.Height() * 4,
        static_cast<std::uint32_t>(cHost.Width()), static_cast<std::uint32_t>(cHost.Height())};
    jpeg::Settings settings;
    settings.quality = Quality;
    settings.fillColor = static_cast<std::uint32_t>(TransparentFillColor) & 0xFFFFFF;
    Target target(FileName, outStream);
    lastError_ = jpeg::Encode(pixels, settings, target);
    return lastError_ == jpeg::Error::None;
}
