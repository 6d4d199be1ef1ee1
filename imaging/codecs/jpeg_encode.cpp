// The JPEG writer's pipeline: pixels over the fill colour, Y/Cb/Cr, the
// AAN floating-point DCT and quantization of every block into stored
// coefficients (gathering the symbol statistics as it goes), the Huffman
// tables from those statistics, then the file in memory, handed to the sink
// in one piece.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/codecs/jpeg_encode.h"

namespace jpeg {

namespace {

constexpr std::uint32_t kMaxSide = 65535;

// One 8 x 8 block of one component as floats, row-major.
using Block = float[64];

// A picture laid out as stored coefficients: for every block position (rows
// of blocks from the top, left to right) the Y, Cb and Cr blocks in turn,
// each 64 coefficients in zigzag order, with a bit set per non-zero one.
struct Coefficients {
    std::uint32_t blocksAcross = 0;
    std::uint32_t blocksDown = 0;
    // Written in full before they are read, so never zero-filled.
    std::unique_ptr<std::int16_t[]> values;
    std::unique_ptr<std::uint64_t[]> nonZero;
};

// Symbol counts of the four tables: DC and AC of Y (0), of Cb and Cr (1).
struct Statistics {
    std::uint32_t dc[2][256] = {};
    std::uint32_t ac[2][256] = {};
};

// Bits needed for |v| (T.81 Table F.1 and F.2: the value's category).
inline int Category(std::uint32_t magnitude) {
    return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
}

// The divisors of one table, in the order the transposed DCT leaves the
// coefficients (see Quantize), with the AAN post-scaling folded in:
// s(i) x s(j) / entry, s(k) = 1 / (2 sqrt 2 a(k)), a(0) = 1,
// a(k) = sqrt 2 cos(k pi / 16).
struct Divisors {
    alignas(16) float value[64];
};

Divisors MakeDivisors(const std::array<std::uint8_t, 64>& zigzagTable) {
    const double pi = 4 * std::atan(1.0);
    double s[8];
    for (int k = 0; k < 8; ++k) {
        const double a = k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16);
        s[k] = 1.0 / (2 * std::sqrt(2.0) * a);
    }
    std::uint8_t natural[64];
    for (int k = 0; k < 64; ++k) natural[kZigzag[k]] = zigzagTable[k];
    Divisors d;
    for (int u = 0; u < 8; ++u) {      // horizontal frequency (column)
        for (int v = 0; v < 8; ++v) {  // vertical frequency (row)
            d.value[u * 8 + v] = static_cast<float>(s[v] * s[u] / natural[v * 8 + u]);
        }
    }
    return d;
}

// Where each transposed-DCT coefficient goes in zigzag order.
struct ZigzagFromTransposed {
    std::uint8_t index[64];
    ZigzagFromTransposed() {
        for (int k = 0; k < 64; ++k) {
            const int n = kZigzag[k];                                   // natural: row v, column u
            index[k] = static_cast<std::uint8_t>((n % 8) * 8 + n / 8);  // transposed: u * 8 + v
        }
    }
};
const ZigzagFromTransposed kFromTransposed;

// The 8-point AAN forward DCT (Arai, Agui, Nakajima 1988) along the first
// index of a row-major 8 x 8 block, for all eight columns at once; its
// outputs carry the scale that the divisors take out.
inline void DctDown(Block& d) {
    constexpr float c4 = 0.707106781f;    // cos(4 pi / 16)
    constexpr float c6 = 0.382683433f;    // cos(6 pi / 16)
    constexpr float c2m6 = 0.541196100f;  // cos(2 pi / 16) - cos(6 pi / 16)
    constexpr float c2p6 = 1.306562965f;  // cos(2 pi / 16) + cos(6 pi / 16)
    for (int j = 0; j < 8; ++j) {
        const float t0 = d[0 * 8 + j] + d[7 * 8 + j];
        const float t7 = d[0 * 8 + j] - d[7 * 8 + j];
        const float t1 = d[1 * 8 + j] + d[6 * 8 + j];
        const float t6 = d[1 * 8 + j] - d[6 * 8 + j];
        const float t2 = d[2 * 8 + j] + d[5 * 8 + j];
        const float t5 = d[2 * 8 + j] - d[5 * 8 + j];
        const float t3 = d[3 * 8 + j] + d[4 * 8 + j];
        const float t4 = d[3 * 8 + j] - d[4 * 8 + j];

        // Even part.
        const float e0 = t0 + t3;
        const float e3 = t0 - t3;
        const float e1 = t1 + t2;
        const float e2 = t1 - t2;
        d[0 * 8 + j] = e0 + e1;
        d[4 * 8 + j] = e0 - e1;
        const float z1 = (e2 + e3) * c4;
        d[2 * 8 + j] = e3 + z1;
        d[6 * 8 + j] = e3 - z1;

        // Odd part.
        const float o0 = t4 + t5;
        const float o1 = t5 + t6;
        const float o2 = t6 + t7;
        const float z5 = (o0 - o2) * c6;
        const float z2 = c2m6 * o0 + z5;
        const float z4 = c2p6 * o2 + z5;
        const float z3 = o1 * c4;
        const float z11 = t7 + z3;
        const float z13 = t7 - z3;
        d[5 * 8 + j] = z13 + z2;
        d[3 * 8 + j] = z13 - z2;
        d[1 * 8 + j] = z11 + z4;
        d[7 * 8 + j] = z11 - z4;
    }
}

inline void Transpose(Block& d) {
    for (int r = 0; r < 8; ++r) {
        for (int c = r + 1; c < 8; ++c) std::swap(d[r * 8 + c], d[c * 8 + r]);
    }
}

// Bit k set when zigzag coefficient k is not zero.
inline std::uint64_t NonZeroBits(const std::int16_t* zz) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t mask = 0;
    for (int k = 0; k < 64; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + k + 8));
        // Saturating packs keep zero and non-zero apart.
        const __m128i isZero = _mm_cmpeq_epi8(_mm_packs_epi16(a, b), zero);
        const auto bits = static_cast<std::uint16_t>(~_mm_movemask_epi8(isZero));
        mask |= static_cast<std::uint64_t>(bits) << k;
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(zz[k] != 0) << k;
    return mask;
