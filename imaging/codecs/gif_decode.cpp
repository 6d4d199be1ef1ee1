// The GIF reader: the walk to the first image, the LZW decoder and the
// conversion of its indices into premultiplied pixels.
#include "imaging/codecs/gif_decode.h"

#include <cstring>
#include <new>
#include <vector>

#include "util/byte_reader.h"

namespace gif {

namespace {

// Turns the first image of a GIF into pixels in two calls that must be given the same bytes.
// ReadGifInfo walks the blocks and records sizes and offsets in Info, without copying any data.
// DecodeGif then joins the data sub-blocks, lets DecodeLzw expand them into one index byte per
// pixel, and maps the indices through a 256-entry colour array into the caller's rows. The index
// buffer has 4096 bytes to spare, which lets DecodeLzw write a whole string without checking for
// the end of the picture.
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint32_t kMaxCodes = 4096;  // 12-bit codes (GIF89a appendix F)

// Skips data sub-blocks up to and including their terminator.
void SkipSubBlocks(util::ByteReader& r) {
    // The failure test ends the loop when the data runs out; the caller has to look at Failed
    // afterwards.
    for (;;) {
        const std::uint8_t n = r.U8();
        if (r.Failed() || n == 0) return;
        r.Skip(n);
    }
}

// The low three bits give 2 to 256 entries: 0 gives 2, 7 gives 256, which is why the result does
// not fit a byte.
std::uint16_t TableEntries(std::uint8_t packed) {
    return static_cast<std::uint16_t>(2u << (packed & 7));
}

// The image's data sub-blocks joined, with eight zero bytes after them so
// that codes can be read eight bytes at a time. Data that ends without a
// terminator gives what there is.
Error GatherCodes(std::span<const std::uint8_t> data, std::size_t from, const codec::Limits& limits,
                  std::vector<std::uint8_t>& codes) {
    // The blocks are walked twice: first to add up their sizes, so that the limit is checked
    // before anything is allocated, then to copy. Both loops must clamp alike, or the copy would
    // not match the buffer.
    std::size_t total = 0;
    std::size_t pos = from;
    while (pos < data.size() && data[pos] != 0) {
        // A last block that claims more than is left is cut: 200 declared with 50 remaining counts
        // as 50. The position still advances by the declared length, which then ends the loop.
        const std::size_t n = std::min<std::size_t>(data[pos], data.size() - pos - 1);
        total += n;
        pos += 1 + data[pos];
    }
    if (total + 8 > limits.maxAllocBytes) return Error::MemoryLimit;
    codes.resize(total + 8);
    std::uint8_t* out = codes.data();
    pos = from;
    while (pos < data.size() && data[pos] != 0) {
        const std::size_t n = std::min<std::size_t>(data[pos], data.size() - pos - 1);
        std::memcpy(out, data.data() + pos + 1, n);
        out += n;
        pos += 1 + data[pos];
    }
    std::memset(out, 0, 8);
    // Takes the padding off the size again, so that DecodeLzw counts only real data bits and does
    // not read codes out of the zeros.
    codes.resize(total);
    return Error::None;
}

// The picture row of data row `r` (interlaced images store every 8th row
// from 0, every 8th from 4, every 4th from 2, then every 2nd from 1).
std::uint32_t InterlacedRow(std::uint32_t r, std::uint32_t height) {
    static constexpr std::uint32_t kStart[4] = {0, 4, 2, 1};
    static constexpr std::uint32_t kStep[4] = {8, 8, 4, 2};
    // Each pass takes its share of the data rows and r is reduced by it. With height 10 the passes
    // hold 2, 1, 2 and 5 rows; data row 4 becomes 1 in the third pass and lands on picture row 2 +
    // 1 x 4 = 6.
    for (int pass = 0; pass < 4; ++pass) {
        const std::uint32_t rows =
            height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (r < rows) return kStart[pass] + r * kStep[pass];
        r -= rows;
    }
    return 0;  // not reached for r below height
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NotGif:
            return "not a GIF";
        case Error::Truncated:
            return "the GIF ends inside its header or a block";
        case Error::NoImage:
            return "the GIF holds no image";
        case Error::NoColorTable:
            return "the GIF has no colour table";
        case Error::EmptyImage:
            return "the image has a width or height of 0";
        case Error::BadCodeSize:
            return "the LZW code size is out of range";
        case Error::BadCode:
            return "the image data holds an undefined LZW code";
        case Error::BadOutput:
            return "the pixel buffer does not hold the picture";
        case Error::TooLarge:
            return "the picture is larger than allowed";
        case Error::MemoryLimit:
            return "decoding needs more memory than allowed";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::MemoryLimit || e == Error::OutOfMemory;
}

// The four errors listed let the loader try another reader. All other values count as recognised,
// None included.
bool IsRecognised(Error e) {
    return e != Error::NotGif && e != Error::Truncated && e != Error::NoImage &&
           e != Error::NoColorTable;
}

bool HasSignature(std::span<const std::uint8_t> data) {
    if (data.size() < 6) return false;
    auto lower = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    };
    if (lower(data[0]) != 'g' || lower(data[1]) != 'i' || lower(data[2]) != 'f' || data[3] != '8' ||
        lower(data[5]) != 'a') {
        return false;
    }
    return data[4] == '9' || data[4] == '7';
}

util::Result<Info, Error> ReadGifInfo(std::span<const std::uint8_t> data,
                                      const codec::Limits& limits) {
    if (!HasSignature(data)) return Error::NotGif;
    util::ByteReader r(data, 10);
    const std::uint8_t screenPacked = r.U8();
    Info info;
    std::size_t globalOffset = 0;
    std::uint16_t globalEntries = 0;
    r.Skip(2);  // background index, aspect
    if (screenPacked & 0x80) {
        globalOffset = r.Pos();
        globalEntries = TableEntries(screenPacked);
        r.Skip(std::size_t{3} * globalEntries);
    }
    // One test for all reads so far, the global colour table included.
    if (r.Failed()) return Error::Truncated;

    // The blocks before the first image.
    std::uint8_t b = 0;
    for (;;) {
        b = r.U8();
        // Must come before the test for a zero byte, or data that has run out could keep the loop
        // going.
        if (r.Failed()) return Error::NoImage;
        if (b == 0) continue;
        if (b != kExtension) break;
        const std::uint8_t label = r.U8();
        if (label == kGraphicControl) {
            // Fixed size: introducer, label, size, packed, delay (2), index,
            // terminator.
            const std::size_t start = r.Pos() - 2;
            r.Skip(1);
            const std::uint8_t packed = r.U8();
            r.Skip(2);
            const std::uint8_t index = r.U8();
            // Starts again at the introducer and skips the fixed eight bytes, whatever the block's
            // size byte says: an introducer at 13 puts the next block at 21. The new reader has a
            // fresh failure state, but the skip spans every byte read above, so a block cut short
            // is still noticed below.
            r = util::ByteReader(data, start);
            r.Skip(8);
            info.transparentIndex = (packed & 1) ? index : -1;
        } else {
            SkipSubBlocks(r);
        }
        if (r.Failed()) return Error::NoImage;
    }
    if (b != kImage) return Error::NoImage;
    r.Skip(4);  // left, top: the image is placed at 0, 0
    info.width = r.U16LE();
    info.height = r.U16LE();
    const std::uint8_t packed = r.U8();
    info.interlaced = (packed & 0x40) != 0;
    if (packed & 0x80) {
        info.localTable = true;
        info.tableOffset = r.Pos();
        info.tableEntries = TableEntries(packed);
        r.Skip(std::size_t{3} * info.tableEntries);
    } else {
        info.tableOffset = globalOffset;
        info.tableEntries = globalEntries;
    }
    info.dataOffset = r.Pos();
    // Makes sure the code size byte exists, since DecodeGif reads it at dataOffset.
    r.Skip(1);  // the minimum code size
    if (r.Failed()) return Error::Truncated;
    // Comes before the size checks because IsRecognised treats a missing table as not a GIF for
    // this reader, but an empty or too large image as a GIF.
    if (info.tableEntries == 0) return Error::NoColorTable;
    if (info.width == 0 || info.height == 0) return Error::EmptyImage;
    if (!limits.SizeFits(info.width, info.height)) return Error::TooLarge;
    return info;
}

Error DecodeLzw(std::span<const std::uint8_t> codes, std::uint8_t minCodeSize,
                std::span<std::uint8_t> indices, std::size_t pixels, std::size_t& produced) {
    produced = 0;
    // Up to 11: the clear code must leave room for codes of 12 bits.
    if (minCodeSize < 1 || minCodeSize > 11) return Error::BadCodeSize;
    // Written as a subtraction so that pixels + 4096 cannot overflow. The spare room is enough
    // because a string starts before `pixels` and is shorter than 4096.
    if (indices.size() < pixels || indices.size() - pixels < kMaxCodes) return Error::BadOutput;
    const std::uint32_t clear = 1u << minCodeSize;
    const std::uint32_t end = clear + 1;
    std::uint32_t width = minCodeSize + 1u;
    std::uint32_t next = clear + 2;
    // Every string in the table is a run of indices already written: its
    // start and length there.
    std::uint32_t start[kMaxCodes];
    std::uint16_t length[kMaxCodes];

    const std::uint8_t* in = codes.data();
    const std::size_t inBytes = codes.size();
    const std::uint64_t totalBits = std::uint64_t{inBytes} * 8;
    std::uint64_t bit = 0;
    std::uint8_t* out = indices.data();
    std::size_t pos = 0;
    bool havePrev = false;
    std::size_t prevStart = 0;
    std::size_t prevLength = 0;
    // Stops as well when fewer bits are left than one code needs; that is no error, and `produced`
    // shows how far the data went.
    while (pos < pixels && bit + width <= totalBits) {
        const std::size_t byte = static_cast<std::size_t>(bit >> 3);
        std::uint64_t window = 0;
        if (inBytes - byte >= 8) {
            std::memcpy(&window, in + byte, 8);
        } else {
            // Near the end fewer than eight bytes are left, so the window is built byte by byte,
            // the first byte lowest. A code needs at most 7 + 12 = 19 bits of it.
            for (std::size_t i = byte; i < inBytes; ++i)
                window |= std::uint64_t{in[i]} << (8 * (i - byte));
        }
        const std::uint32_t code =
            static_cast<std::uint32_t>(window >> (bit & 7)) & ((1u << width) - 1);
        bit += width;
        if (code == clear) {
            width = minCodeSize + 1u;
            next = clear + 2;
            havePrev = false;
            continue;
        }
        if (code == end) break;
        std::size_t len;
        if (code < clear) {
            if (code > 255) {  // an index no colour table reaches
                produced = pos;
                return Error::BadCode;
            }
            out[pos] = static_cast<std::uint8_t>(code);
            len = 1;
        } else if (code < next) {
            // Clear and end are dealt with above, so the code lies between clear + 2 and next - 1,
            // and those slots were filled since the last clear. The arrays need no initial values
            // for this reason.
            len = length[code];
            const std::uint8_t* from = out + start[code];
            if (len <= 8) {
                std::uint64_t v;  // reads past the string stay inside the buffer
                std::memcpy(&v, from, 8);
                std::memcpy(out + pos, &v, 8);
            } else {
                // The string ends before `pos`, so source and target do not overlap.
                std::memcpy(out + pos, from, len);
            }
        } else if (code == next && havePrev) {
            // The previous string and its own first index; the copy runs
            // forward over what it has just written.
            len = prevLength + 1;
            for (std::size_t i = 0; i < len; ++i) out[pos + i] = out[prevStart + i];
        } else {
            produced = pos;
            return Error::BadCode;
        }
        if (havePrev && next < kMaxCodes) {
            // The new string is the previous one plus the first index of the current one, which
            // stands right behind it in the output, so this must follow the copy above. With a
            // minimum code size of 2, the codes 4 (clear), 1 and 6 write 1, 1, 1, and entry 6
            // becomes start 0, length 2.
            start[next] = static_cast<std::uint32_t>(prevStart);
            length[next] = static_cast<std::uint16_t>(prevLength + 1);
            ++next;
            // Codes widen as soon as the next free code no longer fits. With a minimum code size
            // of 2 they start at 3 bits, and adding entry 7 makes next 8 and the width 4.
            if (next >= (1u << width) && width < 12) ++width;
        }
        havePrev = true;
        prevStart = pos;
        prevLength = len;
        pos += len;
    }
    // The last string may run past the picture, so the count is capped.
    produced = pos < pixels ? pos : pixels;
    return Error::None;
}

Error DecodeGif(std::span<const std::uint8_t> data, const Info& info, const codec::Limits& limits,
                codec::PixelSpan out) {
    if (!out.Holds(info.width, info.height)) return Error::BadOutput;
    if (info.dataOffset >= data.size() ||
        std::size_t{3} * info.tableEntries > data.size() - info.tableOffset) {
        return Error::BadOutput;  // not the Info of these bytes
    }
    const std::size_t pixels = std::size_t{info.width} * info.height;
    // Covers the index buffer; GatherCodes holds its own buffer against the same limit.
    if (pixels + kMaxCodes > limits.maxAllocBytes) return Error::MemoryLimit;
    try {
        std::vector<std::uint8_t> codes;
        const Error g = GatherCodes(data, info.dataOffset + 1, limits, codes);
        if (g != Error::None) return g;
        std::vector<std::uint8_t> indices(pixels + kMaxCodes);
        std::size_t produced = 0;
        const Error e = DecodeLzw(codes, data[info.dataOffset], indices, pixels, produced);
        // The caller's pixels are untouched up to here, so a failed decode leaves them as they
        // were.
        if (e != Error::None) return e;
        // Needed although the vector starts as zeros: the eight-byte copies in DecodeLzw can leave
        // stray indices behind the last string.
        std::memset(indices.data() + produced, 0, pixels - produced);

        // Premultiplied colours: every entry opaque, the transparent one four
        // zero bytes, indices beyond the table opaque black.
        std::uint32_t colours[256];
        const std::uint8_t* table = data.data() + info.tableOffset;
        // All 256 slots are filled, so any index byte can be looked up without a range check. An
        // entry of 10, 20, 30 becomes 0xFF0A141E.
        for (std::uint32_t i = 0; i < 256; ++i) {
            colours[i] = 0xFF000000u;
            if (i < info.tableEntries) {
                const std::uint8_t* c = table + 3 * i;
                colours[i] |= std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
            }
        }
        if (info.transparentIndex >= 0 && info.transparentIndex < 256)
            colours[info.transparentIndex] = 0;

        // `r` counts rows in data order and `y` is the row from the top of the picture; Row turns
        // that into the bottom-up layout.
        for (std::uint32_t r = 0; r < info.height; ++r) {
            const std::uint32_t y = info.interlaced ? InterlacedRow(r, info.height) : r;
            const std::uint8_t* src = indices.data() + std::size_t{r} * info.width;
            std::uint8_t* dst = out.Row(y);
            for (std::uint32_t x = 0; x < info.width; ++x) {
                std::memcpy(dst + 4 * std::size_t{x}, &colours[src[x]], 4);
            }
        }
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    return Error::None;
}

}  // namespace gif
