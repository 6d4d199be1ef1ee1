// The ICO / CUR reader: the directory checks, the entry choice and the
// bitmap entries' colour bits and masks.
#include "imaging/codecs/ico_decode.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "util/byte_reader.h"

namespace ico {

namespace {

// Reads icon and cursor files in three steps that a caller runs in order. ReadIcoInfo checks the
// directory and corrects each entry from the data it points to, ChooseEntry picks the entry
// closest to a wanted size and depth, and DecodeIcoBitmap turns a bitmap entry into premultiplied
// blue-green-red-alpha pixels. PNG entries are recognised and measured but not decoded. Sizes and
// bit counts come from the Entry throughout, so the corrections made in the first step steer the
// other two.
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::int32_t kNoScore = -10000;

// Bytes per row padded to 4.
std::uint64_t Stride(std::uint32_t bits, std::uint32_t width) {
    // Rounds the row up to whole 32-bit units: 33 pixels of 1 bit become 64 bits, or 8 bytes. The
    // 64-bit arithmetic keeps wide rows from overflowing.
    return ((std::uint64_t{width} * bits + 31) & ~std::uint64_t{31}) / 8;
}

// A PNG entry: its IHDR size replaces the directory's, its depth gives a
// missing bit count.
bool CheckPngEntry(std::span<const std::uint8_t> data, Entry& e) {
    // Set before the checks, so the mark tells what the entry looked like even when it is then
    // rejected.
    e.pngMark = kPngEntry;
    util::ByteReader r(data, e.offset);
    const std::span<const std::uint8_t> signature = r.Bytes(8);
    // Skips the chunk's length field, which stands between the signature and the chunk's name.
    r.Skip(4);
    const std::span<const std::uint8_t> ihdr = r.Bytes(4);
    const std::uint32_t width = r.U32BE();
    const std::uint32_t height = r.U32BE();
    const std::uint8_t depth = r.U8();
    const std::uint8_t colorType = r.U8();
    // Failed() is tested first because the spans are only worth comparing when all the reads
    // succeeded.
    if (r.Failed() || std::memcmp(signature.data(), kPngSignature, 8) != 0 ||
        std::memcmp(ihdr.data(), "IHDR", 4) != 0) {
        return false;
    }
    // A directory byte cannot hold 256, so 0 stands for it. For any other size outside 1 to 255
    // the byte keeps the directory's value and the bit count is cleared, which makes the code
    // below take it from the PNG header.
    auto side = [&](std::uint32_t v, std::uint8_t& byte) {
        if (v == 256) {
            byte = 0;
        } else if (v >= 1 && v <= 255) {
            byte = static_cast<std::uint8_t>(v);
        } else {
            e.bitCount = 0;
        }
    };
    side(width, e.width);
    side(height, e.height);
    if (e.bitCount == 0) {
        // 16-bit channels count as 32 bits whatever the colour type. Grey and palette images fall
        // through to their own depth, so a palette PNG of depth 8 gives 8.
        if (depth == 16) {
            e.bitCount = 32;
        } else if (colorType == 2) {
            e.bitCount = 24;
        } else if (colorType == 4 || colorType == 6) {
            e.bitCount = 32;
        } else {
            e.bitCount = depth;
        }
    }
    return e.bitCount > 0;
}

bool CheckEntry(std::span<const std::uint8_t> data, Entry& e) {
    e.pngMark = kBitmapEntry;
    // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that
    // could overflow.
    if (e.offset > data.size() || e.bytes > data.size() - e.offset) return false;
    util::ByteReader r(data, e.offset);
    // Byte 14 serves both formats. In a bitmap header the bit count stands there; in a PNG the 8
    // signature bytes, 4 length bytes and "IH" come before it, so the word reads "DR".
    r.Skip(14);
    const std::uint16_t word = r.U16LE();
    if (r.Failed()) return false;
    if (word == ('D' | 'R' << 8)) return CheckPngEntry(data, e);
    if (word != 0) {
        // The bitmap's own header overrides the count given in the directory.
        e.bitCount = word;
        return true;
    }
    return e.bitCount != 0;  // the directory's count stands in for the header's
}

// Packs blue into the lowest byte, so on a little-endian machine copying the number to memory
// yields the bytes blue, green, red, alpha.
std::uint32_t Bgra(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
    return b | g << 8 | r << 16 | a << 24;
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NotIcon:
            return "not an icon or cursor file";
        case Error::Truncated:
            return "the icon directory runs past the data";
        case Error::BadEntry:
            return "an icon entry is damaged";
        case Error::NoEntry:
            return "no icon entry can be chosen";
        case Error::Unsupported:
            return "the icon entry's bitmap is of a kind the reader does not decode";
        case Error::DataOutside:
            return "the icon entry's pixels lie outside its data";
        case Error::BadOutput:
            return "the pixel buffer does not hold the picture";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

util::Result<Info, Error> ReadIcoInfo(std::span<const std::uint8_t> data) {
    if (data.size() < kHeaderBytes) return Error::NotIcon;
    util::ByteReader r(data);
    const std::uint16_t reserved = r.U16LE();
    Info info;
    info.type = r.U16LE();
    const std::uint16_t count = r.U16LE();
    if (reserved != 0 || count < 1 || (info.type != 1 && info.type != 2)) return Error::NotIcon;
    // Two entries end the directory at 6 + 2 * 16 = 38 bytes.
    const std::uint64_t directoryEnd = kHeaderBytes + std::uint64_t{kEntryBytes} * count;
    if (data.size() < directoryEnd) return Error::Truncated;
    try {
        info.entries.resize(count);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    // Summed in 64 bits, so 65535 entries of up to 4 GB each cannot overflow. The file must be at
    // least as long as the directory and all entry sizes together; entries that share bytes are
    // counted separately.
    std::uint64_t total = directoryEnd;
    for (Entry& e : info.entries) {
        e.width = r.U8();
        e.height = r.U8();
        e.colorCount = r.U8();
        e.reserved = r.U8();
        r.Skip(2);  // planes: the reader keeps its PNG mark there
        e.bitCount = r.U16LE();
        e.bytes = r.U32LE();
        e.offset = r.U32LE();
        total += e.bytes;
    }
    if (data.size() < total) return Error::Truncated;
    bool allPassed = true;
    // The call stands left of && so that it runs for every entry, even after one has failed. A
    // single bad entry rejects the whole file.
    for (Entry& e : info.entries) allPassed = CheckEntry(data, e) && allPassed;
    if (!allPassed) return Error::BadEntry;
    return info;
}

// Returns an index into `info.entries`, or -1 when there are none or the only one has no bit
// count. ReadIcoInfo rejects entries whose count stays 0, so such entries can only come from an
// Info filled in some other way.
std::int32_t ChooseEntry(const Info& info, std::int32_t width, std::int32_t height,
                         std::int32_t bitDepth) {
    const std::vector<Entry>& entries = info.entries;
    if (entries.empty()) return -1;
    // A lone entry is taken whatever its size or depth.
    if (entries.size() == 1) return entries[0].bitCount != 0 ? 0 : -1;
    if (width < 1) width = 32;
    if (height < 1) height = 32;
    std::vector<std::int32_t> score(entries.size(), 0);
    std::vector<bool> scored(entries.size(), false);
    std::int32_t best = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.bitCount == 0) continue;
        scored[i] = true;
        if (e.bitCount > 32) {
            score[i] = kNoScore;
            continue;
        }
        std::int32_t dw = Width(e) - width;
        // Shortfalls count double and stay negative, so small entries sink below zero and drop out
        // of the first choice. For 32 x 32 at 32 bits, a 48 x 48 entry of 32 bits scores 16 + 16 =
        // 32, a 32 x 32 entry of 8 bits scores 24 and wins, and a 16 x 16 entry of 32 bits scores
        // -64.
        if (dw < 0) dw *= 2;
        std::int32_t dh = Height(e) - height;
        if (dh < 0) dh *= 2;
        score[i] = dw + dh + std::abs(bitDepth - e.bitCount);
        // An exact match in size and depth scores 0 and ends the search.
        if (score[i] == 0) return static_cast<std::int32_t>(i);
        if (score[i] > 0 && score[i] < -kNoScore && (best < 0 || score[i] < score[best]))
            best = static_cast<std::int32_t>(i);
    }
    if (best >= 0) return best;
    // Nothing large enough (or everything too deep): the least short of it.
    std::int32_t bestScore = -kNoScore;
    // Runs from the last entry to the first with a strict comparison, so the later of two equals
    // is kept. For 32 x 32 at 32 bits, entries of 16 x 16 and 24 x 24 at 32 bits scored -64 and
    // -32, so the second wins with 32.
    for (std::size_t k = entries.size(); k-- > 0;) {
        const std::int32_t first = scored[k] ? std::abs(score[k]) : 0;
        const std::int32_t s =
            first + std::abs(32 - static_cast<std::int32_t>(entries[k].bitCount));
        if (s < bestScore) {
            bestScore = s;
            best = static_cast<std::int32_t>(k);
        }
    }
    // Entries deeper than 32 bits total more than 10000 and cannot win above; if nothing else did,
    // the first entry is returned.
    return best >= 0 ? best : 0;
}

// Infers the palette's length from what remains of the entry once header, colour rows and mask
// rows are taken off. A 32 x 32 entry of 4 bits with 744 bytes leaves 744 - 512 - 128 - 40 = 64
// bytes, or 16 colours. The result is 0 for deeper entries and when nothing is left.
std::int32_t ColorCount(std::span<const std::uint8_t> data, const Entry& e) {
    if (e.bitCount > 8 || e.offset >= data.size()) return 0;
    const auto w = static_cast<std::uint32_t>(Width(e));
    const auto h = static_cast<std::uint32_t>(Height(e));
    // The header size is taken from its lowest byte alone. The sum is signed so that an entry too
    // small for its pixels goes negative and gives 0 instead of wrapping.
    const std::int64_t left = std::int64_t{e.bytes} -
                              static_cast<std::int64_t>(Stride(e.bitCount, w) * h) -
                              static_cast<std::int64_t>(Stride(1, w) * h) - data[e.offset];
    return left > 0 ? static_cast<std::int32_t>(left / 4) : 0;
}

// The result counts from the start of the file, not of the entry. It assumes a palette of full
// length even if fewer colours are stored: 4 bits and a 40-byte header put the pixels 40 + 64 =
// 104 bytes into the entry.
std::int64_t ColorByteOffset(std::span<const std::uint8_t> data, const Entry& e) {
    util::ByteReader r(data, e.offset);
    const std::uint32_t headerSize = r.U32LE();
    std::int64_t at = std::int64_t{e.offset} + headerSize;
    if (e.bitCount < 16) at += std::int64_t{4} << e.bitCount;
    return at;
}

// Mask row n belongs to output row n, with no flip. `mask` must hold out.height rows of `rowBytes`
// bytes each.
void ApplyMask(const std::uint8_t* mask, std::size_t rowBytes, codec::PixelSpan out) {
    for (std::uint32_t row = 0; row < out.height; ++row) {
        const std::uint8_t* m = mask + std::size_t{row} * rowBytes;
        std::uint8_t* px = out.bits + std::size_t{row} * out.width * 4;
        for (std::uint32_t x = 0; x < out.width; ++x, px += 4) {
            // The leftmost pixel is the top bit, so x = 10 tests 0x20 in byte 1. A set bit clears
            // the colour along with the alpha, as premultiplied pixels require; a clear bit keeps
            // the colour and makes it opaque.
            if (m[x >> 3] & (0x80 >> (x & 7))) {
                std::memset(px, 0, 4);
            } else {
                px[3] = 255;
            }
        }
    }
}

Error DecodeIcoBitmap(std::span<const std::uint8_t> data, const Entry& e, codec::PixelSpan out) {
    const auto width = static_cast<std::uint32_t>(Width(e));
    const auto height = static_cast<std::uint32_t>(Height(e));
    if (!out.Holds(width, height)) return Error::BadOutput;
    // Checked again because the caller passes the entry and the data separately, and everything
    // below indexes this part of the data.
    if (e.offset > data.size() || e.bytes > data.size() - e.offset) return Error::DataOutside;
    const std::span<const std::uint8_t> entry = data.subspan(e.offset, e.bytes);
    util::ByteReader r(entry);
    const std::uint32_t headerSize = r.U32LE();
    // The height in an icon's bitmap header covers the colour rows and the mask rows together, so
    // it is not the picture's height.
    r.Skip(8);  // width, height: the directory's stand
    r.Skip(4);  // planes, bit count: the entry's stands
    const std::uint32_t compression = r.U32LE();
    // The size must cover the 40-byte header and stay inside the entry. PNG data is normally
    // turned away here too, since its first four bytes read as a size of about 1.2 billion.
    if (r.Failed() || headerSize < kInfoHeaderBytes || headerSize > entry.size())
        return Error::Unsupported;
    const std::uint16_t bits = e.bitCount;
    if (compression != 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 &&
                             bits != 24 && bits != 32)) {
        return Error::Unsupported;
    }

