// What a picture is and how large it is, from its header alone: the format
// the engine's loader would take it as, the size of the picture the reader
// would make, and whether that size is within the reader's limits, before
// any decoder, the platform's decoders or an allocation of the picture's
// size sees it.
//
// The formats are recognised as the loader offers the data to its readers:
// PNG, GIF, ICO / CUR, JPEG, WebP, BMP, and TGA, which has no signature,
// last (JPEG, BMP and WebP signatures exclude each other, so the probe asks
// BMP before JPEG). Each format's header is read by its own codec
// (png::CheckHeader, gif::ReadGifInfo, ico::ReadIcoInfo and
// ico::ChooseEntry, webp::ReadWebpInfo, bmp::ReadFields, bmp::IsPlain32 and
// bmp::ProbeVariant, tga::ReadTgaInfo, jpeg::ReadFrameHeader); PNG's first
// chunk is located here, as png::ReadInfo would find it, without checking
// CRCs.
//
// What the probe reads: the data must be the whole file (TGA is recognised
// by its length and footer, BMP and ICO check that their rows and entries
// lie inside the data), but only headers are read: PNG's IHDR, GIF's blocks
// up to the first image descriptor, ICO's directory and the chosen PNG
// entry's IHDR, WebP's chunks up to the frame's header, BMP's headers and
// palette, JPEG's markers up to the frame header, TGA's header and footer.
// Nothing of the picture's size is allocated: the one allocation is ICO's
// directory (with the entry choice's scores), at most 65535 entries and
// bounded by the data.
//
// Sizes by format:
// - ICO / CUR: the entry the icon reader chooses for the loader's wish (LOAD,
//   --make and imgcli ask for 256 x 256 at 32 bits). A bitmap entry's size
//   is the directory's (0 meaning 256); a PNG entry's is its IHDR's, which
//   the PNG reader decodes at that size whatever the directory says.
// - BMP: the plain 32-bit copy's size, or the variant decoder's; a kind the
//   engine leaves to the platform (JPEG or PNG inside, Huffman, RLE24) gives
//   the header's size as Unsupported.
// - JPEG: the first frame header's size.
// - WebP: the canvas (an animation's, or the one picture's).
// What the platform may decode (JPEG, which the engine's reader takes first
// but leaves to the platform beyond its limits, and those BMP kinds) is held
// to the image object's storage alone, as the loader held it before the
// engine read JPEG; the readers' limits bind the engine's own readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "imaging/codecs/jpeg_header.h"
#include "imaging/codecs/png_decode.h"

namespace codec {

enum class PictureFormat : std::uint8_t { Unknown, Png, Gif, Icon, Cursor, Bmp, Jpeg, Tga, Webp };

const char* FormatName(PictureFormat f);

enum class ProbeError : std::uint8_t {
    None,
    NotRecognised,  // no reader of the engine takes the header (the platform may: TIFF, ...)
    Damaged,        // the format is recognised, but its header is one the reader refuses
    Unsupported,    // a sound header of a kind the engine's readers leave to the platform
                    // (BMP compressions; a JPEG whose height is given by DNL, of no size)
    // Over the limits, not malformed:
    TooLarge,   // the size (given) is beyond the format's limits
    ScanLimit,  // the header lies beyond what the probe may read (JPEG markers)
};

const char* ErrorName(ProbeError e);
bool IsOverLimit(ProbeError e);

struct PictureHeader {
    PictureFormat format = PictureFormat::Unknown;
    std::uint32_t width = 0;  // 0 when the header gives none
    std::uint32_t height = 0;
    ProbeError error = ProbeError::NotRecognised;
    // The format reader's own words for a Damaged, Unsupported, TooLarge or
    // ScanLimit answer (its ErrorName), for messages; "" otherwise.
    const char* reason = "";
};

struct ProbeSettings {
    // The limits the engine's readers are given (by default at most
    // 67108863 pixels).
    Limits limits;
    // The icon entry the loader asks for.
    std::int32_t iconWidth = 256;
    std::int32_t iconHeight = 256;
    std::int32_t iconBitDepth = 32;
    jpeg::HeaderLimits jpegLimits;
};

PictureHeader ProbePicture(std::span<const std::uint8_t> data, const ProbeSettings& settings = {});

// ---- each format's size rule, from its header's fields alone ----
// True when the reader would go on to make a picture of this size. Every
// picture ends in the image object, whose storage (4 x width x height bytes)
// must stay within a signed 32-bit integer; the readers' limits come first.

inline constexpr std::uint64_t kImageObjectMaxBytes = 0x7FFFFFFF;
bool FitsImageObject(std::uint64_t width, std::uint64_t height);

// PNG (and an icon's PNG entry): png::CheckHeader's size rules: the limits,
// 32 x width x height within a signed 32-bit integer, the inflated size
// within one too.
bool PngSizeAllowed(const png::Header& header, const Limits& limits);
// GIF, the first image's size: the limits.
bool GifSizeAllowed(std::uint32_t width, std::uint32_t height, const Limits& limits);
// BMP: the plain 32-bit copy is bounded by its own bytes and the image
// object alone; the variant decoder by the limits.
enum class BmpPath : std::uint8_t { Plain32, Variant };
bool BmpSizeAllowed(std::uint32_t width, std::uint32_t height, BmpPath path, const Limits& limits);
// WebP, the canvas: the limits (its 24-bit or 14-bit sides need no more).
bool WebpSizeAllowed(std::uint32_t width, std::uint32_t height, const Limits& limits);
// TGA: the limits (its signed 16-bit sides are at most 32767 already).
bool TgaSizeAllowed(std::uint32_t width, std::uint32_t height, const Limits& limits);
// What the platform decodes (JPEG, BMP kinds the engine leaves to it): the
// engine sets no limits of its own there; the image object bounds it.
bool PlatformSizeAllowed(std::uint32_t width, std::uint32_t height);
// An icon's bitmap entry is at most 256 x 256: always allowed.

}  // namespace codec
