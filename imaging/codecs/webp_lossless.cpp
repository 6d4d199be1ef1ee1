// The VP8L decoder: the header, the transforms' data, the prefix codes and
// the entropy-coded pixels, with the transforms undone as rows complete.
#include "imaging/codecs/webp_lossless.h"

#include <algorithm>
#include <memory>
#include <new>

#include "imaging/codecs/premultiply_sse2.h"
#include "imaging/codecs/webp_lossless_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vp8l {

// Turns an entropy-coded lossless stream into finished rows in one pass. ReadInfo unpacks the five
// header bytes; Decode and the headerless DecodeGreenPlane then both run DecodeStream, which reads
// the transforms, the prefix codes and the pixels in that order from one shared BitReader, so no
// step can be moved or skipped. DecodePixels passes completed rows to OutputSink, which copies
// each one, undoes the transforms on the copy and stores it as colour or as green bytes. Transform
// data and meta codes are small images themselves, read through the same functions one level down.
// One Budget is charged throughout against the caller's memory limit.
const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NotLossless:
            return "not a lossless WebP stream (no 0x2F signature)";
        case Error::BadVersion:
            return "lossless WebP stream of an unknown version";
        case Error::Truncated:
            return "lossless WebP stream cut short";
        case Error::BadTransform:
            return "lossless WebP transform repeated or malformed";
        case Error::BadColorCache:
            return "lossless WebP colour cache of a bad size";
        case Error::BadPrefixCode:
            return "lossless WebP prefix code malformed";
        case Error::BadDistance:
            return "lossless WebP backward reference before the first pixel";
        case Error::BadLength:
            return "lossless WebP copy beyond the last pixel";
        case Error::BadOutput:
            return "the pixels given do not hold the picture";
        case Error::TooLarge:
            return "lossless WebP picture larger than allowed";
        case Error::MemoryLimit:
            return "lossless WebP picture needs more memory than allowed";
        case Error::OutOfMemory:
            return "out of memory decoding a lossless WebP picture";
    }
    return "unknown error";
}

// Separates the refusals by size or memory from damaged data. DecodeStream relies on it to keep
// such an error from being rewritten as Truncated when the bits have run out too.
bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::MemoryLimit || e == Error::OutOfMemory;
}

