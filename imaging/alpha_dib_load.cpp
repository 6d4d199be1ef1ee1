// cAlphaDIB loading from files and byte arrays: the common loader reads the
// header first and refuses a picture over the limits, then offers the data
// to the readers in a fixed order (PNG, GIF, ICO, JPEG, WebP, BMP, GDI+, TGA,
// then the system's imaging codecs), turns a JPEG or TIFF upright when asked,
// and keeps the source bytes when asked. A JPEG the engine's reader refuses
// goes on to the BMP reader's platform decoder and GDI+, as every JPEG did
// before the engine read any.
#include <algorithm>

#include "imaging/alpha_dib.h"
#include "imaging/bmp_parser.h"
#include "imaging/codecs/bmp_decode.h"
#include "imaging/codecs/png_decode.h"
#include "imaging/gdiplus_gate.h"
#include "imaging/gif_parser.h"
#include "imaging/ico_parser.h"
#include "imaging/jpg_parser.h"
#include "imaging/picture_header.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/pixels/orientation.h"
#include "imaging/platform/load_ui.h"
#include "imaging/platform/system_codecs.h"
#include "imaging/platform/source_file.h"
#include "imaging/png_parser.h"
#include "imaging/tga_parser.h"
#include "imaging/webp_parser.h"

namespace {

// No picture file the readers take is shorter; shorter arrays are refused
// before the previous picture is dropped.
constexpr std::uint64_t kShortestFile = 57;
constexpr std::int64_t kShortestStream = 20;

// The system's imaging codecs into `image`: its size, alpha kind and image
// type (Png: its kept bytes become a PNG), and the codec's orientation.
system_codecs::Error LoadWithSystemCodecs(cAlphaDIB& image, std::span<const std::uint8_t> data,
                                          picture_header::Facts& facts) {
    system_codecs::Frame frame;
    const system_codecs::Error e = system_codecs::Decode(
        data, codec::Limits{}, frame, [&image](std::uint32_t width, std::uint32_t height) {
            if (!image.InitializeDIB(static_cast<std::int32_t>(width),
                                     static_cast<std::int32_t>(height)))
                return codec::PixelSpan{};
            return codec::PixelSpan{image.BitsPointer(), std::size_t{width} * height * 4, width,
                                    height};
        });
    if (e != system_codecs::Error::None) {
        image.DestroyDIB();
        return e;
    }
    // The codec's own word on the orientation comes before the probe's.
    if (frame.orientation != 0) facts.orientation = frame.orientation;
    std::int32_t kind = 0, hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(image), false, kind, hint);
    image.Alpha(kind);
    image.SetImageType(Png);
    return e;
}

}  // namespace

bool cAlphaDIB::LoadPicture_File(std::wstring_view FileName, std::int32_t iconCx,
                                 std::int32_t iconCy, bool SaveFormat, std::int32_t iconBitDepth) {
    loadErrorMessage_.clear();
    std::unique_ptr<SourceFile> file =
        SourceFile::Open(FileName, (capabilityFlags_ & kCapNtFamily) != 0);
    if (!file) {
        lastLoadError_ = "the file cannot be opened";
        return false;
    }
    if (file->Size() < kShortestFile) {
        lastLoadError_ = "the file is too short to be a picture";
        return false;
    }
    return LoadFromSource(file.get(), FileName, {}, iconCx, iconCy, 0, 0, SaveFormat, iconBitDepth);
}

bool cAlphaDIB::LoadPicture_Stream(std::span<const std::uint8_t> inStream, std::int32_t iconCx,
                                   std::int32_t iconCy, std::int64_t streamStart,
                                   std::int64_t streamLength, bool SaveFormat,
                                   std::int32_t iconBitDepth) {
    loadErrorMessage_.clear();
    lastLoadError_ = "the data is too short to be a picture";
    if (inStream.empty()) return false;
    const auto size = static_cast<std::int64_t>(inStream.size());
    streamStart = std::max<std::int64_t>(streamStart, 0);
    if (streamStart >= size) return false;
    // 0 means to the end; so does a length beyond it.
    if (streamLength <= 0 || streamLength > size - streamStart) streamLength = size - streamStart;
    if (streamLength < kShortestStream) return false;
    return LoadFromSource(nullptr, {}, inStream, iconCx, iconCy,
                          static_cast<std::size_t>(streamStart),
                          static_cast<std::size_t>(streamLength), SaveFormat, iconBitDepth);
}

