// BMP headers, the plain 32-bit copy, the decoder of the other variants and
// the writer's header. Every offset read is tested against the data first.
#include "imaging/codecs/bmp_decode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "util/byte_reader.h"

namespace bmp {

namespace {

// Little-endian fields at an offset; 0 past the end (every caller has
// tested the size first).
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    return util::ByteReader(d, at).U16LE();
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
    return util::ByteReader(d, at).U32LE();
}
// A pixel's bytes inside a row whose bounds Parse has checked.
std::uint32_t PixelLE(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    // Starting at the last byte leaves the first one lowest: the bytes 34 12 (hex) give 0x1234.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    // Put16 drops everything above 16 bits, so the whole value can be passed for the low half.
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Serves both as the alpha byte that Bgra adds to a colour and as the colour of pixels the file
// does not define.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Values not listed, such as 4 and 5, fall to the default case of DepthFits and end as Unsupported
// in Parse.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

constexpr std::uint32_t kCoreHeader = 12;  // OS/2 1.x and Windows 2.x
constexpr std::uint32_t kInfoHeader = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kOs2InfoHeader =
    64;  // OS/2 2.x: compression 3 and 4 mean Huffman and RLE24

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    static Channel Of(std::uint32_t mask) {
        Channel c;
        c.mask = mask;
        // An absent mask leaves max at 0, which Scale turns into channel value 0. Going on would
        // shift by countr_zero(0), which is 32 and undefined for a 32-bit value.
        if (mask == 0) return c;
        c.shift = std::countr_zero(mask);
        // The width runs up to the highest set bit, so gaps inside a mask count too. 0x7C00 gives
        // shift 10, width 5 and max 31.
        const int width = std::bit_width(mask >> c.shift);
        // A full 32-bit mask needs its own case because 1u << 32 is undefined.
        c.max = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        return c;
    }
    std::uint32_t Scale(std::uint32_t v) const {
        if (max == 0) return 0;
        // Held in 64 bits because a wide mask times 255 would overflow 32.
        const std::uint64_t x = (v & mask) >> shift;
        // Adding half of max rounds to nearest: the 5-bit value 16 becomes (16 * 255 + 15) / 31 =
        // 132, and 31 becomes 255.
        return static_cast<std::uint32_t>((x * 255 + max / 2) / max);
    }
};

// What Parse hands to the row decoders. After a successful Parse the height is positive, with the
// file's row order kept in topDown, and stride is the padded length of an uncompressed row in
// bytes.
struct Layout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t palette[256] = {};  // BGRA, opaque
    std::uint32_t paletteCount = 0;
    Channel red, green, blue;
    std::uint64_t stride = 0;
};

// Each channel must already be within 0 to 255, or it would spill into its neighbour. Scale and
// single file bytes both keep to that.
std::uint32_t Bgra(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return b | (g << 8) | (r << 16) | kOpaqueBlack;
}

Error ReadMasks(std::span<const std::uint8_t> d, Layout& l) {
    if (l.compression == kRgb) {
        const bool five = l.bitCount == 16;
        // Without masks in the file, 16-bit pixels have five bits per channel with the top bit
        // unused, and 32-bit pixels have one byte per channel.
        l.red = Channel::Of(five ? 0x7C00 : 0xFF0000);
        l.green = Channel::Of(five ? 0x03E0 : 0x00FF00);
        l.blue = Channel::Of(five ? 0x001F : 0x0000FF);
        return Error::None;
    }
    // The masks follow a 40-byte header, or are its own fields in V2 and later.
    if (54 + 12 > d.size()) return Error::Truncated;
    // Just the three colour masks are read. An alpha mask is ignored, as Bgra makes each pixel
    // opaque.
    l.red = Channel::Of(U32(d, 54));
    l.green = Channel::Of(U32(d, 58));
    l.blue = Channel::Of(U32(d, 62));
    return Error::None;
}

