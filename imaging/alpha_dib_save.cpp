// cAlphaDIB: saving to files and byte arrays, the choice of encoder, and the
// PNG properties kept for the own PNG writer. A file is encoded into memory
// as the byte array would be, then put in place by SaveTarget's safe write.
#include <algorithm>
#include <memory>

#include "imaging/alpha_dib.h"
#include "imaging/bmp_parser.h"
#include "imaging/gif_parser.h"
#include "imaging/jpg_writer.h"
#include "imaging/png_writer.h"
#include "imaging/save_target.h"
#include "imaging/tga_parser.h"

namespace {

// Runs the encoders into memory and writes their file over the target once
// one of them has made it. The old file is never touched before the new one
// is complete, so a failed save leaves it as it was.
template <class Encode>
bool SaveToFile(cAlphaDIB& image, std::wstring_view FileName, Encode encode) {
    if (FileName.empty() || image.Handle() == nullptr) return false;
    std::vector<std::uint8_t> file;
    return encode(file) && SaveTarget(FileName).Write(std::move(file));
}

// Without PNG properties GDI+ writes first (it writes none of them), with
// them the own writer does.
bool EncodePng(cAlphaDIB& image, std::wstring_view FileName, std::vector<std::uint8_t>& out) {
    const std::shared_ptr<cPNGwriter> options = image.PngOptions();
    if (options)
        return options->WritePng(image, FileName, out) || GdiPlusSaveToPNG(image, FileName, out);
    if (GdiPlusSaveToPNG(image, FileName, out)) return true;
    cPNGwriter writer;
    return writer.WritePng(image, FileName, out);
}

}  // namespace

bool cAlphaDIB::SaveToFile_PNG(std::wstring_view FileName, bool /*PromptOverwrite*/) {
    return SaveToFile(*this, FileName, [this](std::vector<std::uint8_t>& file) {
        return EncodePng(*this, {}, file);
    });
}

bool cAlphaDIB::SaveToStream_PNG(std::vector<std::uint8_t>& outStream) {
    if (Handle() == nullptr) return false;
    return EncodePng(*this, {}, outStream);
}

bool cAlphaDIB::SaveToFile_Bitmap(std::wstring_view FileName, bool KeepPreMultipliedPixels,
                                  std::int32_t TransparentFillColor, bool /*PromptOverwrite*/) {
    return SaveToFile(*this, FileName, [&](std::vector<std::uint8_t>& file) {
        cBMPparser writer;
        return writer.SaveAsBMP(*this, {}, file, KeepPreMultipliedPixels, TransparentFillColor);
    });
}

bool cAlphaDIB::SaveToStream_Bitmap(std::vector<std::uint8_t>& outStream,
                                    bool KeepPreMultipliedPixels,
                                    std::int32_t TransparentFillColor) {
    if (Handle() == nullptr) return false;
    cBMPparser writer;
    const bool written =
        writer.SaveAsBMP(*this, {}, outStream, KeepPreMultipliedPixels, TransparentFillColor);
    if (!written) outStream.clear();  // nothing half written is handed back
    return written;
}

namespace {

// The own JPEG writer takes the quality as a byte: out-of-range values are
// brought into it (a negative one fails as 0 does, one above 255 acts as 100).
bool EncodeJpgOwn(cAlphaDIB& image, std::wstring_view FileName, std::vector<std::uint8_t>& out,
                  std::int32_t Quality, std::int32_t TransparentFillColor) {
    cJPGWriter writer;
    const auto quality = static_cast<std::uint8_t>(std::clamp(Quality, 0, 255));
    return writer.SaveAsJPG(FileName, out, image, quality, TransparentFillColor);
}

}  // namespace

bool cAlphaDIB::SaveToFile_JPG(std::wstring_view FileName, std::int32_t Quality,
                               std::int32_t TransparentFillColor, bool /*PromptOverwrite*/) {
    return SaveToFile(*this, FileName, [&](std::vector<std::uint8_t>& file) {
        return GdiPlusSaveToJPG(*this, {}, file, Quality, TransparentFillColor) ||
               EncodeJpgOwn(*this, {}, file, Quality, TransparentFillColor);
    });
}

bool cAlphaDIB::SaveToStream_JPG(std::vector<std::uint8_t>& outStream, std::int32_t Quality) {
    if (Handle() == nullptr) return false;
    // Transparent parts over black; the own writer where GDI+ did not write.
    return GdiPlusSaveToJPG(*this, {}, outStream, Quality, 0) ||
           EncodeJpgOwn(*this, {}, outStream, Quality, 0);
}

bool cAlphaDIB::SaveToFile_GIF(std::wstring_view FileName, bool UseAdaptivePalette,
                               std::uint8_t OpaquenessTolerance, bool /*PromptOverwrite*/) {
    return SaveToFile(*this, FileName, [&](std::vector<std::uint8_t>& file) {
        cGIFparser writer;
        bool adaptive = UseAdaptivePalette;
        return writer.SaveAsGIF(*this, {}, file, adaptive, OpaquenessTolerance);
    });
}

bool cAlphaDIB::SaveToStream_GIF(std::vector<std::uint8_t>& outStream, bool UseAdaptivePalette,
                                 std::uint8_t OpaquenessTolerance, bool /*PromptOverwrite*/) {
    if (Handle() == nullptr) return false;
    cGIFparser writer;
    bool adaptive = UseAdaptivePalette;
    return writer.SaveAsGIF(*this, {}, outStream, adaptive, OpaquenessTolerance);
}

bool cAlphaDIB::SaveToFile_TGA(std::wstring_view FileName, bool Compress, bool ReduceBitDepth,
                               bool AllowPreMultipliedPixels, bool /*PromptOverwrite*/) {
    return SaveToFile(*this, FileName, [&](std::vector<std::uint8_t>& file) {
        cTGAparser writer;
        return writer.SaveAsTGA({}, file, *this, AllowPreMultipliedPixels, Compress,
                                ReduceBitDepth);
    });
}

bool cAlphaDIB::SaveToStream_TGA(std::vector<std::uint8_t>& outStream, bool Compress,
                                 bool ReduceBitDepth, bool AllowPreMultipliedPixels,
                                 bool /*PromptOverwrite*/) {
    if (Handle() == nullptr) return false;
    cTGAparser writer;
    return writer.SaveAsTGA({}, outStream, *this, AllowPreMultipliedPixels, Compress,
                            ReduceBitDepth);
}

bool cAlphaDIB::PngPropertySet(std::int32_t PropertyID,
                               const std::optional<PngValue>& PropertyValue,
                               std::wstring_view Caption_Misc) {
    if (PropertyID == -1) {
        pngOptions_.reset();
        return true;
    }
    if (!PropertyValue) {
        return pngOptions_ && pngOptions_->RemovePngProperty(PropertyID, Caption_Misc);
    }
    if (!pngOptions_) pngOptions_ = std::make_shared<cPNGwriter>();
    return pngOptions_->SetPngProperty(PropertyID, *PropertyValue, Caption_Misc);
}

PngValue cAlphaDIB::PngPropertyGet(std::int32_t PropertyID, std::wstring_view Caption_Misc) const {
    if (pngOptions_) return pngOptions_->GetPngProperty(PropertyID, Caption_Misc);
    switch (PropertyID) {
        case kPngBackground:
            return -1;
        case kPngLastModified:
            return PngDate{};
        default:
            return std::wstring();
    }
}
