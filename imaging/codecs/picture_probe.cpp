// The header probe: each format's recognition and size in the loader's
// order, through the format's own codec.
#include "imaging/codecs/picture_probe.h"

#include <cstring>
#include <limits>

#include "imaging/codecs/bmp_decode.h"
#include "imaging/codecs/gif_decode.h"
#include "imaging/codecs/ico_decode.h"
#include "imaging/codecs/tga_decode.h"
#include "imaging/codecs/webp_decode.h"
#include "util/byte_reader.h"

namespace codec {

namespace {

using Bytes = std::span<const std::uint8_t>;

// For the readers whose size check is their last: with no limits they give
// the size of a picture the real limits would refuse, which is then judged
// by the format's rule.
constexpr Limits kNoLimits{
    .maxWidth = std::numeric_limits<std::uint32_t>::max(),
    .maxHeight = std::numeric_limits<std::uint32_t>::max(),
    .maxPixels = std::numeric_limits<std::uint64_t>::max(),
    .maxAllocBytes = std::numeric_limits<std::uint64_t>::max(),
};

PictureHeader Answer(PictureFormat format, std::uint32_t width, std::uint32_t height,
                     bool allowed) {
    PictureHeader h;
    h.format = format;
    h.width = width;
    h.height = height;
    h.error = allowed ? ProbeError::None : ProbeError::TooLarge;
    if (!allowed) h.reason = "the picture is larger than allowed";
    return h;
}

PictureHeader Refused(PictureFormat format, ProbeError error, const char* reason) {
    PictureHeader h;
    h.format = format;
    h.error = error;
    h.reason = reason;
    return h;
}

// PNG: the first chunk with data must be IHDR (zero-length chunks before it
// are skipped and IEND ends the walk, as png::ReadInfo does); its 13 fields
// are judged by png::CheckHeader.
PictureHeader ProbePng(Bytes data, const Limits& limits, PictureFormat format) {
    constexpr std::uint64_t kChunkFrame = 12;  // length, type, CRC
    auto damaged = [&](png::Error e) {
        return Refused(format, ProbeError::Damaged, png::ErrorName(e));
    };
    const std::uint64_t size = data.size();
    std::uint64_t pos = 8;
    for (;;) {
        if (kChunkFrame > size || pos > size - kChunkFrame)
            return damaged(png::Error::ChunkOutsideData);
        util::ByteReader r(data, static_cast<std::size_t>(pos));
        const std::uint32_t length = r.U32BE();
        const std::span<const std::uint8_t> type = r.Bytes(4);
        if (length >= 0x80000000u) return damaged(png::Error::ChunkTooLong);
        if (length > size - kChunkFrame - pos) return damaged(png::Error::ChunkOutsideData);
        if (std::memcmp(type.data(), "IEND", 4) == 0) return damaged(png::Error::BadHeader);
        if (length == 0) {
            pos += kChunkFrame;
            continue;
        }
        if (std::memcmp(type.data(), "IHDR", 4) != 0) return damaged(png::Error::MisplacedChunk);
        png::Header h;
        h.width = static_cast<std::int32_t>(r.U32BE());
        h.height = static_cast<std::int32_t>(r.U32BE());
        h.bitDepth = r.U8();
        h.colorType = r.U8();
        const std::uint8_t compression = r.U8();
        const std::uint8_t filter = r.U8();
        h.interlace = r.U8();
        // The chunk lies inside the data; a length below 13 is a short header.
        if (length < 13 || compression != 0 || filter != 0) return damaged(png::Error::BadHeader);
        const png::Error e = png::CheckHeader(h, limits);
        if (e != png::Error::None && e != png::Error::TooLarge) return damaged(e);
        return Answer(format, static_cast<std::uint32_t>(h.width),
                      static_cast<std::uint32_t>(h.height), PngSizeAllowed(h, limits));
    }
}

PictureHeader ProbeGif(Bytes data, const Limits& limits) {
    const util::Result<gif::Info, gif::Error> info = gif::ReadGifInfo(data, kNoLimits);
    if (!info)
        return Refused(PictureFormat::Gif, ProbeError::Damaged, gif::ErrorName(info.error()));
    return Answer(PictureFormat::Gif, info->width, info->height,
                  GifSizeAllowed(info->width, info->height, limits));
}

// WebP, once its signature matched: the reader refuses what fails here, so
// nothing after it is offered the data.
PictureHeader ProbeWebp(Bytes data, const Limits& limits) {
    const util::Result<webp::Info, webp::Error> info = webp::ReadWebpInfo(data, kNoLimits);
    if (!info) {
        const webp::Error e = info.error();
        return Refused(PictureFormat::Webp,
                       webp::IsOverLimit(e) ? ProbeError::TooLarge : ProbeError::Damaged,
                       webp::ErrorName(e));
    }
    return Answer(PictureFormat::Webp, info->width, info->height,
                  WebpSizeAllowed(info->width, info->height, limits));
}

// ICO / CUR, once ico::ReadIcoInfo has taken the data.
PictureHeader ProbeIcon(Bytes data, const ico::Info& info, const ProbeSettings& settings) {
    const PictureFormat format = info.type == 1 ? PictureFormat::Icon : PictureFormat::Cursor;
    const std::int32_t chosen =
        ico::ChooseEntry(info, settings.iconWidth, settings.iconHeight, settings.iconBitDepth);
    if (chosen < 0)
        return Refused(format, ProbeError::Damaged, ico::ErrorName(ico::Error::NoEntry));
    const ico::Entry& e = info.entries[static_cast<std::size_t>(chosen)];
    if (e.pngMark == ico::kPngEntry) {
        // ReadIcoInfo has checked that the entry's bytes lie inside the data.
        const Bytes entry = data.subspan(e.offset, e.bytes);
        if (!png::HasSignature(entry))
            return Refused(format, ProbeError::Damaged, png::ErrorName(png::Error::BadSignature));
        return ProbePng(entry, settings.limits, format);
    }
    return Answer(format, static_cast<std::uint32_t>(ico::Width(e)),
                  static_cast<std::uint32_t>(ico::Height(e)), true);
}

// The size a BMP header names, for answers the variant decoder gives
// without one: the core header's 16-bit fields, or the info header's.
void HeaderSize(Bytes data, PictureHeader& h) {
    util::ByteReader r(data, 14);
    const std::uint32_t headerSize = r.U32LE();
    std::int64_t width = 0, height = 0;
    if (headerSize == 12) {
        width = r.U16LE();
        height = r.U16LE();
    } else {
        width = static_cast<std::int32_t>(r.U32LE());
        height = static_cast<std::int32_t>(r.U32LE());
    }
    if (r.Failed() || width < 1 || height == 0) return;
    h.width = static_cast<std::uint32_t>(width);
    h.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
}

// BMP, as cBMPparser takes it: "BM" shorter than the smallest headers is cut
// short; with the 54 bytes of the fixed fields a bad size ends the load, the
// plain 32-bit copy comes next, then the variant decoder; what neither takes
// goes to the platform.
PictureHeader ProbeBmp(Bytes data, const Limits& limits) {
    constexpr PictureFormat kBmp = PictureFormat::Bmp;
    constexpr std::size_t kSmallestHeaders = 14 + 12;
    if (data.size() < kSmallestHeaders)
        return Refused(kBmp, ProbeError::Damaged, bmp::ErrorName(bmp::Error::Truncated));
    bmp::Fields f;
    const bool fields = bmp::ReadFields(data, f);
    if (fields) {
        if (f.width < 1 || f.height == 0)
            return Refused(kBmp, ProbeError::Damaged, bmp::ErrorName(bmp::Error::BadSize));
        if (bmp::IsPlain32(data, f)) {
            const auto width = static_cast<std::uint32_t>(f.width);
            const auto height =
                static_cast<std::uint32_t>(f.height < 0 ? -std::int64_t{f.height} : f.height);
            return Answer(kBmp, width, height,
                          BmpSizeAllowed(width, height, BmpPath::Plain32, limits));
        }
    }
    bmp::Geometry g;
    const bmp::Error e = bmp::ProbeVariant(data, limits, g);
    if (e == bmp::Error::None) {
        const auto width = static_cast<std::uint32_t>(g.width);
        const auto height = static_cast<std::uint32_t>(g.height);
        // Without the fixed fields the engine's decoders do not look at it:
        // the platform's does.
        const bool allowed = fields ? BmpSizeAllowed(width, height, BmpPath::Variant, limits)
                                    : PlatformSizeAllowed(width, height);
        if (!fields && allowed) {
            PictureHeader h = Answer(kBmp, width, height, true);
            h.error = ProbeError::Unsupported;
            h.reason = bmp::ErrorName(bmp::Error::Unsupported);
            return h;
        }
        return Answer(kBmp, width, height, allowed);
    }
    PictureHeader h = Refused(kBmp, ProbeError::Damaged, bmp::ErrorName(e));
    if (e == bmp::Error::TooLarge || e == bmp::Error::Unsupported) {
        HeaderSize(data, h);
        h.error = e == bmp::Error::TooLarge ? ProbeError::TooLarge : ProbeError::Unsupported;
        if (e == bmp::Error::Unsupported && h.width != 0 &&
            !PlatformSizeAllowed(h.width, h.height)) {
            h.error = ProbeError::TooLarge;
            h.reason = "the picture is larger than allowed";
        }
    }
    return h;
}

PictureHeader ProbeJpeg(Bytes data, const jpeg::HeaderLimits& limits) {
    constexpr PictureFormat kJpeg = PictureFormat::Jpeg;
    const util::Result<jpeg::Frame, jpeg::HeaderError> frame = jpeg::ReadFrameHeader(data, limits);
    if (frame) {
        return Answer(kJpeg, frame->width, frame->height,
                      PlatformSizeAllowed(frame->width, frame->height));
    }
    const jpeg::HeaderError e = frame.error();
    if (jpeg::IsOverLimit(e)) return Refused(kJpeg, ProbeError::ScanLimit, jpeg::ErrorName(e));
    // A height given by DNL after the first scan: no size before decoding.
    return Refused(
        kJpeg,
        e == jpeg::HeaderError::UndefinedHeight ? ProbeError::Unsupported : ProbeError::Damaged,
        jpeg::ErrorName(e));
}

}  // namespace

const char* FormatName(PictureFormat f) {
    switch (f) {
        case PictureFormat::Unknown:
            return "unknown";
        case PictureFormat::Png:
            return "PNG";
        case PictureFormat::Gif:
            return "GIF";
        case PictureFormat::Icon:
            return "ICO";
        case PictureFormat::Cursor:
            return "CUR";
        case PictureFormat::Bmp:
            return "BMP";
        case PictureFormat::Jpeg:
            return "JPEG";
        case PictureFormat::Tga:
            return "TGA";
        case PictureFormat::Webp:
            return "WebP";
    }
    return "unknown";
}

const char* ErrorName(ProbeError e) {
    switch (e) {
        case ProbeError::None:
            return "no error";
        case ProbeError::NotRecognised:
            return "not a picture any reader takes";
        case ProbeError::Damaged:
            return "the picture's header is damaged";
        case ProbeError::Unsupported:
            return "a kind of picture the engine leaves to the platform";
        case ProbeError::TooLarge:
            return "the picture is larger than allowed";
        case ProbeError::ScanLimit:
            return "the picture's header lies beyond what may be read";
    }
    return "unknown error";
}

bool IsOverLimit(ProbeError e) {
    return e == ProbeError::TooLarge || e == ProbeError::ScanLimit;
}

bool FitsImageObject(std::uint64_t width, std::uint64_t height) {
    // Both below 2^32: the product cannot wrap in 64 bits.
    return width <= 0xFFFFFFFFu && height <= 0xFFFFFFFFu &&
           width * height <= kImageObjectMaxBytes / 4;
}

bool PngSizeAllowed(const png::Header& header, const Limits& limits) {
    return png::CheckHeader(header, limits) != png::Error::TooLarge;
}

bool GifSizeAllowed(std::uint32_t width, std::uint32_t height, const Limits& limits) {
    return limits.SizeFits(width, height) && FitsImageObject(width, height);
}

bool BmpSizeAllowed(std::uint32_t width, std::uint32_t height, BmpPath path, const Limits& limits) {
    if (path == BmpPath::Variant && !limits.SizeFits(width, height)) return false;
    return FitsImageObject(width, height);
}

bool WebpSizeAllowed(std::uint32_t width, std::uint32_t height, const Limits& limits) {
    return limits.SizeFits(width, height) && FitsImageObject(width, height);
}

bool TgaSizeAllowed(std::uint32_t width, std::uint32_t height, const Limits& limits) {
    return limits.SizeFits(width, height) && FitsImageObject(width, height);
}

bool PlatformSizeAllowed(std::uint32_t width, std::uint32_t height) {
    return FitsImageObject(width, height);
}

PictureHeader ProbePicture(std::span<const std::uint8_t> data, const ProbeSettings& settings) {
    if (png::HasSignature(data)) return ProbePng(data, settings.limits, PictureFormat::Png);
    // A GIF signature no other reader's header can share.
    if (gif::HasSignature(data)) return ProbeGif(data, settings.limits);
    {
        const util::Result<ico::Info, ico::Error> info = ico::ReadIcoInfo(data);
        if (info) return ProbeIcon(data, *info, settings);
    }
    if (webp::HasSignature(data)) return ProbeWebp(data, settings.limits);
    // A BMP or JPEG header the readers and the platform refuse leaves the
    // data to the TGA reader, as the loader does.
    PictureHeader refused;
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
        refused = ProbeBmp(data, settings.limits);
        if (refused.error != ProbeError::Damaged) return refused;
    } else if (jpeg::HasSoi(data)) {
        refused = ProbeJpeg(data, settings.jpegLimits);
        if (refused.error != ProbeError::Damaged) return refused;
    }
    const util::Result<tga::Info, tga::Error> tga = tga::ReadTgaInfo(data, kNoLimits);
    if (tga) {
        return Answer(PictureFormat::Tga, tga->width, tga->height,
                      TgaSizeAllowed(tga->width, tga->height, settings.limits));
    }
    return refused;
}

}  // namespace codec