Error ReadPalette(std::span<const std::uint8_t> d, std::uint32_t headerSize, std::uint32_t used,
                  Layout& l) {
    if (l.bitCount > 8) return Error::None;
    const std::uint32_t full = 1u << l.bitCount;
    // A stored count of 0 or one too large means the full table. At 4 bits, 0 and 300 both give 16
    // entries, while 10 gives 10. This also keeps the count within the 256 slots of Layout.
    const std::uint32_t count = used != 0 && used < full ? used : full;
    // The header size comes from the file and may be close to 2^32, so the sum is taken in 64
    // bits.
    std::uint64_t at = 14 + std::uint64_t{headerSize};
    if (headerSize == kInfoHeader && l.compression == kBitFields) at += 12;
    if (headerSize == kInfoHeader && l.compression == kAlphaBitFields) at += 16;
    const std::uint32_t entry = headerSize == kCoreHeader ? 3 : 4;
    // The offset is tested first so that the subtraction cannot wrap. An 8-bit core bitmap with
    // 256 entries of 3 bytes needs 26 + 768 = 794 bytes.
    if (at > d.size() || std::uint64_t{count} * entry > d.size() - at) return Error::Truncated;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &d[at + std::uint64_t{i} * entry];
        // Entries are stored blue, green, red; the fourth byte of the longer form is not used.
        l.palette[i] = Bgra(p[2], p[1], p[0]);
    }
    l.paletteCount = count;
    return Error::None;
}

// Later code relies on this pairing: DecodeRle picks its index size from the compression alone,
// and the default case of DecodeRows can take the depth to be 32.
bool DepthFits(std::uint32_t compression, std::uint16_t bits) {
    switch (compression) {
        case kRgb:
            return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                   bits == 32;
        case kRle8:
            return bits == 8;
        case kRle4:
            return bits == 4;
        case kBitFields:
        case kAlphaBitFields:
            return bits == 16 || bits == 32;
        default:
            return false;
    }
}

// Checks what the row decoders depend on, so they can index the data without testing it again.
// DecodeRle is the exception: its codes can be tested only as they are read.
Error Parse(std::span<const std::uint8_t> d, const codec::Limits& limits, Layout& l) {
    // 18 bytes cover the file header and the 4-byte header size that is read next.
    if (d.size() < 18 || d[0] != 'B' || d[1] != 'M') return Error::NotBmp;
    const std::uint32_t headerSize = U32(d, 14);
    std::uint32_t used = 0;
    std::uint16_t planes = 0;
    if (headerSize == kCoreHeader) {
        if (d.size() < 26) return Error::Truncated;
        // Core sizes are unsigned 16-bit values, so the height cannot be negative and such a
        // bitmap is bottom-up.
        l.width = U16(d, 18);
        l.height = U16(d, 20);
        planes = U16(d, 22);
        l.bitCount = U16(d, 24);
        l.compression = kRgb;
    } else if (headerSize >= kInfoHeader) {
        if (d.size() < 54) return Error::Truncated;
        l.width = static_cast<std::int32_t>(U32(d, 18));
        l.height = static_cast<std::int32_t>(U32(d, 22));
        planes = U16(d, 26);
        l.bitCount = U16(d, 28);
        l.compression = U32(d, 30);
        used = U32(d, 46);
        if (headerSize == kOs2InfoHeader && l.compression >= kBitFields) return Error::Unsupported;
    } else {
        return Error::BadHeader;
    }
    // INT32_MIN is refused because it has no positive counterpart and negating it below would
    // overflow.
    if (l.width < 1 || l.height == 0 || l.height == INT32_MIN) return Error::BadSize;
    if (planes != 1) return Error::BadHeader;
    if (!DepthFits(l.compression, l.bitCount)) {
        // A known compression with a depth it cannot have is a broken header; other refused values
        // are reported as Unsupported.
        return l.compression <= kRle4 || l.compression == kBitFields ? Error::BadHeader
                                                                     : Error::Unsupported;
    }
    l.topDown = l.height < 0;
    if (l.topDown) {
        // Run-length data is bottom-up by definition.
        if (l.compression == kRle8 || l.compression == kRle4) return Error::BadHeader;
        l.height = -l.height;
    }
    // Tested after the sign is removed, since a negative height cast to unsigned would look
    // enormous.
    if (!limits.SizeFits(static_cast<std::uint32_t>(l.width), static_cast<std::uint32_t>(l.height)))
        return Error::TooLarge;
    l.dataOffset = U32(d, 10);
    // From here on the offset lies inside the data, so the subtraction below and the end - pos in
    // DecodeRle cannot wrap.
    if (l.dataOffset >= d.size()) return Error::Truncated;
    Error e = ReadPalette(d, headerSize, used, l);
    if (e != Error::None) return e;
    if (l.bitCount >= 16) {
        e = ReadMasks(d, l);
        if (e != Error::None) return e;
    }
    // Rows are padded to whole 32-bit units. Ten 4-bit pixels are 40 bits, (40 + 31) / 32 = 2
    // units, so 8 bytes.
    l.stride = ((std::uint64_t{static_cast<std::uint32_t>(l.width)} * l.bitCount + 31) / 32) * 4;
    // The length of run-length data is not known in advance, so only the other forms can be tested
    // here. The last row must have its padding too.
    if (l.compression != kRle8 && l.compression != kRle4 &&
        l.stride * static_cast<std::uint32_t>(l.height) > d.size() - l.dataOffset) {
        return Error::Truncated;
    }
    return Error::None;
}