#endif
}

// DCT down the columns, transpose, DCT down again: the result holds the
// coefficient of horizontal frequency u and vertical frequency v at u * 8 + v.
// Each is multiplied by its divisor and rounded to the nearest integer, a
// half to the even neighbour (adding and taking away 1.5 x 2^23 leaves the
// rounding to the float unit's default mode), then stored in zigzag order.
// Returns the bit set of the non-zero coefficients.
inline std::uint64_t Quantize(Block& d, const Divisors& div, std::int16_t* out) {
    DctDown(d);
    Transpose(d);
    DctDown(d);
    constexpr float kRound = 12582912.0f;  // 1.5 x 2^23
    alignas(16) std::int16_t q[64];
    for (int i = 0; i < 64; ++i) {
        float v = d[i] * div.value[i];
        v = (v + kRound) - kRound;
        // 8-bit samples keep every coefficient within 11 bits; the clamp
        // only guards the symbol tables (an AC value has at most 10 bits of
        // magnitude, the DC of a black block is -1024).
        v = std::min(std::max(v, i == 0 ? -1024.0f : -1023.0f), 1023.0f);
        q[i] = static_cast<std::int16_t>(v);
    }
    for (int k = 0; k < 64; ++k) out[k] = q[kFromTransposed.index[k]];
    return NonZeroBits(out);
}

// The colour of one pixel over the fill colour, per channel (blue, green,
// red): alpha 255 unchanged, alpha 0 the fill colour, otherwise
// (255 - alpha) x fill \ 255 + colour.
struct FillBlend {
    std::uint8_t fill[3];        // blue, green, red
    std::uint8_t under[3][256];  // (255 - alpha) x fill \ 255, by alpha
    explicit FillBlend(std::uint32_t fillColor) {
        fill[0] = static_cast<std::uint8_t>(fillColor >> 16);
        fill[1] = static_cast<std::uint8_t>(fillColor >> 8);
        fill[2] = static_cast<std::uint8_t>(fillColor);
        for (int c = 0; c < 3; ++c) {
            for (int a = 0; a < 256; ++a) {
                under[c][a] = static_cast<std::uint8_t>((255 - a) * fill[c] / 255);
            }
        }
    }
};

