// The TGA reader: recognition, the alpha-bits check, the colour map and the
// pixel rows, plain or run-length.
#include "imaging/codecs/tga_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/byte_reader.h"

namespace tga {

namespace {

// Turns TGA bytes into 32-bit blue-green-red-alpha pixels in two steps that share an Info.
// ReadTgaInfo parses the header, checks it against the data's length and the limits, and settles
// offsets, orientation and whether stored alpha counts. DecodeTga relies on those values and must
// get the same data: it builds a 256-entry colour map if needed, picks one Converter kind for the
// whole picture, then walks the rows in stored order. The footer plays two parts, raising the
// length required and leading AlphaBitsUsed to the extension area.
constexpr char kFooterText[] = "TRUEVISION-XFILE.";
// Leaves out the terminating NUL, so 17 characters are compared and whatever byte follows them in
// the data does not matter.
constexpr std::size_t kFooterTextLength = sizeof kFooterText - 1;
constexpr std::size_t kFooterBytes = 26;
constexpr std::size_t kHeaderBytes = 18;
// Serves both as the size an extension area must state in its first two bytes and as the distance
// that locates its last byte, the attributes type.
constexpr std::size_t kExtensionBytes = 495;

// Where the footer text starts within the last `window` bytes, case-blind;
// npos when it is not there.
std::size_t FindFooterText(std::span<const std::uint8_t> data, std::size_t window) {
    // The not-found value is the span's dynamic extent, the largest size_t, so it can never equal
    // a real position. Callers must compare against it before doing arithmetic on the result.
    if (data.size() < kFooterTextLength) return std::span<const std::uint8_t>::extent;
    const std::size_t from = data.size() > window ? data.size() - window : 0;
    for (std::size_t at = from; at + kFooterTextLength <= data.size(); ++at) {
        std::size_t i = 0;
        while (i < kFooterTextLength) {
            std::uint8_t c = data[at + i];
            // Only the data byte is raised to upper case, so kFooterText itself must stay upper
            // case or nothing would match.
            if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
            if (c != static_cast<std::uint8_t>(kFooterText[i])) break;
            ++i;
        }
        if (i == kFooterTextLength) return at;
    }
    return std::span<const std::uint8_t>::extent;
}

// 5-bit channel to 8 bits: v x 8 + v mod 8 (0 gives 0, 31 gives 255).
constexpr std::uint8_t Expand5(std::uint32_t v) {
    // The remainder fills the three low bits: 20 gives 160 + 4 = 164.
    return static_cast<std::uint8_t>(v * 8 + v % 8);
}

// Blue sits in the lowest byte, so on a little-endian machine the value lies in memory as blue,
// green, red, alpha. The plain copy for 32-bit pixels in Converter::Row depends on that same
// layout.
inline std::uint32_t Bgra(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
    return b | g << 8 | r << 16 | a << 24;
}

// Blue is in bits 0 to 4, green in 5 to 9, red in 10 to 14. With `alpha` set, 0xFC00 gives red 255
// and alpha 0: the colour is kept even where the pixel is transparent. Without it the top bit is
// ignored and the result is opaque.
inline std::uint32_t From16(const std::uint8_t* p, bool alpha) {
    const std::uint32_t v = p[0] | std::uint32_t{p[1]} << 8;
    const std::uint32_t a = alpha && (v & 0x8000) ? 0 : 255;
    return Bgra(Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31), a);
}

// How one stored pixel becomes a blue-green-red-alpha value.
enum class PixelKind : std::uint8_t { Grey, GreyAlpha, Rgb15, Rgb16Alpha, Bgr, Bgra, Mapped };

// Converts stored pixels of one kind. The kind is chosen once per picture, so the switch runs per
// call rather than per pixel. Neither method checks lengths: the caller must have made sure that
// `src` holds n stored pixels and `dst` has room for n values.
struct Converter {
    PixelKind kind;
    const std::uint32_t* map;  // 256 entries for Mapped

