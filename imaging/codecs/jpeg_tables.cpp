// The JPEG writer's fixed tables: the zigzag sequence (T.81 Figure A.6), the
// example quantization tables of T.81 Annex K (Tables K.1 and K.2) and their
// scaling by quality.
#include <cmath>

#include "imaging/codecs/jpeg_encode.h"

namespace jpeg {

namespace {

// T.81 Table K.1, luminance, in natural (row-major) order.
constexpr std::array<std::uint8_t, 64> kLuminanceNatural = {16, 11, 10, 16, 24,  40,  51,  61,   //
                                                            12, 12, 14, 19, 26,  58,  60,  55,   //
                                                            14, 13, 16, 24, 40,  57,  69,  56,   //
                                                            14, 17, 22, 29, 51,  87,  80,  62,   //
                                                            18, 22, 37, 56, 68,  109, 103, 77,   //
                                                            24, 35, 55, 64, 81,  104, 113, 92,   //
                                                            49, 64, 78, 87, 103, 121, 120, 101,  //
                                                            72, 92, 95, 98, 112, 100, 103, 99};

// T.81 Table K.2, chrominance, in natural order.
constexpr std::array<std::uint8_t, 64> kChrominanceNatural = {17, 18, 24, 47, 99, 99, 99, 99,  //
                                                              18, 21, 26, 66, 99, 99, 99, 99,  //
                                                              24, 26, 56, 99, 99, 99, 99, 99,  //
                                                              47, 66, 99, 99, 99, 99, 99, 99,  //
                                                              99, 99, 99, 99, 99, 99, 99, 99,  //
                                                              99, 99, 99, 99, 99, 99, 99, 99,  //
                                                              99, 99, 99, 99, 99, 99, 99, 99,  //
                                                              99, 99, 99, 99, 99, 99, 99, 99};

// T.81 Figure A.6: the natural index of each zigzag position.
constexpr std::array<std::uint8_t, 64> kZigzagOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,   //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr std::array<std::uint8_t, 64> ToZigzag(const std::array<std::uint8_t, 64>& natural) {
    std::array<std::uint8_t, 64> zigzag{};
    for (std::size_t k = 0; k < 64; ++k) zigzag[k] = natural[kZigzagOrder[k]];
    return zigzag;
}

}  // namespace

const std::array<std::uint8_t, 64> kZigzag = kZigzagOrder;
const std::array<std::uint8_t, 64> kBaseLuminance = ToZigzag(kLuminanceNatural);
const std::array<std::uint8_t, 64> kBaseChrominance = ToZigzag(kChrominanceNatural);

Error MakeQuantTables(std::uint8_t quality, QuantTables& tables) {
    if (quality == 0) return Error::BadQuality;
    // Percent of the base tables: 5000 / quality below 50, 200 - 2 x quality
    // up to 100, 0 above (every entry then becomes 1). std::nearbyint rounds
    // halves to the even neighbour in the default rounding mode.
    double scale = 0;
    if (quality < 50) {
        scale = std::nearbyint(5000.0 / quality);
    } else if (quality <= 100) {
        scale = 200.0 - 2.0 * quality;
    }
    const std::array<std::uint8_t, 64>* bases[2] = {&kBaseLuminance, &kBaseChrominance};
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t k = 0; k < 64; ++k) {
            double entry = std::nearbyint((scale * (*bases[t])[k] + 50.0) / 100.0);
            if (entry < 1) entry = 1;
            if (entry > 255) entry = 255;
            tables[t][k] = static_cast<std::uint8_t>(entry);
        }
    }
    return Error::None;
}

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::BadQuality:
            return "quality 0";
        case Error::NoPicture:
            return "no picture";
        case Error::TooLarge:
            return "wider or taller than 65535 pixels";
        case Error::BadQuantizationTable:
            return "Bad Quantization Table";
        case Error::BadHuffmanTable:
            return "Bad Huffman Table";
        case Error::WriteFailed:
            return "the bytes could not be written";
        case Error::MemoryLimit:
            return "the picture needs more memory than allowed";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

}  // namespace jpeg