// The block at (bx, by) as Y, Cb and Cr (level-shifted by -128; the +128
// of Cb and Cr cancels it). Columns and rows past the picture repeat its
// last ones.
void ReadBlock(const codec::PixelSpan& px, const FillBlend& fb, std::uint32_t bx, std::uint32_t by,
               Block& y, Block& cb, Block& cr) {
    alignas(16) std::int32_t red[64], green[64], blue[64];
    std::uint32_t columns[8];
    for (std::uint32_t c = 0; c < 8; ++c) columns[c] = std::min(bx * 8 + c, px.width - 1) * 4;
    for (std::uint32_t r = 0; r < 8; ++r) {
        const std::uint8_t* row = px.Row(std::min(by * 8 + r, px.height - 1));
        for (std::uint32_t c = 0; c < 8; ++c) {
            const std::uint8_t* p = row + columns[c];
            std::uint32_t b = p[0], g = p[1], rd = p[2];
            const std::uint32_t a = p[3];
            if (a == 0) {
                b = fb.fill[0];
                g = fb.fill[1];
                rd = fb.fill[2];
            } else if (a != 255) {
                // Colours above their alpha (not premultiplied) stop at 255.
                b = std::min<std::uint32_t>(b + fb.under[0][a], 255);
                g = std::min<std::uint32_t>(g + fb.under[1][a], 255);
                rd = std::min<std::uint32_t>(rd + fb.under[2][a], 255);
            }
            red[r * 8 + c] = static_cast<std::int32_t>(rd);
            green[r * 8 + c] = static_cast<std::int32_t>(g);
            blue[r * 8 + c] = static_cast<std::int32_t>(b);
        }
    }
    for (int i = 0; i < 64; ++i) {
        const auto rf = static_cast<float>(red[i]);
        const auto gf = static_cast<float>(green[i]);
        const auto bf = static_cast<float>(blue[i]);
        y[i] = 0.299f * rf + 0.587f * gf + 0.114f * bf - 128.0f;
        cb[i] = -0.16874f * rf - 0.33126f * gf + 0.5f * bf;
        cr[i] = 0.5f * rf - 0.41869f * gf - 0.08131f * bf;
    }
}

// Counts the symbols one block will be coded with.
inline void CountBlock(const std::int16_t* coef, std::uint64_t mask, std::int16_t& prediction,
                       std::uint32_t* dc, std::uint32_t* ac) {
    const int diff = coef[0] - prediction;
    prediction = coef[0];
    ++dc[Category(static_cast<std::uint32_t>(diff < 0 ? -diff : diff))];
    int last = 0;
    for (std::uint64_t m = mask & ~std::uint64_t{1}; m != 0; m &= m - 1) {
        const int k = __builtin_ctzll(m);
        int run = k - last - 1;
        for (; run >= 16; run -= 16) ++ac[0xF0];
        const int v = coef[k];
        ++ac[(run << 4) | Category(static_cast<std::uint32_t>(v < 0 ? -v : v))];
        last = k;
    }
    if (last != 63) ++ac[0x00];
}

// Entropy-coded bits, most significant first, a 0x00 after every 0xFF.
class BitWriter {
   public:
    BitWriter(std::vector<std::uint8_t>& out, std::size_t pos) : out_(out), pos_(pos) {}

    // `bits` holds exactly `length` (at most 32) bits.
    void Put(std::uint32_t bits, int length) {
        acc_ = (acc_ << length) | bits;
        held_ += length;
        if (held_ >= 32) Flush32();
    }
    // Room for one more block position (three blocks): each block at most
    // 64 symbols of at most 27 bits, every byte possibly stuffed, and the
    // bits held.
    void Reserve() {
        constexpr std::size_t kWorst = 3 * (64 * 27 / 8 + 1) * 2 + 16;
        if (out_.size() - pos_ < kWorst) {
            out_.resize(std::max(out_.size() + out_.size() / 2, pos_ + kWorst));
        }
    }
    // Fills the last byte with 1-bits and writes what is held.
    std::size_t Finish() {
        Reserve();
        const int pad = (8 - held_ % 8) % 8;
        if (pad != 0) Put((1u << pad) - 1, pad);
        while (held_ >= 8) {
            held_ -= 8;
            PutByte(static_cast<std::uint8_t>(acc_ >> held_));
        }
        return pos_;
    }

   private:
    void PutByte(std::uint8_t b) {
        out_[pos_++] = b;
        if (b == 0xFF) out_[pos_++] = 0;
    }
    void Flush32() {
        held_ -= 32;
        const std::uint32_t w = static_cast<std::uint32_t>(acc_ >> held_);
        // A byte of w is 0xFF exactly when that byte of ~w is zero.
        const std::uint32_t inv = ~w;
        if (((inv - 0x01010101u) & ~inv & 0x80808080u) == 0) {
            std::uint8_t* p = out_.data() + pos_;
            p[0] = static_cast<std::uint8_t>(w >> 24);
            p[1] = static_cast<std::uint8_t>(w >> 16);
            p[2] = static_cast<std::uint8_t>(w >> 8);
            p[3] = static_cast<std::uint8_t>(w);
            pos_ += 4;
        } else {
            for (int shift = 24; shift >= 0; shift -= 8)
                PutByte(static_cast<std::uint8_t>(w >> shift));
        }
    }

    std::vector<std::uint8_t>& out_;
    std::size_t pos_;
    std::uint64_t acc_ = 0;
    int held_ = 0;
};