// Pixels may hold indexes beyond a shortened palette; those become opaque black.
std::uint32_t PaletteColor(const Layout& l, std::uint32_t index) {
    return index < l.paletteCount ? l.palette[index] : kOpaqueBlack;
}

void DecodeRows(std::span<const std::uint8_t> d, const Layout& l, std::uint8_t* pixels) {
    const std::size_t outRow = static_cast<std::size_t>(l.width) * 4;
    for (std::int32_t r = 0; r < l.height; ++r) {
        const std::uint8_t* src = d.data() + l.dataOffset + l.stride * r;
        // Output rows run bottom-up, so a top-down file is flipped: with height 3, file rows 0, 1,
        // 2 go to output rows 2, 1, 0.
        const std::int32_t y = l.topDown ? l.height - 1 - r : r;
        std::uint8_t* out = pixels + outRow * y;
        for (std::int32_t x = 0; x < l.width; ++x, out += 4) {
            std::uint32_t px;
            switch (l.bitCount) {
                case 1:
                case 2:
                case 4:
                case 8: {
                    const std::uint64_t bit =
                        std::uint64_t{static_cast<std::uint32_t>(x)} * l.bitCount;
                    const std::uint32_t mask = (1u << l.bitCount) - 1;
                    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3
                    // starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, so the low half is taken.
                    px = PaletteColor(l, (src[bit >> 3] >> (8 - l.bitCount - (bit & 7))) & mask);
                    break;
                }
                case 16: {
                    const std::uint32_t v = PixelLE(src + 2 * x, 2);
                    px = Bgra(l.red.Scale(v), l.green.Scale(v), l.blue.Scale(v));
                    break;
                }
                case 24:
                    px = Bgra(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                    break;
                default: {
                    const std::uint32_t v = PixelLE(src + 4 * x, 4);
                    px = Bgra(l.red.Scale(v), l.green.Scale(v), l.blue.Scale(v));
                    break;
                }
            }
            std::memcpy(out, &px, 4);
        }
    }
}

// RLE8 and RLE4 (bottom-up only). Runs past the right edge or the top are
// dropped; data that ends before its end-of-bitmap code keeps what it drew.
void DecodeRle(std::span<const std::uint8_t> d, const Layout& l, std::uint8_t* pixels) {
    const bool four = l.compression == kRle4;
    // 64-bit positions leave room for runs and deltas to move far outside the picture without
    // wrapping back into it.
    std::uint64_t x = 0, y = 0;
    const std::uint64_t w = static_cast<std::uint32_t>(l.width);
    const std::uint64_t h = static_cast<std::uint32_t>(l.height);
    auto put = [&](std::uint32_t index) {
        if (x < w && y < h) {
            const std::uint32_t px = PaletteColor(l, index);
            std::memcpy(pixels + (y * w + x) * 4, &px, 4);
        }
        // The position advances even when nothing was drawn, so that later codes stay relative to
        // the right place.
        ++x;
    };
    // How many of the next `n` indexes land inside the picture: the rest only
    // move the position, so a file of long runs past the row's end costs no
    // more than its picture.
    auto inside = [&](std::uint32_t n) -> std::uint32_t {
        if (x >= w || y >= h) return 0;
        // With width 10 and x = 8, a run of 5 yields 2. The caller then adds the other 3, so x
        // ends at 13 and does not continue on the next row.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, w - x));
    };
    std::size_t pos = l.dataOffset;
    const std::size_t end = d.size();
    // pos never exceeds end, which keeps the unsigned difference valid. Reaching the top ends
    // decoding even without an end code.
    while (end - pos >= 2 && y < h) {
        const std::uint8_t count = d[pos];
        const std::uint8_t value = d[pos + 1];
        pos += 2;
        if (count != 0) {
            const std::uint32_t n = inside(count);
            for (std::uint32_t i = 0; i < n; ++i) {
                // A 4-bit run alternates the two halves of its byte, high half first: count 5 with
                // value 0x12 draws 1, 2, 1, 2, 1.
                put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            }
            x += count - n;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (end - pos < 2) break;
            // Both delta bytes are unsigned, so the position moves right and up only. Skipped
            // pixels keep the black that DecodeVariant filled in.
            x += d[pos];
            y += d[pos + 1];
            pos += 2;
        } else {  // absolute run of `value` indexes, padded to 16 bits
            // Two 4-bit indexes share a byte, rounded up: 5 indexes take 3 bytes, and the padding
            // below makes that 4.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            // A run cut short by the end of the data is not drawn in part.
            if (bytes > end - pos) break;
            const std::uint32_t n = inside(value);
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t b = d[pos + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? b >> 4 : b & 15) : b);
            }
            x += value - n;
            // The full stored length is skipped even if drawing was clipped, or the next code
            // would be read from the middle of this run.
            pos += bytes + (bytes & 1);
            // The last padding byte may be absent. Without the clamp, end - pos would wrap and the
            // loop would read on past the data.
            if (pos > end) pos = end;
        }
    }
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NotBmp:
            return "not a bitmap";
        case Error::BadSize:
            return "a width below 1 or a height of 0";
        case Error::BadHeader:
            return "a header, plane count or mask that cannot be used";
        case Error::Unsupported:
            return "a compression this reader leaves to the platform";
        case Error::Truncated:
            return "the headers, palette or rows run past the end of the data";
        case Error::BadOutput:
            return "the picture's memory does not match its size";
        case Error::TooLarge:
            return "the picture is larger than allowed";
    }
    return "?";
}