bool cAlphaDIB::LoadPicture_FromOrignalFormat(std::int32_t iconCx, std::int32_t iconCy,
                                              std::int32_t iconBitDepth) {
    if (originalBytes_.empty()) {
        lastLoadError_ = "there are no original bytes to load";
        return false;
    }
    // A copy: the load replaces OriginalBytes with what it reads.
    const std::vector<std::uint8_t> copy = originalBytes_;
    return LoadPicture_Stream(copy, iconCx, iconCy, 0, 0, true, iconBitDepth);
}

bool cAlphaDIB::TurnUpright(std::uint8_t orientation) {
    if (Handle() == nullptr || orientation < 1 || orientation > 8) return false;
    if (orientation == 1) return true;
    const auto stored =
        codec::PixelSpan{BitsPointer(), static_cast<std::size_t>(width_) * height_ * 4,
                         static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_)};
    if (orientation <= 4)
        return pixels::TurnUpright(stored, orientation, stored) == pixels::OrientError::None;
    cAlphaDIB turned;
    if (!turned.InitializeDIB(height_, width_)) return false;
    const auto upright =
        codec::PixelSpan{turned.BitsPointer(), stored.bytes, static_cast<std::uint32_t>(height_),
                         static_cast<std::uint32_t>(width_)};
    if (pixels::TurnUpright(stored, orientation, upright) != pixels::OrientError::None)
        return false;
    // Only the pixels change hands: the kind of picture and its kept bytes stay.
    turned.imageType_ = imageType_;
    turned.alpha_ = alpha_;
    turned.originalBytes_.swap(originalBytes_);
    turned.originalArePngFile_ = originalArePngFile_;
    SwapDIBs(&turned);
    return true;
}