inline void EncodeBlock(BitWriter& w, const std::int16_t* coef, std::uint64_t mask,
                        std::int16_t& prediction, const HuffmanCodes& dc, const HuffmanCodes& ac) {
    const int diff = coef[0] - prediction;
    prediction = coef[0];
    {
        const int cat = Category(static_cast<std::uint32_t>(diff < 0 ? -diff : diff));
        const std::uint32_t extra =
            static_cast<std::uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << cat) - 1);
        w.Put((static_cast<std::uint32_t>(dc.code[cat]) << cat) | extra, dc.size[cat] + cat);
    }
    int last = 0;
    for (std::uint64_t m = mask & ~std::uint64_t{1}; m != 0; m &= m - 1) {
        const int k = __builtin_ctzll(m);
        int run = k - last - 1;
        for (; run >= 16; run -= 16) w.Put(ac.code[0xF0], ac.size[0xF0]);
        const int v = coef[k];
        const int cat = Category(static_cast<std::uint32_t>(v < 0 ? -v : v));
        const std::uint32_t extra =
            static_cast<std::uint32_t>(v < 0 ? v - 1 : v) & ((1u << cat) - 1);
        const int symbol = (run << 4) | cat;
        w.Put((static_cast<std::uint32_t>(ac.code[symbol]) << cat) | extra, ac.size[symbol] + cat);
        last = k;
    }
    if (last != 63) w.Put(ac.code[0x00], ac.size[0x00]);
}

// Bits the scan takes with these codes: the codes and the value bits after
// them (a DC category or an AC symbol's low nibble).
std::uint64_t ScanBits(const std::uint32_t* freq, const HuffmanCodes& codes, bool isAc) {
    std::uint64_t bits = 0;
    for (int s = 0; s < 256; ++s) {
        const std::uint64_t valueBits = isAc ? (s & 0x0F) : s;
        bits += static_cast<std::uint64_t>(freq[s]) * (codes.size[s] + valueBits);
    }
    return bits;
}

class Segments {
   public:
    explicit Segments(std::vector<std::uint8_t>& out) : out_(out) {}
    void Byte(std::uint8_t b) { out_[pos_++] = b; }
    void Word(std::uint32_t w) {
        Byte(static_cast<std::uint8_t>(w >> 8));
        Byte(static_cast<std::uint8_t>(w));
    }
    void Marker(std::uint8_t m) {
        Byte(0xFF);
        Byte(m);
    }
    void Bytes(std::span<const std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ += bytes.size();
    }
    std::size_t Position() const { return pos_; }

   private:
    std::vector<std::uint8_t>& out_;
    std::size_t pos_ = 0;
};

// SOI, APP0 (JFIF 1.01), the two DQT, SOF0, the four DHT and SOS.
void WriteHeaders(Segments& s, std::uint32_t width, std::uint32_t height, const QuantTables& q,
                  const HuffmanTable (&tables)[4]) {
    s.Marker(0xD8);  // SOI
    s.Marker(0xE0);  // APP0
    s.Word(16);
    const std::uint8_t jfif[] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    s.Bytes(jfif);  // version 1.01, no density units, 1 x 1, no thumbnail
    for (std::uint8_t t = 0; t < 2; ++t) {
        s.Marker(0xDB);  // DQT: 8-bit entries of table t, zigzag order
        s.Word(67);
        s.Byte(t);
        s.Bytes(q[t]);
    }
    s.Marker(0xC0);  // SOF0
    s.Word(17);
    s.Byte(8);
    s.Word(height);
    s.Word(width);
    s.Byte(3);
    const std::uint8_t components[] = {1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
    s.Bytes(components);
    // DC 0, AC 0, DC 1, AC 1.
    const std::uint8_t classAndId[4] = {0x00, 0x10, 0x01, 0x11};
    for (int t = 0; t < 4; ++t) {
        s.Marker(0xC4);  // DHT
        s.Word(static_cast<std::uint32_t>(2 + 1 + 16 + tables[t].symbolCount));
        s.Byte(classAndId[t]);
        s.Bytes(tables[t].counts);
        s.Bytes(std::span(tables[t].symbols).first(tables[t].symbolCount));
    }
    s.Marker(0xDA);  // SOS
    s.Word(12);
    const std::uint8_t scan[] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    s.Bytes(scan);
}

void Transform(const codec::PixelSpan& px, const QuantTables& q, std::uint32_t fillColor,
               Coefficients& co, Statistics& stats) {
    const Divisors div[2] = {MakeDivisors(q[0]), MakeDivisors(q[1])};
    const FillBlend fb(fillColor);
    std::int16_t* out = co.values.get();
    std::uint64_t* masks = co.nonZero.get();
    std::int16_t prediction[3] = {0, 0, 0};
    alignas(16) Block y, cb, cr;
    for (std::uint32_t by = 0; by < co.blocksDown; ++by) {
        for (std::uint32_t bx = 0; bx < co.blocksAcross; ++bx) {
            ReadBlock(px, fb, bx, by, y, cb, cr);
            Block* blocks[3] = {&y, &cb, &cr};
            for (int c = 0; c < 3; ++c) {
                const int t = c == 0 ? 0 : 1;
                *masks = Quantize(*blocks[c], div[t], out);
                CountBlock(out, *masks, prediction[c], stats.dc[t], stats.ac[t]);
                out += 64;
                ++masks;
            }
        }
    }
}

}  // namespace