    void Row(const std::uint8_t* src, std::uint32_t* dst, std::size_t n) const {
        switch (kind) {
            case PixelKind::Grey:
                for (std::size_t i = 0; i < n; ++i) dst[i] = Bgra(src[i], src[i], src[i], 255);
                break;
            case PixelKind::GreyAlpha:
                for (std::size_t i = 0; i < n; ++i, src += 2)
                    dst[i] = Bgra(src[0], src[0], src[0], src[1]);
                break;
            case PixelKind::Rgb15:
                for (std::size_t i = 0; i < n; ++i, src += 2) dst[i] = From16(src, false);
                break;
            case PixelKind::Rgb16Alpha:
                for (std::size_t i = 0; i < n; ++i, src += 2) dst[i] = From16(src, true);
                break;
            case PixelKind::Bgr:
                for (std::size_t i = 0; i < n; ++i, src += 3)
                    dst[i] = Bgra(src[0], src[1], src[2], 255);
                break;
            case PixelKind::Bgra:
                std::memcpy(dst, src, n * 4);
                break;
            case PixelKind::Mapped:
                for (std::size_t i = 0; i < n; ++i) dst[i] = map[src[i]];
                break;
        }
    }
    // Goes through Row so that a repeated pixel is converted exactly as a literal one.
    std::uint32_t One(const std::uint8_t* src) const {
        std::uint32_t v;
        Row(src, &v, 1);
        return v;
    }
};

bool IsMapped(std::uint8_t type) {
    return type == 1 || type == 9;
}
bool IsGrey(std::uint8_t type) {
    return type == 3 || type == 11;
}
// Meaningful only for a type ReadTgaInfo has accepted, where 9 or above can only be 9, 10 or 11.
bool IsRunLength(std::uint8_t type) {
    return type >= 9;
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::TooShort:
            return "the data is too short for a TGA";
        case Error::BadType:
            return "the TGA image type is not one the reader takes";
        case Error::BadSize:
            return "the TGA width or height is below 1";
        case Error::BadDepth:
            return "the TGA pixel depth does not fit its type";
        case Error::BadColorMap:
            return "the TGA colour map is missing or unusable";
        case Error::Truncated:
            return "the TGA ends before its picture does";
        case Error::RunPastRow:
            return "a run-length packet runs past the end of its row";
        case Error::BadOutput:
            return "the pixel buffer does not hold the picture";
        case Error::TooLarge:
            return "the picture is larger than allowed";
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return "unknown error";
}

// Lets a caller tell a picture refused for its size from data that is not a usable TGA.
bool IsOverLimit(Error e) {
    return e == Error::TooLarge;
}

// A window of 22 lets the 17 characters start 22 to 17 bytes before the end. A standard footer has
// them at 18, so a few stray or missing bytes at the end are tolerated.
bool HasFooter(std::span<const std::uint8_t> data) {
    return data.size() >= 24 && FindFooterText(data, 22) != std::span<const std::uint8_t>::extent;
}

// Each doubtful case answers true, so stored alpha is dropped only on the word of a well-formed
// extension area.
bool AlphaBitsUsed(std::span<const std::uint8_t> data) {
    if (data.size() <= 43) return true;
    constexpr std::size_t kWindow = 29;
    const std::size_t at = FindFooterText(data, kWindow);
    // The extension offset is the four bytes that begin 8 before the text, so those 8 must lie
    // inside the window too. With 1000 bytes the window starts at 971 and the text must start at
    // 979 or later; a standard footer has it at 982 and the offset at 974.
    if (at == std::span<const std::uint8_t>::extent || at < data.size() - kWindow + 8) return true;
    util::ByteReader r(data, at - 8);
    const std::uint32_t offset = r.U32LE();
    // Zero means there is no extension area. The sum is taken in 64 bits so that a large offset
    // cannot wrap round and pass, and the check must precede the reads at `offset`.
    if (offset == 0 || offset > 0x7FFFFFFF ||
        std::uint64_t{offset} + kExtensionBytes >= data.size())
        return true;
    util::ByteReader ext(data, offset);
    if (ext.U16LE() != kExtensionBytes) return true;
    return data[offset + kExtensionBytes - 1] > 2;
}

util::Result<Info, Error> ReadTgaInfo(std::span<const std::uint8_t> data,
                                      const codec::Limits& limits) {
    if (data.size() <= kHeaderBytes) return Error::TooShort;
    Info info;
    info.footer = HasFooter(data);
    util::ByteReader r(data);
    const std::uint8_t idLength = r.U8();
    const std::uint8_t mapType = r.U8();
    info.imageType = r.U8();
    // The 16-bit header fields are taken as signed, so a stored 40000 becomes negative and is
    // refused by the range checks below, as a width or height above 32767 is.
    const auto first = static_cast<std::int16_t>(r.U16LE());
    const auto length = static_cast<std::int16_t>(r.U16LE());
    info.mapEntryBits = r.U8();
    r.Skip(4);  // origin
    const auto width = static_cast<std::int16_t>(r.U16LE());
    const auto height = static_cast<std::int16_t>(r.U16LE());
    info.depth = r.U8();
    info.descriptor = r.U8();

    const std::uint8_t type = info.imageType;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return Error::BadType;
    if (width < 1 || height < 1) return Error::BadSize;
    info.width = static_cast<std::uint16_t>(width);
    info.height = static_cast<std::uint16_t>(height);
    switch (info.depth) {
        case 8:
            info.pixelBytes = 1;
            break;
        case 15:
        case 16:
            info.pixelBytes = 2;
            break;
        case 24:
            info.pixelBytes = 3;
            break;
        case 32:
            info.pixelBytes = 4;
            break;
        default:
            return Error::BadDepth;
    }
    if (IsMapped(type) && info.depth != 8) return Error::BadDepth;
    if (IsMapped(type) && mapType != 1) return Error::BadColorMap;

    std::size_t mapBytes = 0;
    // A map is checked and measured even when the image type does not use it, because its bytes
    // still lie between the header and the pixels.
    if (mapType == 1) {
        if (length < 1 || first < 0) return Error::BadColorMap;
        switch (info.mapEntryBits) {
            case 8:
            case 24:
            case 32:
                info.mapEntryBytes = info.mapEntryBits / 8;
                break;
            case 15:
            case 16:
                // Set by hand because 15 / 8 would give 1, while a 15-bit entry takes two bytes.
                info.mapEntryBytes = 2;
                break;
            default:
                return Error::BadColorMap;
        }
        info.mapFirst = static_cast<std::uint16_t>(first);
        info.mapLength = static_cast<std::uint16_t>(length);
        mapBytes = std::size_t{info.mapLength} * info.mapEntryBytes;
    }
    info.mapOffset = kHeaderBytes + idLength;
    info.pixelOffset = info.mapOffset + mapBytes;
    std::uint64_t required = info.pixelOffset;
    // The packed size of run-length rows is unknown before decoding, so only plain rows are
    // counted here and DecodeTga checks the packets as it goes. A plain 100 x 50 picture at 24
    // bits, with no ID or map but with a footer, needs 18 + 15000 + 26 = 15044 bytes.
    if (!IsRunLength(type)) required += std::uint64_t{info.pixelBytes} * info.width * info.height;
    if (info.footer) required += kFooterBytes;
    if (data.size() < required) return Error::Truncated;
    // Comes after the format checks, so TooLarge is reported only for data that has passed them.
    if (!limits.SizeFits(info.width, info.height)) return Error::TooLarge;

    info.topDown = (info.descriptor & 0x20) != 0;
    info.rightToLeft = (info.descriptor & 0x10) != 0;
    const bool alphaBits = (info.descriptor & 0x0F) != 0;
    // Grey is left out because its second byte is a whole alpha channel, not a top bit. Map
    // entries, below, are judged without looking at the descriptor's alpha bits.
    if (info.depth == 16 && alphaBits && !IsGrey(type)) info.pixelAlpha = AlphaBitsUsed(data);
    if (IsMapped(type) && (info.mapEntryBits == 16 || info.mapEntryBits == 32))
        info.mapAlpha = AlphaBitsUsed(data);
    return info;
}

// Rows are written as they are decoded, so after Truncated or RunPastRow the earlier rows are
// already in `out`.
Error DecodeTga(std::span<const std::uint8_t> data, const Info& info, codec::PixelSpan out) {
    if (!out.Holds(info.width, info.height)) return Error::BadOutput;
    if (info.pixelOffset > data.size()) return Error::Truncated;

    // Zeroed and full-sized, so any pixel byte is a valid index and values the map does not cover
    // come out as four zero bytes.
    std::uint32_t map[256] = {};
    Converter convert{PixelKind::Bgra, map};
    if (IsMapped(info.imageType)) {
        const std::uint8_t eb = info.mapEntryBytes;
        if (std::size_t{info.mapLength} * eb > data.size() - info.mapOffset)
            return Error::Truncated;
        const std::uint8_t* entries = data.data() + info.mapOffset;
        // Stops at 255 even if the map goes on: first entry 250 with length 10 fills 250 to 255
        // and ignores the last four entries. With first entry 16, pixel value 18 takes stored
        // entry 2.
        for (std::uint32_t v = info.mapFirst; v < 256 && v - info.mapFirst < info.mapLength; ++v) {
            const std::uint8_t* e = entries + std::size_t{v - info.mapFirst} * eb;
            switch (info.mapEntryBits) {
                case 8:
                    map[v] = Bgra(e[0], e[0], e[0], 255);
                    break;
                case 15:
                    map[v] = From16(e, false);
                    break;
                case 16:
                    map[v] = From16(e, info.mapAlpha);
                    break;
                case 24:
                    map[v] = Bgra(e[0], e[1], e[2], 255);
                    break;
                default:
                    map[v] = Bgra(e[0], e[1], e[2], info.mapAlpha ? e[3] : 255);
                    break;
            }
        }
        convert.kind = PixelKind::Mapped;
    } else if (info.depth == 8) {
        convert.kind = PixelKind::Grey;
    } else if (info.pixelBytes == 2) {
        // Depth 15 lands here as well; pixelAlpha is set only for depth 16, so 15-bit colours stay
        // opaque.
        convert.kind = IsGrey(info.imageType) ? PixelKind::GreyAlpha
                       : info.pixelAlpha      ? PixelKind::Rgb16Alpha
                                              : PixelKind::Rgb15;
    } else if (info.pixelBytes == 3) {
        // Four-byte pixels match no branch and keep the Bgra kind given at the start, with their
        // alpha copied as stored.
        convert.kind = PixelKind::Bgr;
    }

    const std::size_t width = info.width;
    const std::size_t bpp = info.pixelBytes;
    const std::size_t rowBytes = width * bpp;
    // Right-to-left rows are decoded here in stored order and then mirrored into the output, so
    // the packet code needs no backward case.
    std::vector<std::uint32_t> reversed(info.rightToLeft ? width : 0);
    const std::uint8_t* src = data.data() + info.pixelOffset;
    std::size_t left = data.size() - info.pixelOffset;
    const bool runLength = IsRunLength(info.imageType);
    for (std::uint32_t r = 0; r < info.height; ++r) {
        // Without the top-down flag the first stored row is the bottom one: with height 10, r = 0
        // writes row 9.
        const std::uint32_t y = info.topDown ? r : info.height - 1 - r;
        auto* row = reinterpret_cast<std::uint32_t*>(out.Row(y));
        std::uint32_t* dst = info.rightToLeft ? reversed.data() : row;
        if (!runLength) {
            if (left < rowBytes) return Error::Truncated;
            convert.Row(src, dst, width);
            src += rowBytes;
            left -= rowBytes;
        } else {
            std::size_t x = 0;
            while (x < width) {
                if (left < 1) return Error::Truncated;
                const std::uint8_t header = *src++;
                --left;
                // The low seven bits hold the count less one, giving 1 to 128 pixels: 0x85 repeats
                // one pixel 6 times, 0x05 is followed by 6 separate pixels.
                const std::size_t count = (header & 0x7Fu) + 1;
                // Must come before either branch writes, as it is what keeps the fill and the
                // conversion inside the row.
                if (count > width - x) return Error::RunPastRow;
                if (header & 0x80) {
                    if (left < bpp) return Error::Truncated;
                    const std::uint32_t v = convert.One(src);
                    std::fill(dst + x, dst + x + count, v);
                    src += bpp;
                    left -= bpp;
                } else {
                    if (left / bpp < count) return Error::Truncated;
                    convert.Row(src, dst + x, count);
                    src += count * bpp;
                    left -= count * bpp;
                }
                x += count;
            }
        }
        if (info.rightToLeft) std::reverse_copy(reversed.begin(), reversed.end(), row);
    }
    return Error::None;
}

}  // namespace tga