bool cAlphaDIB::LoadFromSource(SourceFile* file, std::wstring_view fileName,
                               std::span<const std::uint8_t> bytes, std::int32_t iconCx,
                               std::int32_t iconCy, std::size_t offset, std::size_t length,
                               bool SaveFormat, std::int32_t iconBitDepth) {
    DestroyDIB();
    // The icon arguments are for the icon reader alone.
    iconCx = std::max(iconCx, 0);
    iconCy = std::max(iconCy, 0);
    if (iconBitDepth < 0 || iconBitDepth > 32) iconBitDepth = 32;

    std::vector<std::uint8_t> fileBytes;  // the file's bytes, once a reader needs them
    // Limits first: the header is read before any reader, GDI+ or the
    // picture object sees the data, and a picture over the limits is refused
    // before anything of its size is allocated. (The platform's decoders
    // would otherwise try first, and may exhaust memory on the way.)
    codec::ProbeSettings probe;
    probe.iconWidth = iconCx;
    probe.iconHeight = iconCy;
    probe.iconBitDepth = iconBitDepth;
    picture_header::Facts facts;
    if (file != nullptr) {
        // A file that cannot be read is left to the readers to find so.
        if (picture_header::ReadFile(*file, probe, facts, fileBytes) && !fileBytes.empty()) {
            bytes = fileBytes;
            offset = 0;
            length = fileBytes.size();
        }
    } else if (offset <= bytes.size() && length <= bytes.size() - offset) {
        facts = picture_header::Read(bytes.subspan(offset, length), probe);
    }
    if (codec::IsOverLimit(facts.header.error)) {
        lastLoadError_ = facts.OverLimitText();
        return false;
    }
    // The EXIF orientation of a JPEG or TIFF, applied once to what a reader made.
    bool turned = !exifUpright_ || facts.orientation == 1;
    auto turnUpright = [&] {
        if (!turned && Handle() != nullptr) TurnUpright(facts.orientation);
        turned = true;
    };
    bool keptGdiPlusEncoding = false;  // the source bytes replaced by GDI+'s PNG
    bool recognised = false;
    // Why no picture came, from the reader that recognised the data.
    std::string reason;
    {
        cPNGparser png;
        recognised = file != nullptr ? png.LoadFile(*file, fileName, *this, gdiToken_)
                                     : png.LoadStream(bytes, *this, offset, length, gdiToken_);
        loadErrorMessage_.clear();
        if (png.RaisedError()) {
            // A program without a window of its own shows no message box: a
            // hidden tool would wait on it until its time-out.
            if (showLoadErrorMessages_) load_ui::ShowError(png.RaisedError()->description);
            reason = "the compression library failed: " + png.RaisedError()->description;
            loadErrorMessage_ = reason;
        } else if (recognised && Handle() == nullptr) {
            reason = std::string("PNG: ") + png::ErrorName(png.LastError());
        }
    }
    if (!recognised) {
        if (file != nullptr && fileBytes.empty()) {
            if (file->ReadAll(fileBytes)) {
                bytes = fileBytes;
                offset = 0;
                length = fileBytes.size();
            } else {
                bytes = {};
                offset = length = 0;
            }
        }
        cGIFparser gif;
        recognised = gif.LoadStream(bytes, *this, offset, length);
        if (recognised && Handle() == nullptr)
            reason = std::string("GIF: ") + gif::ErrorName(gif.LastError());
    }
    if (!recognised) {
        cICOparser ico;
        recognised =
            ico.LoadStream(bytes, iconCx, iconCy, this, offset, length, iconBitDepth, gdiToken_);
        if (recognised && Handle() == nullptr) {
            reason = ico.LastPngError() != png::Error::None
                         ? std::string("ICO: PNG entry: ") + png::ErrorName(ico.LastPngError())
                         : std::string("ICO: ") + ico::ErrorName(ico.LastError());
        }
    }
    if (!recognised) {
        cJPGparser jpg;
        // Refused, it is left to the platform below; its reason stands
        // unless a later reader gives a picture.
        recognised = jpg.LoadStream(bytes, *this, offset, length);
        if (!recognised && jpg.Recognised())
            reason = std::string("JPEG: ") + jpeg::ErrorName(jpg.LastError());
    }
    if (!recognised) {
        cWEBPparser webp;
        recognised = webp.LoadStream(bytes, *this, offset, length);
        if (recognised && Handle() == nullptr) reason = webp.LastErrorText();
    }
    if (!recognised) {
        cBMPparser bmp;
        recognised = bmp.LoadStream(bytes, *this, offset, length);
        if (Handle() == nullptr && bmp.LastError() != bmp::Error::None &&
            bmp.LastError() != bmp::Error::NotBmp) {
            reason = std::string("BMP: ") + bmp::ErrorName(bmp.LastError());
        }
    }
    if (Handle() == nullptr && isGDIplusEnabled()) {
        // GDI+ is given the file by name, or the whole array from its start.
        if (LoadWithGdiPlus(cachedGdiPlus_.get(), file != nullptr ? fileName : std::wstring_view{},
                            file != nullptr ? std::span<const std::uint8_t>{} : bytes, *this,
                            gdiToken_)) {
            // Upright before GDI+ encodes it as the kept bytes.
            turnUpright();
            if (SaveFormat) {
                // Kept as a PNG encoding of the decoded picture, from now on a
                // byte source.
                std::vector<std::uint8_t> encoded;
                SaveToPngWithGdiPlus(cachedGdiPlus_.get(), *this, encoded, gdiToken_);
                fileBytes = std::move(encoded);
                bytes = fileBytes;
                file = nullptr;
                keptGdiPlusEncoding = true;
            }
            SetImageType(Png);
            recognised = true;
        }
    }
    if (!recognised) {
        // TGA has no signature: only data nothing above recognised.
        cTGAparser tga;
        recognised = tga.LoadStream(bytes, *this, offset, length);
        if (!recognised && tga.Recognised())
            reason = std::string("TGA: ") + tga::ErrorName(tga.LastError());
    }
    if (!recognised && Handle() == nullptr && offset <= bytes.size() &&
        length <= bytes.size() - offset) {
        // Last, what the system has a codec for and nothing above reads
        // (HEIF, AVIF, ...). Its kept bytes are a PNG of the upright
        // picture, as for what GDI+ decodes.
        const system_codecs::Error e =
            LoadWithSystemCodecs(*this, bytes.subspan(offset, length), facts);
        if (e == system_codecs::Error::None) {
            turned = !exifUpright_ || facts.orientation == 1;
            turnUpright();
            if (SaveFormat) {
                std::vector<std::uint8_t> encoded;
                SaveToStream_PNG(encoded);
                fileBytes = std::move(encoded);
                bytes = fileBytes;
                file = nullptr;
                keptGdiPlusEncoding = true;
            }
            recognised = true;
        } else if (reason.empty() && e != system_codecs::Error::NotRecognised &&
                   e != system_codecs::Error::Unavailable) {
            // A reader's own word on the data comes first.
            reason = std::string("system codec: ") + system_codecs::ErrorName(e);
        }
    }
    if (Handle() == nullptr) {
        lastLoadError_ = reason.empty() ? "not a picture any reader takes" : reason;
        return false;
    }
    turnUpright();
    lastLoadError_.clear();
    if (!SaveFormat) return true;
    if (!bytes.empty() || file == nullptr) {
        originalBytes_.assign(bytes.begin(), bytes.end());
    } else if (!file->ReadAll(originalBytes_)) {
        originalBytes_.clear();
    }
    originalArePngFile_ = !keptGdiPlusEncoding && png::HasSignature(originalBytes_);
    return true;
}