Error Encode(const codec::PixelSpan& pixels, const Settings& settings, ByteSink& sink,
             const codec::Limits& limits) {
    if (settings.quality == 0) return Error::BadQuality;
    if (pixels.width == 0 || pixels.height == 0 || !pixels.Holds(pixels.width, pixels.height)) {
        return Error::NoPicture;
    }
    if (pixels.width > kMaxSide || pixels.height > kMaxSide) return Error::TooLarge;

    QuantTables q;
    if (const Error e = MakeQuantTables(settings.quality, q); e != Error::None) return e;
    for (const auto& table : q) {
        for (std::uint8_t entry : table) {
            if (entry == 0) return Error::BadQuantizationTable;
        }
    }

    Coefficients co;
    co.blocksAcross = (pixels.width + 7) / 8;
    co.blocksDown = (pixels.height + 7) / 8;
    const std::uint64_t blocks = std::uint64_t{co.blocksAcross} * co.blocksDown * 3;
    // Coefficients, their masks and about as much again for the output.
    if (blocks * (64 * 2 + 8) * 2 > limits.maxAllocBytes) return Error::MemoryLimit;
    try {
        co.values.reset(new std::int16_t[static_cast<std::size_t>(blocks) * 64]);
        co.nonZero.reset(new std::uint64_t[static_cast<std::size_t>(blocks)]);
        Statistics stats;
        Transform(pixels, q, settings.fillColor, co, stats);

        HuffmanTable tables[4] = {BuildHuffmanTable(stats.dc[0]), BuildHuffmanTable(stats.ac[0]),
                                  BuildHuffmanTable(stats.dc[1]), BuildHuffmanTable(stats.ac[1])};
        HuffmanCodes codes[4];
        for (int t = 0; t < 4; ++t) {
            if (!MakeHuffmanCodes(tables[t], codes[t])) return Error::BadHuffmanTable;
        }
        const std::uint64_t scanBits =
            ScanBits(stats.dc[0], codes[0], false) + ScanBits(stats.ac[0], codes[1], true) +
            ScanBits(stats.dc[1], codes[2], false) + ScanBits(stats.ac[1], codes[3], true);
        std::size_t headerBytes = 2 + 18 + 2 * 69 + 19 + 14;
        for (const HuffmanTable& t : tables) headerBytes += 2 + 2 + 1 + 16 + t.symbolCount;
        // Room for the scan: 1.3 x the estimate and 1000 bytes; 0xFF bytes
        // that need stuffing beyond that make it grow.
        const double estimate = static_cast<double>((scanBits + 7) / 8);
        const auto scanRoom = static_cast<std::size_t>(std::nearbyint(1.3 * estimate + 1000));
        std::vector<std::uint8_t> file(headerBytes + scanRoom + 2);

        Segments s(file);
        WriteHeaders(s, pixels.width, pixels.height, q, tables);
        BitWriter w(file, s.Position());
        std::int16_t prediction[3] = {0, 0, 0};
        const std::int16_t* coef = co.values.get();
        const std::uint64_t* mask = co.nonZero.get();
        for (std::uint64_t b = 0; b < blocks; b += 3) {
            w.Reserve();
            EncodeBlock(w, coef, mask[0], prediction[0], codes[0], codes[1]);
            EncodeBlock(w, coef + 64, mask[1], prediction[1], codes[2], codes[3]);
            EncodeBlock(w, coef + 128, mask[2], prediction[2], codes[2], codes[3]);
            coef += 192;
            mask += 3;
        }
        std::size_t end = w.Finish();
        if (file.size() - end < 2) file.resize(end + 2);
        file[end++] = 0xFF;  // EOI
        file[end++] = 0xD9;
        file.resize(end);
        return sink.Write(file) ? Error::None : Error::WriteFailed;
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace jpeg