// Tests no more than the signature and length; the values are raw, and a negative height keeps its
// sign. `f` is left untouched on failure.
bool ReadFields(std::span<const std::uint8_t> data, Fields& f) {
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
    f.dataOffset = U32(data, 10);
    f.width = static_cast<std::int32_t>(U32(data, 18));
    f.height = static_cast<std::int32_t>(U32(data, 22));
    f.bitCount = U16(data, 28);
    f.compression = U32(data, 30);
    return true;
}

bool IsPlain32(std::span<const std::uint8_t> data, const Fields& f) {
    if (f.bitCount != 32 || f.compression != 0) return false;
    if (f.width < 1 || f.height == 0 || f.height == INT32_MIN) return false;
    const std::uint64_t rows =
        static_cast<std::uint64_t>(f.height < 0 ? -std::int64_t{f.height} : f.height);
    // Rows of 32-bit pixels need no padding. Even the largest width and height, 2^31 - 1 each,
    // keep this product below 2^64.
    const std::uint64_t bytes = std::uint64_t{static_cast<std::uint32_t>(f.width)} * 4 * rows;
    return f.dataOffset <= data.size() && bytes <= data.size() - f.dataOffset;
}

Error CopyPlain32(std::span<const std::uint8_t> data, const Fields& f, codec::PixelSpan out) {
    // Repeats the full test, so the copies below stay within the data whatever the caller checked.
    if (!IsPlain32(data, f)) return Error::Truncated;
    const auto rowsHigh =
        static_cast<std::uint32_t>(f.height < 0 ? -std::int64_t{f.height} : f.height);
    if (!out.Holds(static_cast<std::uint32_t>(f.width), rowsHigh)) return Error::BadOutput;
    std::uint8_t* const pixels = out.bits;
    const std::size_t rowBytes = static_cast<std::size_t>(f.width) * 4;
    const std::uint8_t* src = data.data() + f.dataOffset;
    if (f.height > 0) {
        // A positive height means the file has the same bottom-up order as the output, so one copy
        // does it. Alpha bytes come across unchanged.
        std::memcpy(pixels, src, rowBytes * static_cast<std::size_t>(f.height));
        return Error::None;
    }
    const std::size_t rows = static_cast<std::size_t>(-std::int64_t{f.height});
    for (std::size_t r = 0; r < rows; ++r) {
        // A top-down file is reversed: of three rows, file row 0 lands in output row 2.
        std::memcpy(pixels + (rows - 1 - r) * rowBytes, src + r * rowBytes, rowBytes);
    }
    return Error::None;
}

