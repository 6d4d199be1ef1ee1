// The PNG chunk walk and the header arithmetic: which chunks are read, which
// CRCs are checked, how IDAT data is gathered, what the header allows.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "imaging/codecs/png_decode.h"

namespace png {

namespace {

constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
// 32 x width x height must stay within a signed 32-bit integer: at most
// 67108863 pixels.
constexpr std::int64_t kMaxPixelBits = kMaxInt32;

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

bool TypeIs(const std::uint8_t* type, const char (&name)[5]) {
    return std::memcmp(type, name, 4) == 0;
}

Error ReadHeader(std::span<const std::uint8_t> data, Gathered& g) {
    // Shorter than its 13 fields: nothing sound can be read from it.
    if (data.size() < 13) return Error::BadHeader;
    Header h;
    h.width = static_cast<std::int32_t>(Be32(&data[0]));
    h.height = static_cast<std::int32_t>(Be32(&data[4]));
    h.bitDepth = data[8];
    h.colorType = data[9];
    if (data[10] != 0 || data[11] != 0) return Error::BadHeader;  // compression, filter method
    h.interlace = data[12];
    const Error e = CheckHeader(h);
    if (e != Error::None) return e;
    g.header = h;
    g.headerSeen = true;
    g.expectedSize = ExpectedInflatedSize(h);
    return Error::None;
}

void ReadTrns(std::span<const std::uint8_t> data, Gathered& g) {
    g.trns.assign(data.begin(), data.end());
    switch (g.header.colorType) {
        case kGrey:
            if (data.size() >= 2) g.transKey = data[1];
            break;
        case kTrueColor:
            if (data.size() >= 6) g.transKey = (data[1] << 16) | (data[3] << 8) | data[5];
            break;
        case kPalette:
            if (g.trns.size() < 256) g.trns.resize(256, 255);
            g.transKey = 0;
            break;
        default:
            break;
    }
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "none";
        case Error::BadSignature:
            return "bad signature";
        case Error::ChunkOutsideData:
            return "chunk outside the data";
        case Error::ChunkTooLong:
            return "chunk length of 2^31 or more";
        case Error::ReadFailed:
            return "read failed";
        case Error::CrcMismatch:
            return "CRC mismatch";
        case Error::BadHeader:
            return "bad header";
        case Error::TooLarge:
            return "image too large";
        case Error::BadPalette:
            return "bad palette length";
        case Error::NoImageData:
            return "no image data";
        case Error::InflateFailed:
            return "image data does not inflate";
        case Error::BadPairing:
            return "bit depth not allowed for the colour type";
        case Error::PaletteIndex:
            return "palette index beyond the palette";
        case Error::BadFilter:
            return "unknown filter type in an interlaced image";
        case Error::OutOfMemory:
            return "out of memory";
        case Error::Aborted:
            return "aborted";
    }
    return "?";
}

bool HasSignature(std::span<const std::uint8_t> data) {
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

int Channels(std::uint8_t colorType) {
    switch (colorType) {
        case kTrueColor:
            return 3;
        case kGreyAlpha:
            return 2;
        case kTrueColorAlpha:
            return 4;
        default:
            return 1;
    }
}

std::int64_t PassExtent(std::int32_t size, std::int32_t start, std::int32_t step) {
    return size / step + (start < size % step ? 1 : 0);
}

std::int64_t RowBytes(std::int64_t pixels, const Header& h) {
    return (pixels * h.bitDepth * Channels(h.colorType) + 7) / 8;
}

std::int64_t ExpectedInflatedSize(const Header& h) {
    std::int64_t total = 0;
    if (h.interlace == 0) {
        total = (RowBytes(h.width, h) + 1) * h.height;
    } else {
        for (int p = 0; p < 7; ++p) {
            const Pass& pass = kPasses[p];
            const std::int64_t cols = PassExtent(h.width, pass.colStart, pass.colStep);
            const std::int64_t rows = PassExtent(h.height, pass.rowStart, pass.rowStep);
            total += rows * RowBytes(cols, h) + rows;
        }
    }
    return total > kMaxInt32 ? -1 : total;
}

Error CheckHeader(const Header& h) {
    if (h.width <= 0 || h.height <= 0) return Error::BadHeader;
    switch (h.bitDepth) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
            break;
        default:
            return Error::BadHeader;
    }
    switch (h.colorType) {
        case kGrey:
        case kTrueColor:
        case kPalette:
        case kGreyAlpha:
        case kTrueColorAlpha:
            break;
        default:
            return Error::BadHeader;
    }
    if (h.interlace > 1) return Error::BadHeader;
    // Width and height are below 2^31, so their product fits; 32 times it may not.
    if (static_cast<std::int64_t>(h.width) * h.height > kMaxPixelBits / 32) return Error::TooLarge;
    if (ExpectedInflatedSize(h) < 0) return Error::TooLarge;
    return Error::None;
}

bool PairingAllowed(const Header& h) {
    switch (h.colorType) {
        case kGrey:
            return true;
        case kPalette:
            return h.bitDepth <= 8;
        default:
            return h.bitDepth >= 8;
    }
}

const std::uint8_t* SpanSource::Fetch(std::uint64_t offset, std::size_t length) {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return nullptr;
    return bytes_.data() + offset;
}

namespace {

// The IDAT bytes the chunks announce, from their length fields alone, so the
// gathered data is allocated once at its final size. Stops where a chunk
// would not fit; the walk proper decides what that means.
std::uint64_t AnnouncedIdatBytes(ChunkSource& source) {
    const std::uint64_t size = source.Size();
    std::uint64_t total = 0;
    std::uint64_t pos = 8;
    while (size >= 12 && pos <= size - 12) {
        const std::uint8_t* head = source.Fetch(pos, 8);
        if (head == nullptr) break;
        const std::uint32_t length = Be32(head);
        if (length >= 0x80000000u || length > size - 12 - pos) break;
        if (TypeIs(head + 4, "IEND")) break;
        if (TypeIs(head + 4, "IDAT")) total += length;
        pos += std::uint64_t{length} + 12;
    }
    return total;
}

}  // namespace

Error WalkChunks(ChunkSource& source, CrcChecker* crc, Gathered& out) {
    const std::uint64_t size = source.Size();
    // Room for all the announced image data at once (at least half the data's
    // length plus one byte); should more arrive, the buffer grows in steps of
    // a quarter of the data's length rather than chunk by chunk.
    const std::size_t quarter = static_cast<std::size_t>(size / 4);
    try {
        const std::uint64_t announced = AnnouncedIdatBytes(source);
        out.idat.reserve(static_cast<std::size_t>(announced != 0 ? announced : size / 2 + 1));
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    std::uint64_t pos = 8;
    for (;;) {
        // The length field, type and CRC take 12 bytes beside the data.
        if (12 > size || pos > size - 12) return Error::ChunkOutsideData;
        const std::uint8_t* lengthField = source.Fetch(pos, 4);
        if (lengthField == nullptr) return Error::ReadFailed;
        const std::uint32_t length = Be32(lengthField);
        if (length >= 0x80000000u) return Error::ChunkTooLong;
        if (length > size - 12 - pos) return Error::ChunkOutsideData;
        const std::uint8_t* chunk = source.Fetch(pos + 4, std::size_t{length} + 8);
        if (chunk == nullptr) return Error::ReadFailed;
        pos += std::uint64_t{length} + 12;

        const std::uint8_t* type = chunk;
        const std::span<const std::uint8_t> data(chunk + 4, length);
        const std::uint32_t stored = Be32(chunk + 4 + length);
        // True when the CRC may be trusted (or is not to be checked).
        auto crcOk = [&](CrcVerdict& verdict) {
            verdict = CrcVerdict::Match;
            if (crc == nullptr || stored == 0) return true;
            verdict = crc->Check({chunk, std::size_t{length} + 4}, stored);
            return verdict == CrcVerdict::Match;
        };
        CrcVerdict verdict;

        if (TypeIs(type, "IEND")) break;
        if (length == 0) continue;
        if (TypeIs(type, "IHDR")) {
            if (!crcOk(verdict)) {
                return verdict == CrcVerdict::Abort ? Error::Aborted : Error::CrcMismatch;
            }
            const Error e = ReadHeader(data, out);
            if (e != Error::None) return e;
        } else if (TypeIs(type, "PLTE")) {
            if (out.header.colorType == kGrey || out.header.colorType == kGreyAlpha) continue;
            if (!crcOk(verdict)) {
                return verdict == CrcVerdict::Abort ? Error::Aborted : Error::CrcMismatch;
            }
            if (length % 3 != 0) return Error::BadPalette;
            out.palette.assign(data.begin(), data.end());
        } else if (TypeIs(type, "tRNS")) {
            if (out.header.colorType == kGreyAlpha || out.header.colorType == kTrueColorAlpha) {
                continue;
            }
            if (!crcOk(verdict)) {
                if (verdict == CrcVerdict::Abort) return Error::Aborted;
                continue;
            }
            ReadTrns(data, out);
        } else if (TypeIs(type, "IDAT")) {
            if (!crcOk(verdict)) {
                return verdict == CrcVerdict::Abort ? Error::Aborted : Error::CrcMismatch;
            }
            try {
                if (length > out.idat.capacity() - out.idat.size()) {
                    out.idat.reserve(out.idat.size() + length + quarter);
                }
                out.idat.insert(out.idat.end(), data.begin(), data.end());
            } catch (const std::bad_alloc&) {
                return Error::OutOfMemory;
            }
        }
    }
    return Error::None;
}

void PreparePalette(Gathered& g) {
    const std::uint8_t type = g.header.colorType;
    if ((type != kGrey && type != kPalette) || !g.palette.empty()) return;
    g.palette.assign(768, 0);
    if (type == kGrey) {
        const int depth = std::min<int>(g.header.bitDepth, 8);
        const int top = (1 << depth) - 1;
        const int level = 255 / top;
        for (int i = 1; i <= top; ++i) {
            std::memset(&g.palette[i * 3], level * i, 3);
        }
    } else if (g.header.bitDepth == 1) {
        std::memset(&g.palette[3], 255, 3);
    }
}

std::int32_t AlphaKindOf(const Gathered& g) {
    if (g.header.colorType == kGreyAlpha || g.header.colorType == kTrueColorAlpha) return 2;
    return g.transKey != -1 ? 1 : 0;
}

}  // namespace png