namespace {

using namespace detail;

constexpr std::uint8_t kSignature = 0x2F;
constexpr std::uint32_t kLiteralCodes = 256;
constexpr std::uint32_t kLengthCodes = 24;
constexpr std::uint32_t kDistanceCodes = 40;
constexpr std::uint32_t kCodeLengthCodes = 19;
// Code length code lengths arrive in this order, so a stream can leave out those at the end. With
// four sent, only symbols 17, 18, 0 and 1 can have a length.
constexpr std::uint8_t kCodeLengthOrder[kCodeLengthCodes] = {17, 18, 0, 1,  2,  3,  4,  5,  16, 6,
                                                             7,  8,  9, 10, 11, 12, 13, 14, 15};
constexpr std::uint32_t kCacheMultiplier = 0x1E35A7BDu;

// The 120 nearest places a short distance code names, as (dx, dy): the
// pixel dx to the left and dy rows up.
constexpr std::int8_t kNeighbours[120][2] = {
    {0, 1},  {1, 0},  {1, 1},  {-1, 1}, {0, 2},  {2, 0},  {1, 2},  {-1, 2}, {2, 1},  {-2, 1},
    {2, 2},  {-2, 2}, {0, 3},  {3, 0},  {1, 3},  {-1, 3}, {3, 1},  {-3, 1}, {2, 3},  {-2, 3},
    {3, 2},  {-3, 2}, {0, 4},  {4, 0},  {1, 4},  {-1, 4}, {4, 1},  {-4, 1}, {3, 3},  {-3, 3},
    {2, 4},  {-2, 4}, {4, 2},  {-4, 2}, {0, 5},  {3, 4},  {-3, 4}, {4, 3},  {-4, 3}, {5, 0},
    {1, 5},  {-1, 5}, {5, 1},  {-5, 1}, {2, 5},  {-2, 5}, {5, 2},  {-5, 2}, {4, 4},  {-4, 4},
    {3, 5},  {-3, 5}, {5, 3},  {-5, 3}, {0, 6},  {6, 0},  {1, 6},  {-1, 6}, {6, 1},  {-6, 1},
    {2, 6},  {-2, 6}, {6, 2},  {-6, 2}, {4, 5},  {-4, 5}, {5, 4},  {-5, 4}, {3, 6},  {-3, 6},
    {6, 3},  {-6, 3}, {0, 7},  {7, 0},  {1, 7},  {-1, 7}, {5, 5},  {-5, 5}, {7, 1},  {-7, 1},
    {4, 6},  {-4, 6}, {6, 4},  {-6, 4}, {2, 7},  {-2, 7}, {7, 2},  {-7, 2}, {3, 7},  {-3, 7},
    {7, 3},  {-7, 3}, {5, 6},  {-5, 6}, {6, 5},  {-6, 5}, {8, 0},  {4, 7},  {-4, 7}, {7, 4},
    {-7, 4}, {8, 1},  {8, 2},  {6, 6},  {-6, 6}, {8, 3},  {5, 7},  {-5, 7}, {7, 5},  {-7, 5},
    {8, 4},  {6, 7},  {-6, 7}, {7, 6},  {-7, 6}, {8, 5},  {7, 7},  {-7, 7}, {8, 6},  {8, 7},
};

// Blocks of 2^bits needed to cover n: 100 pixels with bits 3 give (100 + 7) >> 3 = 13. Bits 0
// returns n unchanged.
inline std::uint32_t DivRoundUp(std::uint32_t n, unsigned bits) {
    return (n + (1u << bits) - 1) >> bits;
}

// Memory a decode has taken so far, against the caller's limit.
struct Budget {
    std::uint64_t limit;
    std::uint64_t used = 0;
    // Compares with what is left instead of adding first, so a huge request cannot wrap the sum. A
    // refusal leaves `used` as it was, which keeps used <= limit and the subtraction valid.
    // Nothing is ever given back: the limit bounds the sum of all that was taken, not the peak.
    bool Take(std::uint64_t bytes) {
        if (bytes > limit - used) return false;
        used += bytes;
        return true;
    }
};

// Charges the budget before touching memory, then fills v with n zero values. The byte count is
// formed in 64 bits, and the charge stays even when the allocation fails.
template <class V>
Error Allocate(V& v, std::size_t n, Budget& budget) {
    if (!budget.Take(std::uint64_t{n} * sizeof(typename V::value_type))) return Error::MemoryLimit;
    try {
        v.assign(n, typename V::value_type{});
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    return Error::None;
}

// The five codes of one meta prefix code, as pointers into the pool.
struct Group {
    // These point into Codes::pool and are valid only while that vector does not grow.
    const std::uint32_t* green;
    const std::uint32_t* red;
    const std::uint32_t* blue;
    const std::uint32_t* alpha;
    const std::uint32_t* distance;
    // When red, blue and alpha are codes of one symbol each (no bits), a
    // literal is its green and these fixed bytes.
    bool fixedRba;
    // Alpha, red and blue in place with the green byte zero, so that a literal needs only its
    // green ORed in at bit 8.
    std::uint32_t fixedArgb;
    // Alpha alone of one symbol (opaque pictures): its byte in place.
    bool fixedAlpha;
    // Meaningful only when fixedAlpha is set; otherwise DecodePixels replaces it with a decoded
    // alpha.
    std::uint32_t alphaBits;
};

// The groups hold raw pointers into the pool beside them, so a copy of this struct would still
// point into the original's pool.
struct Codes {
    std::vector<std::uint32_t> pool;
    std::vector<Group> groups;
    std::vector<std::uint32_t> meta;  // the group of each block, empty: one group
    // Log2 of a block's side in pixels, 2 to 9 when there is a meta image.
    unsigned metaBits = 0;
    // Blocks in one row of `meta`, the step from one row of blocks to the next.
    std::uint32_t metaWidth = 0;
    unsigned cacheBits = 0;  // 0: no colour cache
};

// Reads one prefix code and appends its lookup table to the pool. A code comes either as one or
// two symbols named outright, or as a list of code lengths that is itself prefix coded. The result
// is an offset and not a pointer, because later codes may move the pool.
Error ReadCode(BitReader& br, std::uint32_t alphabet, std::vector<std::uint8_t>& lengths,
               std::vector<std::uint32_t>& pool, std::size_t& offset) {
    lengths.assign(alphabet, 0);
    if (br.Read(1)) {
        const std::uint32_t symbols = br.Read(1) + 1;
        const std::uint32_t first = br.Read(br.Read(1) ? 8 : 1);
        if (first >= alphabet) return Error::BadPrefixCode;
        lengths[first] = 1;
        // A second symbol equal to the first sets the same entry again and leaves a code of one
        // symbol.
        if (symbols == 2) {
            const std::uint32_t second = br.Read(8);
            if (second >= alphabet) return Error::BadPrefixCode;
            lengths[second] = 1;
        }
    } else {
        std::uint8_t clLengths[kCodeLengthCodes] = {};
        const std::uint32_t n = br.Read(4) + 4;
        // Between 4 and 19 lengths are sent; the rest stay zero, meaning the symbol is not used.
        for (std::uint32_t i = 0; i < n; ++i) {
            clLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(br.Read(3));
        }
        std::vector<std::uint32_t> clPool;
        std::size_t clOffset = 0;
        if (!BuildTable(clLengths, kCodeLengthCodes, clPool, clOffset)) {
            return br.Overrun() ? Error::Truncated : Error::BadPrefixCode;
        }
        std::uint32_t maxSymbol = alphabet;
        if (br.Read(1)) {
            // The count field is 2 to 16 bits wide. A width field of 3 gives 8 bits, so a
            // maxSymbol of 2 to 257. It counts the code length symbols to be read, not alphabet
            // entries: a repeat covering many entries uses up one.
            const unsigned bits = 2 + 2 * br.Read(3);
            maxSymbol = 2 + br.Read(bits);
            if (maxSymbol > alphabet) return Error::BadPrefixCode;
        }
        // Symbol 16 repeats the last length that was not zero, and 8 if there has been none yet.
        // Zeros in between do not reset it.
        std::uint8_t prev = 8;
        for (std::uint32_t s = 0; s < alphabet;) {
            // Ending early is legal: the lengths not reached keep the zero they were assigned at
            // the start. Without an explicit count this cannot trigger first, since each symbol
            // moves s by at least one.
            if (maxSymbol-- == 0) break;
            br.Fill();
            const std::uint32_t c = ReadSymbol(clPool.data(), br);
            if (c < 16) {
                lengths[s++] = static_cast<std::uint8_t>(c);
                if (c != 0) prev = static_cast<std::uint8_t>(c);
                continue;
            }
            static constexpr std::uint8_t kExtra[3] = {2, 3, 7};
            static constexpr std::uint8_t kBase[3] = {3, 3, 11};
            // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, 18 writes 11
            // to 138. Symbol 18 with extra bits of value 5 gives 16 zeros.
            const std::uint32_t repeat = br.Read(kExtra[c - 16]) + kBase[c - 16];
            // Keeps the fill inside `lengths`. The loop condition holds s below the alphabet, so
            // the subtraction cannot wrap.
            if (repeat > alphabet - s) return Error::BadPrefixCode;
            std::fill_n(lengths.begin() + s, repeat, c == 16 ? prev : std::uint8_t{0});
            s += repeat;
        }
    }
    // Tested before the table is built, so that lengths read past the end are reported as a cut
    // and not as a malformed code.
    if (br.Overrun()) return Error::Truncated;
    if (!BuildTable(lengths.data(), alphabet, pool, offset)) return Error::BadPrefixCode;
    return Error::None;
}

// Reads five codes for each group into one pool, then turns the collected offsets into pointers.
// codes.cacheBits must be set already, since it sizes the green alphabet.
Error ReadGroups(BitReader& br, std::uint32_t count, Codes& codes, Budget& budget) {
    // Cache indices follow the literals and lengths in the green alphabet: 10 cache bits make it
    // 256 + 24 + 1024 = 1304 symbols.
    const std::uint32_t cacheSize = codes.cacheBits ? 1u << codes.cacheBits : 0;
    const std::uint32_t alphabets[5] = {kLiteralCodes + kLengthCodes + cacheSize, 256, 256, 256,
                                        kDistanceCodes};
    std::vector<std::uint8_t> lengths;
    std::vector<std::size_t> offsets;
    // Every code takes at least its root table: counted first, allocated as
    // the codes are read, so a short file cannot hold much memory.
    if (!budget.Take(std::uint64_t{count} * 5 * ((1u << kRootBits) * 4 + sizeof(std::size_t)) +
                     count * sizeof(Group))) {
        return Error::MemoryLimit;
    }
    try {
        offsets.reserve(std::size_t{count} * 5);
        for (std::uint32_t g = 0; g < count; ++g) {
            for (std::uint32_t alphabet : alphabets) {
                // The growth of the pool from here is the code's whole table. Its root part was
                // charged up front and is taken off below, so that it is not counted twice.
                const std::size_t before = codes.pool.size();
                std::size_t offset = 0;
                if (const Error e = ReadCode(br, alphabet, lengths, codes.pool, offset);
                    e != Error::None) {
                    return e;
                }
                // Second-level tables beyond the root count against the limit.
                const std::size_t extra = codes.pool.size() - before - (1u << kRootBits);
                if (!budget.Take(extra * 4)) return Error::MemoryLimit;
                offsets.push_back(offset);
            }
        }
        codes.groups.resize(count);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    // Pointers are taken only now that the last code is in: any earlier, a growing pool could have
    // left them dangling.
    const std::uint32_t* base = codes.pool.data();
    for (std::uint32_t g = 0; g < count; ++g) {
        const std::size_t* o = &offsets[std::size_t{g} * 5];
        Group& gr = codes.groups[g];
        gr = {base + o[0], base + o[1], base + o[2], base + o[3], base + o[4], false, 0, false, 0};
        // A code of one symbol fills its table with entries of no bits.
        auto fixed = [](const std::uint32_t* t) { return (t[0] >> 16) == 0; };
        gr.fixedAlpha = fixed(gr.alpha);
        gr.alphaBits = (gr.alpha[0] & 0xFF) << 24;
        if (fixed(gr.red) && fixed(gr.blue) && fixed(gr.alpha)) {
            gr.fixedRba = true;
            // Alpha 255, red 0x10 and blue 0x20 give 0xFF100020; a green of 0x80 then makes the
            // pixel 0xFF108020.
            gr.fixedArgb =
                ((gr.alpha[0] & 0xFF) << 24) | ((gr.red[0] & 0xFF) << 16) | (gr.blue[0] & 0xFF);
        }
    }
    return Error::None;
}

// Turns a length or distance symbol and its extra bits into a value of at least 1. Symbols 0 to 3
// are 1 to 4 directly; symbol 5 has one extra bit on an offset of 6, so it gives 7 or 8. The last
// length symbol, 23, reaches 3072 + 1023 + 1 = 4096.
inline std::uint32_t PrefixValue(std::uint32_t symbol, BitReader& br) {
    if (symbol < 4) return symbol + 1;
    const unsigned extra = (symbol - 2) >> 1;
    const std::uint32_t offset = (2 + (symbol & 1)) << extra;
    return offset + br.Read(extra) + 1;
}

// Maps a distance code, at least 1, to a count of pixels back in scan order. At width 100, code 1
// (0, 1) is 100, code 4 (-1, 1) is 99, and code 121 is 1. In narrow images a place to the right
// can come out at zero or below, as code 4 does at width 1; it then counts as 1.
inline std::size_t Distance(std::uint32_t code, std::uint32_t width) {
    if (code > 120) return code - 120;
    const std::int64_t d =
        kNeighbours[code - 1][0] + std::int64_t{kNeighbours[code - 1][1]} * width;
    return d < 1 ? 1 : static_cast<std::size_t>(d);
}

// A backward reference: `length` pixels from `dist` back, which may overlap
// the pixels being written (then the copy repeats them).
inline void CopyPixels(std::uint32_t* to, std::size_t dist, std::uint32_t length) {
    const std::uint32_t* from = to - dist;
    // memcpy must not be given overlapping ranges, and dist >= length is what keeps them apart.
    if (dist >= length && length > 16) {
        std::memcpy(to, from, length * sizeof(std::uint32_t));
        return;
    }
    // At distance 1 every pixel equals the one before the run, so the copy is a plain fill.
    if (dist == 1) {
        std::fill_n(to, length, from[0]);
        return;
    }
    std::uint32_t i = 0;
#if defined(__SSE2__)
    // Four at a time reads only pixels already written once dist >= 4.
    if (dist >= 4) {
        for (; i + 4 <= length; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        }
    }
#endif
    // One at a time in rising order, so that an overlapping copy reads what it has just written:
    // distance 2 and length 5 after A B writes A B A B A.
    for (; i < length; ++i) to[i] = from[i];
}

// Called as rows of the entropy-coded image complete: [from, to).
struct RowSink {
    virtual ~RowSink() = default;
    // `data` is the start of the whole image, not of row `from`. Calls come in order without gaps,
    // each starting where the last one ended; the predictor transform works from the row above and
    // depends on that.
    virtual void Rows(const std::uint32_t* data, std::uint32_t from, std::uint32_t to) = 0;
};

// A sub-image (a transform's data, the meta codes, a palette): its colour
// cache and one group of codes, no meta codes of its own.
Error DecodeSubImage(BitReader& br, std::uint32_t width, std::uint32_t height,
                     std::vector<std::uint32_t>& data, Budget& budget);

// Reads the cache size, then the meta image, then the codes: the cache size sets the green
// alphabet and the meta image the number of groups. With level0 false no meta image is read, which
// stops the recursion through DecodeSubImage after one level.
Error ReadCodes(BitReader& br, std::uint32_t width, std::uint32_t height, bool level0, Codes& codes,
                Budget& budget) {
    if (br.Read(1)) {
        // The upper bound matches the 2^11 entries of the cache array in DecodePixels.
        codes.cacheBits = br.Read(4);
        if (codes.cacheBits < 1 || codes.cacheBits > 11) return Error::BadColorCache;
    }
    std::uint32_t count = 1;
    if (level0 && br.Read(1)) {
        // Blocks are 4 to 512 pixels on a side.
        codes.metaBits = br.Read(3) + 2;
        codes.metaWidth = DivRoundUp(width, codes.metaBits);
        std::vector<std::uint32_t> image;
        if (const Error e = DecodeSubImage(br, codes.metaWidth, DivRoundUp(height, codes.metaBits),
                                           image, budget);
            e != Error::None) {
            return e;
        }
        // The number of groups is the highest index used plus one, so DecodePixels can index the
        // groups without a check. Indices 0 and 5 alone still mean six groups in the stream, and
        // all six must be read to reach the pixels.
        count = 0;
        for (std::uint32_t& v : image) {
            v = (v >> 8) & 0xFFFF;
            count = std::max(count, v + 1);
        }
        codes.meta = std::move(image);
    }
    if (br.Overrun()) return Error::Truncated;
    return ReadGroups(br, count, codes, budget);
}

// Each turn reads one green symbol, which selects a literal, a backward reference or a cache
// entry. Every turn that does not return writes at least one pixel, so the loop ends even when the
// data has run out. `data` must hold width x height words; the sink may be null.
Error DecodePixels(BitReader& br, std::uint32_t width, std::uint32_t height, const Codes& codes,
                   std::uint32_t* data, RowSink* sink) {
    const std::size_t total = std::size_t{width} * height;
    // The group of a pixel is looked up every pixel, without a branch: a
    // row of the meta image, or one zero entry that every x maps to.
    static constexpr std::uint32_t kOnlyGroup[1] = {0};
    const bool meta = !codes.meta.empty();
    // A shift of 31 sends every x below 2^31 to entry 0.
    const unsigned shift = meta ? codes.metaBits : 31;
    const std::uint32_t* metaRow = meta ? codes.meta.data() : kOnlyGroup;
    const Group* groups = codes.groups.data();
    // Entries never filled read as zero.
    std::uint32_t cache[1u << 11];
    if (codes.cacheBits != 0) std::fill_n(cache, 1u << codes.cacheBits, 0u);
    // The cache index is the top cacheBits bits of the hash: 4 bits shift by 28 and give 0 to 15.
    // Without a cache this would be 32, which a 32-bit value must not be shifted by; the cache
    // branch therefore tests cacheBits too.
    const unsigned cacheShift = 32 - codes.cacheBits;
    const std::uint32_t cacheLimit = kLiteralCodes + kLengthCodes + (1u << codes.cacheBits);
    std::size_t cached = 0;  // pixels before this one are in the cache
    std::size_t pos = 0;
    std::uint32_t x = 0, y = 0, doneRows = 0;
    while (pos < total) {
        const Group* group = &groups[metaRow[x >> shift]];
        // A refill every pixel costs less than a branch on the bit count that
        // goes either way; 56 bits hold three codes, and the fourth seldom
        // needs more.
        br.Refill();
        const std::uint32_t code = ReadSymbol(group->green, br);
        if (code < kLiteralCodes && group->fixedRba) {
            data[pos++] = group->fixedArgb | (code << 8);
            if (++x == width) {
                x = 0;
                ++y;
            }
        } else if (code < kLiteralCodes) {
            const std::uint32_t red = ReadSymbol(group->red, br);
            const std::uint32_t blue = ReadSymbol(group->blue, br);
            std::uint32_t alpha = group->alphaBits;
            if (!group->fixedAlpha) {
                // Green, red and blue can take 15 bits each, 45 of the 56, leaving 11 where an
                // alpha code may need 15.
                br.FillFor(15);
                alpha = ReadSymbol(group->alpha, br) << 24;
            }
            data[pos++] = alpha | (red << 16) | (code << 8) | blue;
            if (++x == width) {
                x = 0;
                ++y;
            }
        } else if (code < kLiteralCodes + kLengthCodes) {
            const std::uint32_t length = PrefixValue(code - kLiteralCodes, br);
            // Length and distance can need 15 + 10 and 15 + 18 bits, 58 together and more than one
            // refill holds, hence the top-up between them.
            br.Fill();
            const std::uint32_t distSymbol = ReadSymbol(group->distance, br);
            const std::size_t dist = Distance(PrefixValue(distSymbol, br), width);
            // Both tests come before the copy, which has no bounds of its own. Bits past the end
            // can also produce a bad reference, so an overrun is reported as the cut.
            if (dist > pos) return br.Overrun() ? Error::Truncated : Error::BadDistance;
            if (length > total - pos) return br.Overrun() ? Error::Truncated : Error::BadLength;
            CopyPixels(data + pos, dist, length);
            pos += length;
            x += length;
            // A copy can run over several rows: at width 10, x = 8 and length 25 give 33, so y
            // goes up by 3 and x becomes 3.
            while (x >= width) {
                x -= width;
                ++y;
            }
        } else if (code < cacheLimit && codes.cacheBits != 0) {
            // Pixels enter the cache only when a cache code needs it. Going in scan order, a later
            // pixel replaces an earlier one in the same slot, so the contents are the same as if
            // each had been added when written.
            for (; cached < pos; ++cached) {
                cache[(kCacheMultiplier * data[cached]) >> cacheShift] = data[cached];
            }
            data[pos++] = cache[code - kLiteralCodes - kLengthCodes];
            if (++x == width) {
                x = 0;
                ++y;
            }
        } else {
            return Error::BadPrefixCode;
        }
        if (y != doneRows) {
            // Tested once per completed row instead of per pixel, and before the sink is called,
            // so rows built from bits past the end are not passed on.
            if (br.Overrun()) return Error::Truncated;
            if (meta && y < height) {
                // After the last row y equals height, and there may be no meta row for it; the
                // condition above keeps the pointer inside the image.
                metaRow = codes.meta.data() + std::size_t{y >> shift} * codes.metaWidth;
            }
            if (sink != nullptr) sink->Rows(data, doneRows, y);
            doneRows = y;
        }
    }
    if (br.Overrun()) return Error::Truncated;
    return Error::None;
}

// Decodes the whole small image at once, without a sink. Its codes are freed on return, but their
// charge stays in the budget.
Error DecodeSubImage(BitReader& br, std::uint32_t width, std::uint32_t height,
                     std::vector<std::uint32_t>& data, Budget& budget) {
    Codes codes;
    if (const Error e = ReadCodes(br, width, height, false, codes, budget); e != Error::None) {
        return e;
    }
    if (const Error e = Allocate(data, std::size_t{width} * height, budget); e != Error::None) {
        return e;
    }
    return DecodePixels(br, width, height, codes, data.data(), nullptr);
}

// Collects the transforms in stream order; the format undoes them from last to first. `width` is
// both input and output: colour indexing packs pixels and narrows it, and whatever is read
// afterwards, later transforms and the main image included, uses the narrower width.
Error ReadTransforms(BitReader& br, std::uint32_t& width, std::uint32_t height,
                     std::vector<Transform>& transforms, Budget& budget) {
    unsigned seen = 0;
    while (br.Read(1)) {
        const auto type = static_cast<TransformType>(br.Read(2));
        // Each of the four types may occur once, which also bounds the loop.
        if (seen & (1u << static_cast<unsigned>(type))) return Error::BadTransform;
        seen |= 1u << static_cast<unsigned>(type);
        Transform t;
        t.type = type;
        // The width before this transform narrows it, that is, the width its inverse has to
        // restore.
        t.width = width;
        switch (type) {
            case TransformType::Predictor:
            case TransformType::Color: {
                t.bits = br.Read(3) + 2;
                t.blocksPerRow = DivRoundUp(width, t.bits);
                if (const Error e = DecodeSubImage(br, t.blocksPerRow, DivRoundUp(height, t.bits),
                                                   t.data, budget);
                    e != Error::None) {
                    return e;
                }
                if (type == TransformType::Predictor) {
                    if (const Error e = Allocate(t.prev, std::size_t{width} + 1, budget);
                        e != Error::None) {
                        return e;
                    }
                }
                break;
            }
            case TransformType::SubtractGreen:
                break;
            case TransformType::ColorIndexing: {
                const std::uint32_t size = br.Read(8) + 1;
                std::vector<std::uint32_t> table;
                if (const Error e = DecodeSubImage(br, size, 1, table, budget); e != Error::None) {
                    return e;
                }
                // Entries are coded as differences from the one before; indices
                // beyond the table give transparent black.
                if (const Error e = Allocate(t.data, 256, budget); e != Error::None) return e;
                std::uint32_t prev = 0;
                // Adds each byte modulo 256 with no carry into its neighbour: 0xF0 + 0x20 gives
                // 0x10. Alternate bytes are summed separately, and the masks drop the carries that
                // land in the gaps.
                for (std::uint32_t i = 0; i < size; ++i) {
                    prev = (((prev & 0xFF00FF00u) + (table[i] & 0xFF00FF00u)) & 0xFF00FF00u) |
                           (((prev & 0x00FF00FFu) + (table[i] & 0x00FF00FFu)) & 0x00FF00FFu);
                    t.data[i] = prev;
                }
                // Log2 of the pixels packed in one word: eight with up to 2 colours, four with up
                // to 4, two with up to 16, otherwise one.
                t.bits = size <= 2 ? 3 : size <= 4 ? 2 : size <= 16 ? 1 : 0;
                // 100 pixels with 4 colours become 25 words; 10 pixels with 2 colours become 2,
                // the last partly filled.
                width = DivRoundUp(width, t.bits);
                break;
            }
        }
        transforms.push_back(std::move(t));
    }
    return br.Overrun() ? Error::Truncated : Error::None;
}

// Where the finished rows go: premultiplied BGRA bottom-up, or one byte of
// green per pixel.
class OutputSink : public RowSink {
   public:
    // Either `pixels` or `plane` is given and the other is null. `row` must hold `width` words,
    // not just packedWidth, because the row is widened in it. The sink refers to the transforms
    // and does not own them.
    OutputSink(std::vector<Transform>& transforms, std::uint32_t packedWidth, std::uint32_t width,
               std::uint32_t* row, const codec::PixelSpan* pixels, std::uint8_t* plane)
        : transforms_(transforms),
          packedWidth_(packedWidth),
          width_(width),
          row_(row),
          pixels_(pixels),
          plane_(plane) {}

    // Works on a copy of each row, since the image in `data` is still the source of later backward
    // references.
    void Rows(const std::uint32_t* data, std::uint32_t from, std::uint32_t to) override {
        for (std::uint32_t y = from; y < to; ++y) {
            // The caller's row holds a word per pixel: the transforms run
            // there when it is aligned for words.
            std::uint8_t* out = pixels_ != nullptr ? pixels_->Row(y) : nullptr;
            const bool inPlace =
                out != nullptr &&
                reinterpret_cast<std::uintptr_t>(out) % alignof(std::uint32_t) == 0;
            std::uint32_t* row = inPlace ? reinterpret_cast<std::uint32_t*>(out) : row_;
            // Only packedWidth_ words are filled here; the stores below read width_ words, once
            // the transforms have unpacked the row.
            std::memcpy(row, data + std::size_t{y} * packedWidth_,
                        packedWidth_ * sizeof(std::uint32_t));
            InverseTransformsRow(transforms_, y, row);
            if (plane_ != nullptr) {
                StoreGreen(row, plane_ + std::size_t{y} * width_);
            } else {
                StoreRow(row, out, inPlace);
            }
        }
    }

   private:
    void StoreGreen(const std::uint32_t* row, std::uint8_t* out) {
        std::uint32_t x = 0;
#if defined(__SSE2__)
        // Sixteen pixels a step: green shifted down to the low byte of each
        // word, then the words packed to bytes.
        const __m128i low = _mm_set1_epi32(0xFF);
        for (; x + 16 <= width_; x += 16) {
            __m128i w[4];
            for (int i = 0; i < 4; ++i) {
                const __m128i v =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4 * i));
                w[i] = _mm_and_si128(_mm_srli_epi32(v, 8), low);
            }
            // The signed packing changes nothing here, as the mask has left values of 0 to 255.
            const __m128i lo = _mm_packs_epi32(w[0], w[1]);
            const __m128i hi = _mm_packs_epi32(w[2], w[3]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < width_; ++x) out[x] = static_cast<std::uint8_t>(row[x] >> 8);
    }

    // ARGB words in memory order are B, G, R, A already; colours under an
    // alpha below 255 are multiplied by it, truncated.
    void StoreRow(const std::uint32_t* row, std::uint8_t* out, bool inPlace) {
        std::uint32_t x = 0;
#if defined(__SSE2__)
        // Four pixels a step: opaque ones stay as they are; the others in
        // 16-bit lanes, each colour times its alpha (the alpha lane times
        // 255) and divided by 255 as below.
        const __m128i ones = _mm_set1_epi32(-1);
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= width_; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i* to = reinterpret_cast<__m128i*>(out + std::size_t{x} * 4);
            // Bits 3, 7, 11 and 15 of the mask are the four alpha bytes, so this holds only when
            // all four pixels are opaque.
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(v, ones)) & 0x8888) == 0x8888) {
                if (!inPlace) _mm_storeu_si128(to, v);
                continue;
            }
            const __m128i lo = premultiply::TwoPixels(_mm_unpacklo_epi8(v, zero));
            const __m128i hi = premultiply::TwoPixels(_mm_unpackhi_epi8(v, zero));
            _mm_storeu_si128(to, _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < width_; ++x) {
            std::uint32_t v = row[x];
            const std::uint32_t a = v >> 24;
            if (a == 255) {
                if (!inPlace) std::memcpy(out + std::size_t{x} * 4, &v, 4);
                continue;
            }
            // Exactly p / 255 rounded down, for products up to 255 * 255. With c = 255 and a =
            // 128, p is 32640 and (32640 + 1 + 127) >> 8 = 128, where a bare shift by 8 would give
            // 127.
            auto mul = [a](std::uint32_t c) {
                const std::uint32_t p = c * a;
                return (p + 1 + (p >> 8)) >> 8;
            };
            v = (a << 24) | (mul((v >> 16) & 0xFF) << 16) | (mul((v >> 8) & 0xFF) << 8) |
                mul(v & 0xFF);
            // Copied as bytes because `out` need not be aligned for words when the row was worked
            // on elsewhere.
            std::memcpy(out + std::size_t{x} * 4, &v, 4);
        }
    }

    std::vector<Transform>& transforms_;
    std::uint32_t packedWidth_;
    std::uint32_t width_;
    std::uint32_t* row_;
    const codec::PixelSpan* pixels_;
    std::uint8_t* plane_;
};

