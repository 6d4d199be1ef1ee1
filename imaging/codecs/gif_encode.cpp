// The GIF writer: pixel preparation, the LZW encoder and the file's layout.
#include "imaging/codecs/gif_encode.h"

#include <cstring>
#include <new>

#include "imaging/codecs/sorted_list.h"
#include "imaging/codecs/straight_alpha.h"
#include "util/byte_reader.h"

namespace gif_write {

namespace {

// Turns a picture into a complete GIF file held in memory. EncodeGif drives the work:
// PrepareColours reduces the pixels to one grid of colour numbers, a palette is picked from that
// grid, each pixel becomes a palette index, and EncodeLzw packs the indices behind the headers.
// Inside EncodeLzw, StringTable remembers which index strings already have a code, while
// CodeWriter gathers codes of varying width into bytes and length-prefixed blocks. The palette
// must be settled before the indices are made, because its size fixes the index width, the colour
// table's length and the first LZW code width.
constexpr std::uint32_t kMaxCodes = 4096;
constexpr std::size_t kSubBlock = 254;

// The codes' bits from the lowest up, cut into sub-blocks.
class CodeWriter {
   public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Places the code above the bits still waiting, then sends out whole bytes. At most 7 bits
    // wait between calls, so even a 12-bit code leaves the 64-bit buffer far from full. The code
    // must fit in `width` bits, or it would spill into the next one.
    void Put(std::uint32_t code, std::uint32_t width) {
        bits_ |= std::uint64_t{code} << count_;
        count_ += width;
        while (count_ >= 8) {
            Byte(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // Call once, after the last code. A partial byte goes out with zeros in its high bits, then
    // any partly filled block, then the zero length that ends the data. With a code size of 2 and
    // no indices, codes 4 and 5 at 3 bits give 4 + 5 * 8 = 44, so the output is 1, 44, 0.
    void Finish() {
        if (count_ > 0) Byte(static_cast<std::uint8_t>(bits_));
        if (used_ > 0) Flush();
        out_.push_back(0);
    }

   private:
    void Byte(std::uint8_t b) {
        block_[used_++] = b;
        // Flushing as soon as the block fills keeps `used_` below kSubBlock between calls, so the
        // next write stays inside `block_` and the length fits in one byte.
        if (used_ == kSubBlock) Flush();
    }
    void Flush() {
        out_.push_back(static_cast<std::uint8_t>(used_));
        out_.insert(out_.end(), block_, block_ + used_);
        used_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::uint64_t bits_ = 0;
    std::uint32_t count_ = 0;
    std::uint8_t block_[kSubBlock];
    std::size_t used_ = 0;
};

// The string table: open addressing over a prime number of slots, keyed by
// the prefix code and the next index, a second probe stepping back by
// (size - first slot).
class StringTable {
   public:
    static constexpr std::int32_t kSlots = 5003;
    // Only the keys are reset: a code is read solely from a slot whose key matched, so stale codes
    // do no harm. Real keys are never negative, which leaves -1 free to mark an empty slot.
    void Clear() {
        for (auto& k : keys_) k = -1;
    }
    // The slot of (prefix, index): `found` when it holds it.
    std::int32_t Find(std::int32_t key, std::uint32_t index, std::uint32_t prefix,
                      bool& found) const {
        // An index below 256 and a prefix below 4096 give a first slot of at most 4095. Index 6
        // with prefix 4 starts at 96 ^ 4 = 100.
        std::int32_t i = static_cast<std::int32_t>((index << 4) ^ prefix);
        if (i >= kSlots) i %= kSlots;
        // Stepping back by 5003 - i with wrap-around equals moving on by i: from 100 the probes go
        // to 200, 300 and so on. Slot 0 needs its own step of 1, since a step of 5003 would stay
        // in place. As the slot count is prime, the steps reach every slot, and fewer than 4096
        // stored strings always leave an empty one to end the loop.
        const std::int32_t step = i == 0 ? 1 : kSlots - i;
        while (keys_[i] >= 0) {
            if (keys_[i] == key) {
                found = true;
                return i;
            }
            i -= step;
            if (i < 0) i += kSlots;
        }
        // The empty slot returned here is where Set must store the key, before any other change to
        // the table.
        found = false;
        return i;
    }
    void Set(std::int32_t slot, std::int32_t key, std::uint16_t code) {
        keys_[slot] = key;
        codes_[slot] = code;
    }
    std::uint16_t Code(std::int32_t slot) const { return codes_[slot]; }

   private:
    std::int32_t keys_[kSlots];
    std::uint16_t codes_[kSlots];
};

// A small cache of nearest-entry answers: photographs repeat colours. It has
// no more slots than the picture has pixels (at least 256, at most 2^16), so
// a small picture does not pay for a large table.
class NearestCache {
   public:
    // The palette is held as a span, so its storage must outlive the cache and stay unchanged.
    // `bits_` has to be declared ahead of the two vectors, because their sizes are computed from
    // it during initialisation.
    NearestCache(std::span<const std::int32_t> palette, std::size_t count, std::size_t pixels)
        : palette_(palette),
          count_(count),
          bits_(Bits(pixels)),
          keys_(std::size_t{1} << bits_, -1),
          values_(std::size_t{1} << bits_) {}
    // Must not be asked for kTransparent: its value -1 equals the mark of an unused slot, so it
    // would match there and return an answer nobody computed. EncodeGif deals with transparent
    // pixels before it comes here.
    std::uint8_t Index(std::int32_t colour) {
        // The multiplication wraps at 32 bits and the top `bits_` bits pick the slot. Two colours
        // sharing a slot simply replace each other, which costs a new search but never a wrong
        // index.
        const std::size_t slot = (static_cast<std::uint32_t>(colour) * 2654435761u) >> (32 - bits_);
        if (keys_[slot] != colour) {
            keys_[slot] = colour;
            values_[slot] = static_cast<std::uint8_t>(NearestIndex(palette_, count_, colour));
        }
        return values_[slot];
    }

   private:
    static int Bits(std::size_t pixels) {
        // 1000 pixels give 10 bits, as 512 slots are too few and 1024 are enough.
        int bits = 8;
        while (bits < 16 && (std::size_t{1} << bits) < pixels) ++bits;
        return bits;
    }
    std::span<const std::int32_t> palette_;
    std::size_t count_;
    int bits_;
    std::vector<std::int32_t> keys_;
    std::vector<std::uint8_t> values_;
};

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NoPicture:
            return "there is no picture to write";
        case Error::TooLarge:
            return "the picture is too large for a GIF";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

void PrepareColours(const Picture& picture, std::uint8_t opaquenessTolerance,
                    std::vector<std::int32_t>& grid) {
    const std::size_t pixels = std::size_t{picture.width} * picture.height;
    grid.resize(pixels);
    const std::uint8_t* px = picture.bits;
    for (std::size_t i = 0; i < pixels; ++i, px += 4) {
        const std::uint8_t a = px[3];
        // A tolerance of 0 or 1 drops only pixels with alpha 0; 255 drops all that are not fully
        // opaque.
        if (a == 0 || (a != 255 && a < opaquenessTolerance)) {
            grid[i] = kTransparent;
            continue;
        }
        std::uint8_t b = px[0], g = px[1], r = px[2];
        if (a != 255) {
            b = straight_alpha::StraightClamped(b, a);
            g = straight_alpha::StraightClamped(g, a);
            r = straight_alpha::StraightClamped(r, a);
        }
        // The bytes arrive blue first while the colour number has red lowest, so the order is
        // turned round here. Blue 10, green 20 and red 30 give 30 + 5120 + 655360 = 660510.
        grid[i] = r | g << 8 | b << 16;
    }
}

// Each index must be below 1 << minCodeSize, since larger values would collide with the clear and
// end codes. The loop extends the current string while the table knows it and otherwise emits its
// code and stores the longer string. Indices 1, 1, 1 with a code size of 2 give the codes 4
// (clear), 1, 6 (the pair 1, 1) and 5 (end).
void EncodeLzw(std::span<const std::uint8_t> indices, std::uint8_t minCodeSize,
               std::vector<std::uint8_t>& out) {
    const std::uint32_t clear = 1u << minCodeSize;
    const std::uint32_t end = clear + 1;
    std::uint32_t width = minCodeSize + 1u;
    std::uint32_t next = clear + 2;
    StringTable table;
    table.Clear();
    CodeWriter writer(out);
    writer.Put(clear, width);
    if (indices.empty()) {
        writer.Put(end, width);
        writer.Finish();
        return;
    }
    std::uint32_t prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::uint32_t c = indices[i];
        // Prefix codes stay below 4096, so the low 12 bits hold the prefix and the index sits
        // above them without overlap.
        const std::int32_t key = static_cast<std::int32_t>(c << 12 | prefix);
        bool found = false;
        const std::int32_t slot = table.Find(key, c, prefix, found);
        if (found) {
            prefix = table.Code(slot);
            continue;
        }
        writer.Put(prefix, width);
        if (next < kMaxCodes) {
            table.Set(slot, key, static_cast<std::uint16_t>(next++));
            // The reader widens its codes once the table it builds a code
            // behind this one reaches the next power of two.
            if (next > (1u << width) && width < 12) ++width;
        } else {
            // The clear code must go out at the old width, which the reader still uses; only then
            // are table and width reset. The string that met the full table is not stored, and `c`
            // starts the first string of the new one.
            writer.Put(clear, width);
            table.Clear();
            next = clear + 2;
            width = minCodeSize + 1u;
        }
        prefix = c;
    }
    writer.Put(prefix, width);
    // The reader adds its last entry on reading the final prefix and so catches up with `next`. If
    // that reaches a power of two it widens at once, and the end code has to follow in the new
    // width.
    if (next == (1u << width) && width < 12) ++width;
    writer.Put(end, width);
    writer.Finish();
}

Error EncodeGif(const Picture& picture, bool& adaptivePalette, std::uint8_t opaquenessTolerance,
                std::vector<std::uint8_t>& gif, Written* written) {
    if (picture.bits == nullptr || picture.width == 0 || picture.height == 0)
        return Error::NoPicture;
    // GIF stores each side in 16 bits.
    if (picture.width > 65535 || picture.height > 65535) return Error::TooLarge;
    const std::uint32_t width = picture.width;
    const std::uint32_t height = picture.height;
    try {
        std::vector<std::int32_t> grid;
        PrepareColours(picture, opaquenessTolerance, grid);
        // A picture whose every pixel is transparent reports no alpha, yet
        // needs the transparent slot.
        bool transparency = picture.alphaKind != 0;
        if (!transparency) {
            for (const std::int32_t v : grid) {
                if (v == kTransparent) {
                    transparency = true;
                    break;
                }
            }
        }
        std::vector<std::int32_t> palette;
        PaletteKind kind = PaletteKind::Exact;
        if (!ExactPalette(grid, transparency, palette)) {
            kind = PaletteKind::Fixed;
            // The flag is read here as the caller's request and overwritten below as the answer,
            // so this test has to come first.
            if (adaptivePalette && AdaptivePalette(grid, transparency, palette)) {
                kind = PaletteKind::Adaptive;
            } else {
                FixedPalette(transparency, palette);
            }
        }
        adaptivePalette = kind != PaletteKind::Exact;
        const std::size_t n = palette.size();
        // The transparent slot is left out of both colour searches, so no opaque pixel can be
        // given its index.
        const std::size_t colours = transparency ? n - 1 : n;
        const std::uint8_t bits = BitsPerPixel(n);
        const auto transparentIndex = static_cast<std::uint8_t>(n - 1);

        // Indices from the top row down.
        std::vector<std::uint8_t> indices(std::size_t{width} * height);
        NearestCache nearest(palette, colours, std::size_t{width} * height);
        // Runs of one colour reuse the last index. The starting pair already matches a transparent
        // first pixel.
        std::int32_t lastColour = kTransparent;
        std::uint8_t lastIndex = transparentIndex;
        for (std::uint32_t y = 0; y < height; ++y) {
            // The grid holds the bottom row first, so output row 0 reads grid row height - 1.
            const std::int32_t* row = grid.data() + std::size_t{height - 1 - y} * width;
            std::uint8_t* dst = indices.data() + std::size_t{y} * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::int32_t v = row[x];
                if (v != lastColour) {
                    lastColour = v;
                    if (v == kTransparent) {
                        lastIndex = transparentIndex;
                    } else if (kind == PaletteKind::Exact) {
                        bool notFound = false;
                        // The search counts positions from 1, hence the subtraction. The colour is
                        // sure to be found, as an exact palette holds every colour of the grid.
                        lastIndex = static_cast<std::uint8_t>(
                            sorted_list::FindSortedPosition(
                                palette, v, static_cast<std::int32_t>(colours), notFound) -
                            1);
                    } else {
                        lastIndex = nearest.Index(v);
                    }
                }
                dst[x] = lastIndex;
            }
        }

        gif.clear();
        // Only an estimate to save reallocations; the vector still grows if the data needs more.
        gif.reserve(indices.size() / 2 + 800);
        const char signature[] = "GIF89a";
        gif.insert(gif.end(), signature, signature + 6);
        util::PutLE(gif, width, 2);
        util::PutLE(gif, height, 2);
        // The top bit announces a global colour table and the low three bits give its size as
        // 2^(value + 1): 8 bits per index yield 0x87 and 256 entries.
        gif.push_back(static_cast<std::uint8_t>(0x80 + (bits - 1)));
        gif.push_back(0);  // background index
        gif.push_back(0);  // aspect
        // The table must have the full power of two announced above, so a palette of 3 colours is
        // padded with black to 4 entries.
        for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
            std::int32_t v = i < n ? palette[i] : 0;
            if (transparency && i == n - 1) v = 0xFFFFFF;  // the slot, never shown
            gif.push_back(static_cast<std::uint8_t>(v));
            gif.push_back(static_cast<std::uint8_t>(v >> 8));
            gif.push_back(static_cast<std::uint8_t>(v >> 16));
        }
        if (transparency) {
            // The extension's payload is 4 bytes: flags with the transparency bit set, a delay of
            // 0 in two bytes, and the transparent index.
            const std::uint8_t control[] = {0x21, 0xF9, 4, 1, 0, 0, transparentIndex, 0};
            gif.insert(gif.end(), control, control + sizeof control);
        }
        gif.push_back(0x2C);
        util::PutLE(gif, 0, 4);  // left, top
        util::PutLE(gif, width, 2);
        util::PutLE(gif, height, 2);
        gif.push_back(0);  // no local table, not interlaced
        // The reader derives its first code width from this byte, so it must equal the code size
        // passed to EncodeLzw.
        gif.push_back(bits);
        EncodeLzw(indices, bits, gif);
        gif.push_back(0x3B);
        if (written != nullptr) *written = {kind, n, transparency};
    } catch (const std::bad_alloc&) {
        // `gif` may be partly written and `adaptivePalette` already changed at this point, so
        // callers should use the output only after Error::None.
        return Error::OutOfMemory;
    }
    return Error::None;
}

}  // namespace gif_write
