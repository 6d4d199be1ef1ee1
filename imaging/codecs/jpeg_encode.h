// The JPEG writer beneath cJPGWriter, as pure functions: the image object's
// pixels (premultiplied blue-green-red-alpha, rows bottom-up) in, one
// baseline JFIF file out through a sink, in one piece. The choices are fixed
// (ITU-T T.81 baseline sequential, JFIF 1.01):
// - quantization tables from a quality of 1 to 255, scaled from the tables of
//   T.81 Annex K (K.1, K.2), halves rounded to the even neighbour;
// - three components Y, Cb, Cr, each sampled 1 x 1 (no subsampling), also
//   for a grey picture;
// - transparent and partly transparent pixels laid over a fill colour first;
// - the floating-point DCT of Arai, Agui and Nakajima, its scale factors
//   folded into the quantization divisors;
// - blocks past the right or bottom edge repeat the last column and row;
// - one DC and one AC Huffman table for Y and one of each for Cb and Cr
//   together, built from the picture's own statistics (T.81 Annex K.2);
// - no restart markers, no comment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/byte_sink.h"
#include "imaging/codecs/codec_limits.h"

namespace jpeg {

enum class Error : std::uint8_t {
    None,
    BadQuality,            // quality 0
    NoPicture,             // no pixels, a zero size, or pixels that do not hold the size
    TooLarge,              // a side above 65535 (the frame header's 16 bits)
    BadQuantizationTable,  // an entry outside 1 ... 255
    BadHuffmanTable,       // counts and symbols that do not form a valid code
    WriteFailed,           // the sink did not take the bytes
    // Over the limits, not a fault of the picture:
    MemoryLimit,  // the coefficients need more memory than the limits allow
    OutOfMemory,
};

// Readable English text, for tools and logs.
const char* ErrorName(Error e);

struct Settings {
    std::uint8_t quality = 70;    // 1 ... 255; above 100 as 100
    std::uint32_t fillColor = 0;  // red + green x 256 + blue x 65536
};

// Where the file goes: called once, with every byte of it.
using ByteSink = codec::ByteSink;

// Encodes `pixels` (their `bits` are only read). `limits.maxAllocBytes`
// bounds the memory of the stored coefficients and the output.
Error Encode(const codec::PixelSpan& pixels, const Settings& settings, ByteSink& sink,
             const codec::Limits& limits = {});

// ---- the pieces, for the tests ----

// T.81 Table K.1 (luminance) and K.2 (chrominance), in zigzag order.
extern const std::array<std::uint8_t, 64> kBaseLuminance;
extern const std::array<std::uint8_t, 64> kBaseChrominance;
// Zigzag position k holds the coefficient at natural (row-major) index kZigzag[k].
extern const std::array<std::uint8_t, 64> kZigzag;

// The two tables for `quality` (1 ... 255), zigzag order: luminance, chrominance.
using QuantTables = std::array<std::array<std::uint8_t, 64>, 2>;
Error MakeQuantTables(std::uint8_t quality, QuantTables& tables);

// A Huffman table as DHT carries it (T.81 B.2.4.2): the number of codes of
// each length 1 ... 16, and the symbols in code order.
struct HuffmanTable {
    std::array<std::uint8_t, 16> counts{};
    std::array<std::uint8_t, 256> symbols{};
    std::size_t symbolCount = 0;
};

// The table of T.81 Annex K.2 for symbol frequencies `freq` (symbols with
// frequency 0 get no code): one code point reserved so that no code is all
// ones, lengths limited to 16, symbols ordered by length and then value.
HuffmanTable BuildHuffmanTable(std::span<const std::uint32_t, 256> freq);

// Codes and lengths per symbol (T.81 C.2); false when the counts and
// symbols do not form a valid code ("Bad Huffman Table").
struct HuffmanCodes {
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> size{};  // 0: no code
};
bool MakeHuffmanCodes(const HuffmanTable& table, HuffmanCodes& codes);

}  // namespace jpeg
