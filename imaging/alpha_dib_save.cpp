// cAlphaDIB: saving to files and byte arrays, the choice of encoder, and the
// PNG properties kept for the own PNG writer.
#include <memory>

#include "imaging/alpha_dib.h"
#include "imaging/alpha_dib_save_file.h"
#include "imaging/bmp_parser.h"
#include "imaging/gif_parser.h"
#include "imaging/png_writer.h"
#include "imaging/tga_parser.h"

namespace {

// Runs the encoders on a temporary file beside the target and moves it over
// the target once one of them has written it. The old file is never removed
// before the new one is complete, so a failed save leaves it as it was.
template <class Encode>
bool SaveThroughTemporary(cAlphaDIB& image, std::wstring_view FileName, Encode encode) {
    if (FileName.empty() || image.Handle() == nullptr) return false;
    const std::wstring temporary = save_file::CreateTemporaryBeside(FileName);
    if (temporary.empty()) return false;
    if (encode(std::wstring_view(temporary)) && save_file::MoveOver(temporary, FileName)) {
        return true;
    }
    save_file::Remove(temporary);  // may be gone already: a failing writer removes its file
    return false;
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
    return SaveThroughTemporary(*this, FileName, [this](std::wstring_view temporary) {
        std::vector<std::uint8_t> unused;
        return EncodePng(*this, temporary, unused);
    });
}

bool cAlphaDIB::SaveToStream_PNG(std::vector<std::uint8_t>& outStream) {
    if (Handle() == nullptr) return false;
    return EncodePng(*this, {}, outStream);
}

bool cAlphaDIB::SaveToFile_Bitmap(std::wstring_view FileName, bool KeepPreMultipliedPixels,
                                  std::int32_t TransparentFillColor, bool /*PromptOverwrite*/) {
    return SaveThroughTemporary(*this, FileName, [&](std::wstring_view temporary) {
        cBMPparser writer;
        std::vector<std::uint8_t> unused;
        return writer.SaveAsBMP(*this, temporary, unused, KeepPreMultipliedPixels,
                                TransparentFillColor);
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

bool cAlphaDIB::SaveToFile_JPG(std::wstring_view FileName, std::int32_t Quality,
                               std::int32_t TransparentFillColor, bool /*PromptOverwrite*/) {
    // The own JPEG writer is not part of the engine yet: GDI+ alone.
    return SaveThroughTemporary(*this, FileName, [&](std::wstring_view temporary) {
        std::vector<std::uint8_t> unused;
        return GdiPlusSaveToJPG(*this, temporary, unused, Quality, TransparentFillColor);
    });
}

bool cAlphaDIB::SaveToStream_JPG(std::vector<std::uint8_t>& outStream, std::int32_t Quality) {
    if (Handle() == nullptr) return false;
    return GdiPlusSaveToJPG(*this, {}, outStream, Quality, 0);
}

bool cAlphaDIB::SaveToFile_GIF(std::wstring_view FileName, bool UseAdaptivePalette,
                               std::uint8_t OpaquenessTolerance, bool /*PromptOverwrite*/) {
    return SaveThroughTemporary(*this, FileName, [&](std::wstring_view temporary) {
        cGIFparser writer;
        std::vector<std::uint8_t> unused;
        bool adaptive = UseAdaptivePalette;
        return writer.SaveAsGIF(*this, temporary, unused, adaptive, OpaquenessTolerance);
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
    return SaveThroughTemporary(*this, FileName, [&](std::wstring_view temporary) {
        cTGAparser writer;
        std::vector<std::uint8_t> unused;
        return writer.SaveAsTGA(temporary, unused, *this, AllowPreMultipliedPixels, Compress,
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