// The common path of both entry points; `br` must stand at the first transform bit. On an error,
// rows finished before it have already been written to the caller's buffer.
Error DecodeStream(BitReader& br, std::uint32_t width, std::uint32_t height,
                   const codec::Limits& limits, const codec::PixelSpan* pixels,
                   std::uint8_t* plane) {
    Budget budget{limits.maxAllocBytes};
    std::vector<Transform> transforms;
    std::uint32_t packedWidth = width;
    if (const Error e = ReadTransforms(br, packedWidth, height, transforms, budget);
        e != Error::None) {
        // A transform that looks malformed after the data ran out is reported as the cut, while a
        // limit error keeps its own name.
        return !IsOverLimit(e) && br.Overrun() ? Error::Truncated : e;
    }
    std::vector<std::uint32_t> row;
    if (const Error e = Allocate(row, width, budget); e != Error::None) return e;
    // Built only after ReadTransforms, because the sink keeps packedWidth by value.
    OutputSink sink(transforms, packedWidth, width, row.data(), pixels, plane);
    // The entropy-coded pixels stay as they are for the backward references;
    // every one is written before it is read, so the memory is not cleared.
    Codes codes;
    Error e = ReadCodes(br, packedWidth, height, true, codes, budget);
    const std::size_t total = std::size_t{packedWidth} * height;
    std::unique_ptr<std::uint32_t[]> data;
    if (e == Error::None) {
        if (!budget.Take(std::uint64_t{total} * sizeof(std::uint32_t))) return Error::MemoryLimit;
        // The non-throwing form returns null on failure, which the next line turns into an error.
        data.reset(new (std::nothrow) std::uint32_t[total]);
        if (data == nullptr) return Error::OutOfMemory;
        e = DecodePixels(br, packedWidth, height, codes, data.get(), &sink);
    }
    // Whatever went wrong once the data ran out is the cut itself.
    if (e != Error::None && !IsOverLimit(e) && br.Overrun()) return Error::Truncated;
    return e;
}

}  // namespace

