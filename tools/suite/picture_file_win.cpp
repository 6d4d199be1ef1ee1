#include "tools/suite/picture_file_win.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/png_decode.h"
#include "imaging/platform/source_file.h"
#include "tools/suite/pixels.h"
#include "util/text.h"

namespace suite {

namespace {

// CRC-32 of PNG chunks, computed here: the engine would look for zlib's, and
// under Wine loading that DLL brings the window system along, a good part of
// a tool's run.
class BuiltInCrc final : public png::CrcFunction {
   public:
    bool Update(std::uint32_t& crc, std::span<const std::uint8_t> bytes) override {
        static const std::array<std::uint32_t, 256> table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        std::uint32_t c = crc ^ 0xFFFFFFFFu;
        for (const std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
        crc = c ^ 0xFFFFFFFFu;
        return true;
    }
};

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A PNG file straight through the engine's PNG codec into memory: no image
// object, so no GDI. Nothing when the data is not a PNG or the built-in
// inflater refuses it (the engine's full reader then decides).
std::optional<fsh::Picture> ReadPng(const std::vector<std::uint8_t>& bytes, std::string& why,
                                    bool& decided) {
    decided = false;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kPngSignature, 8) != 0) return std::nullopt;
    png::SpanSource source(bytes);
    BuiltInCrc crc;
    const codec::Limits limits;
    const auto info = png::ReadInfo(source, &crc, limits);
    decided = true;
    if (!info) {
        why = std::string("not a picture the engine reads (PNG or BMP): PNG: ") +
              png::ErrorName(info.error());
        return std::nullopt;
    }
    const std::uint32_t width = info->header.width, height = info->header.height;
    // Room to spare: the picture's buffer can then become the FSH bitmap
    // block in place (a 6 MB background is one buffer from here on).
    const std::size_t size = std::size_t{width} * height * 4;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(size + fsh::kBitmapSpareBytes);
    pixels.resize(size);
    const png::Error e =
        png::Decode(source, *info, nullptr, limits, {pixels.data(), size, width, height});
    if (e == png::Error::InflateFailed) {
        decided = false;  // zlib may take what the built-in inflater refused
        return std::nullopt;
    }
    if (e != png::Error::None) {
        why = std::string("not a picture the engine reads (PNG or BMP): PNG: ") + png::ErrorName(e);
        return std::nullopt;
    }
    fsh::Picture picture = FromPremultipliedBottomUpInPlace(width, height, std::move(pixels));
    if (picture.bgra.empty()) {
        why = "picture too large";
        return std::nullopt;
    }
    return picture;
}

}  // namespace

std::optional<fsh::Picture> ReadPictureFile(const std::wstring& path, std::string& why) {
    {
        std::vector<std::uint8_t> bytes;
        const auto file = SourceFile::Open(path, true);
        if (file && file->ReadAll(bytes)) {
            bool decided = false;
            auto picture = ReadPng(bytes, why, decided);
            if (decided) return picture;
        }
    }
    cAlphaDIB image;
    const bool loaded = image.LoadPicture_File(path);
    // The error a window would show in a message box ends the tool instead.
    if (!image.LoadErrorMessage().empty()) {
        why = image.LoadErrorMessage();
        return std::nullopt;
    }
    if (!loaded || image.Width() <= 0 || image.Height() <= 0 || !image.BitsPointer()) {
        why = "not a picture the engine reads (PNG or BMP): " + image.LastLoadError();
        return std::nullopt;
    }
    const uint32_t width = static_cast<uint32_t>(image.Width());
    const uint32_t height = static_cast<uint32_t>(image.Height());
    fsh::Picture picture =
        FromPremultipliedBottomUp(width, height, {image.BitsPointer(), size_t{width} * 4 * height});
    if (picture.bgra.empty()) {
        why = "picture too large";
        return std::nullopt;
    }
    return picture;
}

std::optional<fsh::Picture> ReadPictureFileUtf8(const std::string& path, std::string& why) {
    return ReadPictureFile(text::WideFromUtf8(path), why);
}

}  // namespace suite