    // Colour bits after a full palette; the mask at the end of the entry.
    const std::int64_t colorStart = ColorByteOffset(data, e) - e.offset;
    const std::uint64_t stride = Stride(bits, width);
    const std::uint64_t colorBytes = stride * height;
    // The start is tested before it is subtracted, so the unsigned difference cannot wrap.
    if (colorStart < 0 || static_cast<std::uint64_t>(colorStart) > entry.size() ||
        colorBytes > entry.size() - static_cast<std::uint64_t>(colorStart)) {
        return Error::DataOutside;
    }
    const std::uint64_t maskStride = Stride(1, width);
    const std::uint64_t maskBytes = maskStride * height;
    // 32-bit pixels carry their own alpha and need no mask, so a missing one is accepted.
    if (bits != 32 && maskBytes > entry.size()) return Error::DataOutside;

    // Zeroed in full, so an index beyond the stored colours gives black rather than an undefined
    // value.
    std::uint32_t palette[256] = {};
    if (bits <= 8) {
        const std::uint32_t full = 1u << bits;
        std::uint32_t count = static_cast<std::uint32_t>(ColorCount(data, e));
        // A count that is missing or larger than the depth can address falls back to the full
        // palette, which also keeps the loop within the array.
        if (count == 0 || count > full) count = full;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t at = headerSize + std::uint64_t{4} * i;
            if (at + 4 > entry.size()) break;
            // Alpha stays 0 here, and for 16 and 24 bits below, because ApplyMask settles it
            // afterwards.
            palette[i] = Bgra(entry[at], entry[at + 1], entry[at + 2], 0);
        }
    }