// Checks the header without allocating. The signature is tested before the length, so a short
// piece of some other data is NotLossless and not Truncated.
util::Result<Info, Error> ReadInfo(std::span<const std::uint8_t> payload,
                                   const codec::Limits& limits) {
    if (payload.empty()) return Error::Truncated;
    if (payload[0] != kSignature) return Error::NotLossless;
    if (payload.size() < 5) return Error::Truncated;
    // A little-endian word: 14 bits of width, 14 of height, one for alpha and three of version.
    // The top byte is widened to unsigned first, as a value of 128 or more shifted by 24 would not
    // fit an int.
    const std::uint32_t bits =
        payload[1] | (payload[2] << 8) | (payload[3] << 16) | (std::uint32_t{payload[4]} << 24);
    if ((bits >> 29) != 0) return Error::BadVersion;
    Info info;
    // Sizes are stored less one, so a field of 99 means 100 pixels. Zero cannot occur, and the
    // largest side is 16384.
    info.width = (bits & 0x3FFF) + 1;
    info.height = ((bits >> 14) & 0x3FFF) + 1;
    info.alphaUsed = ((bits >> 28) & 1) != 0;
    if (!limits.SizeFits(info.width, info.height)) return Error::TooLarge;
    // The entropy-coded pixels and a row; prefix codes and sub-images come on top.
    info.workBytes = std::uint64_t{info.width} * info.height * 4 + std::uint64_t{info.width} * 12;
    // Refuses early what cannot fit. Passing is no promise: codes and sub-images are charged
    // during the decode and can still reach the limit.
    if (info.workBytes > limits.maxAllocBytes) return Error::MemoryLimit;
    return info;
}

