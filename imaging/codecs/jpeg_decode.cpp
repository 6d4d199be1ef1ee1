// The JPEG reader's front: its errors and the two calls of its API.
#include "imaging/codecs/jpeg_decode.h"

namespace jpeg {

const char* ErrorName(DecodeError e) {
    switch (e) {
        case DecodeError::None:
            return "no error";
        case DecodeError::NotJpeg:
            return "not a jpeg file";
        case DecodeError::Truncated:
            return "the file is cut short before its first scan";
        case DecodeError::BadMarker:
            return "bad marker";
        case DecodeError::BadSegment:
            return "bad segment length";
        case DecodeError::NoFrame:
            return "no frame header";
        case DecodeError::BadFrame:
            return "bad frame header";
        case DecodeError::UndefinedHeight:
            return "the height is given by a DNL marker";
        case DecodeError::BadTable:
            return "bad quantization or huffman table";
        case DecodeError::MissingTable:
            return "a scan uses a table that is not defined";
        case DecodeError::BadScan:
            return "bad scan header";
        case DecodeError::BadHuffmanCode:
            return "bad huffman code";
        case DecodeError::BadProgression:
            return "progressive scans out of order";
        case DecodeError::NoScan:
            return "no scan";
        case DecodeError::BadOutput:
            return "the pixels do not hold the picture";
        case DecodeError::Arithmetic:
            return "arithmetic coding is not supported";
        case DecodeError::TwelveBit:
            return "12-bit samples are not supported";
        case DecodeError::Lossless:
            return "lossless jpeg is not supported";
        case DecodeError::Hierarchical:
            return "hierarchical jpeg is not supported";
        case DecodeError::BadColour:
            return "unknown colour model";
        case DecodeError::CutShort:
            return "the file is cut short: the rest of the picture is grey";
        case DecodeError::Damaged:
            return "damaged data: part of the picture is grey";
        case DecodeError::TooLarge:
            return "the picture is larger than the limits";
        case DecodeError::MemoryLimit:
            return "decoding needs more memory than the limits allow";
        case DecodeError::OutOfMemory:
            return "out of memory";
        case DecodeError::ScanLimit:
            return "more markers or scans than the reader walks";
    }
    return "unknown error";
}

bool IsOverLimit(DecodeError e) {
    return e == DecodeError::TooLarge || e == DecodeError::MemoryLimit ||
           e == DecodeError::OutOfMemory || e == DecodeError::ScanLimit;
}

bool HasPicture(DecodeError e) {
    return e == DecodeError::None || e == DecodeError::CutShort || e == DecodeError::Damaged;
}

util::Result<Info, DecodeError> ReadJpegInfo(std::span<const std::uint8_t>, const codec::Limits&) {
    return DecodeError::NotJpeg;
}

DecodeError DecodeJpeg(std::span<const std::uint8_t>, const Info&, codec::PixelSpan,
                       const codec::Limits&) {
    return DecodeError::NotJpeg;
}

Kernels BestKernels() {
    return Kernels::Plain;
}
Kernels ActiveKernels() {
    return Kernels::Plain;
}
void UseKernels(Kernels) {}

}  // namespace jpeg