    const std::uint8_t* colors = entry.data() + colorStart;
    // Rows keep the order in which they are stored.
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* src = colors + row * stride;
        std::uint8_t* dst = out.bits + std::size_t{row} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, dst += 4) {
            std::uint32_t v;
            switch (bits) {
                case 1:
                case 2:
                case 4:
                case 8: {
                    const std::uint32_t bitPos = x * bits;
                    // Pixels are packed from the high bits down. At 4 bits, x = 0 gives shift 4
                    // and x = 1 gives shift 0 within the same byte.
                    const std::uint32_t shift = 8 - bits - (bitPos & 7);
                    v = palette[(src[bitPos >> 3] >> shift) & ((1u << bits) - 1)];
                    break;
                }
                case 16: {
                    const std::uint32_t p = src[2 * x] | std::uint32_t{src[2 * x + 1]} << 8;
                    // Copies the top three bits into the low ones so that the range is filled: 31
                    // becomes 248 + 7 = 255 and 0 stays 0. The pixel's highest bit is ignored.
                    auto five = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
                    v = Bgra(five(p & 31), five((p >> 5) & 31), five((p >> 10) & 31), 0);
                    break;
                }
                case 24:
                    v = Bgra(src[3 * x], src[3 * x + 1], src[3 * x + 2], 0);
                    break;
                default: {
                    const std::uint8_t* p = src + 4 * x;
                    const std::uint32_t a = p[3];
                    if (a == 0) {
                        v = 0;
                    } else if (a == 255) {
                        v = Bgra(p[0], p[1], p[2], 255);
                    } else {
                        // Premultiplies and cuts off the fraction: 200 at alpha 128 becomes 100.
                        // The two branches above give what this formula would, without the
                        // divisions.
                        v = Bgra(p[0] * a / 255, p[1] * a / 255, p[2] * a / 255, a);
                    }
                    break;
                }
            }
            std::memcpy(dst, &v, 4);
        }
    }
    // Must follow the colour loop, which writes alpha 0 for these depths. The mask is located from
    // the end of the entry, so unused bytes between the colour rows and the mask do not shift it.
    if (bits != 32) ApplyMask(entry.data() + (entry.size() - maskBytes), maskStride, out);
    return Error::None;
}

}  // namespace ico