// Reads the header again and requires it to match `info`, so an Info taken from a stream of
// another size is refused before a pixel is written.
Error Decode(std::span<const std::uint8_t> payload, const Info& info, codec::PixelSpan out,
             const codec::Limits& limits) {
    auto header = ReadInfo(payload, limits);
    if (!header) return header.error();
    if (header->width != info.width || header->height != info.height ||
        !out.Holds(info.width, info.height)) {
        return Error::BadOutput;
    }
    // The bits start after the five header bytes, which ReadInfo has made sure are there.
    BitReader br(payload.data() + 5, payload.size() - 5);
    return DecodeStream(br, info.width, info.height, limits, &out, nullptr);
}

// Decodes a stream without signature or size, so the caller supplies both dimensions. Only the
// green of each pixel is kept, in rows top-down and `width` bytes apart.
Error DecodeGreenPlane(std::span<const std::uint8_t> stream, std::uint32_t width,
                       std::uint32_t height, std::span<std::uint8_t> plane,
                       const codec::Limits& limits) {
    // The product is formed in 64 bits, so large sides cannot wrap to a small number and pass the
    // test.
    if (width == 0 || height == 0 || plane.size() < std::uint64_t{width} * height) {
        return Error::BadOutput;
    }
    if (!limits.SizeFits(width, height)) return Error::TooLarge;
    BitReader br(stream.data(), stream.size());
    return DecodeStream(br, width, height, limits, nullptr, plane.data());
}

}  // namespace vp8l