Error ProbeVariant(std::span<const std::uint8_t> data, const codec::Limits& limits, Geometry& g) {
    Layout l;
    const Error e = Parse(data, limits, l);
    // The geometry is written on success alone, with the height already made positive.
    if (e == Error::None) g = {l.width, l.height};
    return e;
}

Error DecodeVariant(std::span<const std::uint8_t> data, const codec::Limits& limits,
                    codec::PixelSpan out) {
    Layout l;
    const Error e = Parse(data, limits, l);
    if (e != Error::None) return e;
    // The decoders write through a bare pointer, so the buffer must be matched to the parsed size
    // before they start.
    if (!out.Holds(static_cast<std::uint32_t>(l.width), static_cast<std::uint32_t>(l.height)))
        return Error::BadOutput;
    std::uint8_t* const pixels = out.bits;
    if (l.compression == kRle8 || l.compression == kRle4) {
        const std::size_t count =
            static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height);
        // Run-length data may skip pixels or end early, so the picture starts opaque black.
        // DecodeRows sets each pixel itself and needs no fill.
        for (std::size_t i = 0; i < count; ++i) std::memcpy(pixels + i * 4, &kOpaqueBlack, 4);
        DecodeRle(data, l, pixels);
    } else {
        DecodeRows(data, l, pixels);
    }
    return Error::None;
}

void WriteHeader(std::uint8_t (&out)[54], std::int32_t width, std::int32_t height,
                 std::uint16_t bitCount, std::uint32_t pixelBytes) {
    // Fields not set below stay 0, among them the compression, which therefore reads as
    // uncompressed.
    std::memset(out, 0, sizeof out);
    out[0] = 'B';
    out[1] = 'M';
    // The sum must fit 32 bits; SaveAsBMP tests that before calling.
    Put32(&out[2], 54 + pixelBytes);
    Put32(&out[10], 54);
    Put32(&out[14], 40);
    Put32(&out[18], static_cast<std::uint32_t>(width));
    // A positive height declares the rows bottom-up, so the pixel data written after the header
    // has to be in that order.
    Put32(&out[22], static_cast<std::uint32_t>(height));
    Put16(&out[26], 1);
    Put16(&out[28], bitCount);
    Put32(&out[34], pixelBytes);
}

}  // namespace bmp
