// The PNG chunk walk and the header arithmetic: which chunks are read, in
// what order, which CRCs are checked, what the header allows.
#include <algorithm>
#include <cstring>
#include <limits>

#include "imaging/codecs/png_decode.h"
#include "util/byte_reader.h"

namespace png {

namespace {

// Held in 64 bits so that sizes are compared with it before anything is narrowed to 32.
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
// The length field, type and CRC around a chunk's data.
constexpr std::uint64_t kChunkFrame = 12;
// A file's chunk data is read and checked in pieces of this size, so a
// chunk of any length costs no more memory.
constexpr std::size_t kPieceBytes = 65536;

// The caller must have four readable bytes at p; their number is not checked here.
std::uint32_t Be32(const std::uint8_t* p) {
    return util::ByteReader({p, 4}).U32BE();
}

// The array parameter admits only four letters and their closing zero, so a name of another length
// does not compile.
bool TypeIs(const std::uint8_t* type, const char (&name)[5]) {
    return std::memcmp(type, name, 4) == 0;
}

// Nothing is stored in info until CheckHeader has accepted every field, so a refused header leaves
// it as it was.
Error ReadHeader(std::span<const std::uint8_t> data, const codec::Limits& limits, Info& info) {
    util::ByteReader r(data);
    Header h;
    // A stored side of 2^31 or more turns negative here, and CheckHeader then refuses it as not
    // positive.
    h.width = static_cast<std::int32_t>(r.U32BE());
    h.height = static_cast<std::int32_t>(r.U32BE());
    h.bitDepth = r.U8();
    h.colorType = r.U8();
    const std::uint8_t compression = r.U8();
    const std::uint8_t filter = r.U8();
    h.interlace = r.U8();
    // Shorter than its 13 fields: nothing sound can be read from it.
    if (r.Failed() || compression != 0 || filter != 0) return Error::BadHeader;
    const Error e = CheckHeader(h, limits);
    if (e != Error::None) return e;
    info.header = h;
    // CheckHeader has already refused a header whose size comes out as -1, so this is a usable
    // byte count.
    info.expectedSize = ExpectedInflatedSize(h);
    return Error::None;
}

// Needs info.header to be filled in first, because the colour type decides what the bytes mean.
// Data too short for a key leaves transKey unchanged.
void ReadTrns(std::span<const std::uint8_t> data, Info& info) {
    info.trnsBytes = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 256));
    std::memcpy(info.trns, data.data(), info.trnsBytes);
    switch (info.header.colorType) {
        case kGrey:
            if (data.size() >= 2) info.transKey = data[1];
            break;
        case kTrueColor:
            // Takes the low byte of each two-byte sample: 00 12 00 34 00 56 gives 0x123456.
            if (data.size() >= 6) info.transKey = (data[1] << 16) | (data[3] << 8) | data[5];
            break;
        case kPalette:
            // Entries beyond tRNS are opaque.
            std::memset(info.trns + info.trnsBytes, 255, 256 - info.trnsBytes);
            // For a palette the alpha values are in info.trns; the 0 only has to differ from -1,
            // so that AlphaKindOf reports transparency.
            info.transKey = 0;
            break;
        default:
            break;
    }
}

// One chunk's type and data checked against its stored CRC, piece by piece
// when the source is a file.
enum class CrcVerdict : std::uint8_t { Match, Mismatch, Abort, Unreadable };

CrcVerdict CheckChunk(ChunkSource& source, std::uint64_t pos, std::uint32_t length,
                      CrcFunction* crc, std::uint32_t stored) {
    // Without a CrcFunction, or with a stored value of 0, no bytes are fetched and the chunk
    // counts as matching.
    if (crc == nullptr || stored == 0) return CrcVerdict::Match;
    std::uint32_t value = 0;
    // The CRC covers the type and the data but not the length field, so the range starts 4 bytes
    // into the chunk and is 4 bytes longer than its data.
    std::uint64_t at = pos + 4;  // type and data
    std::uint64_t left = std::uint64_t{length} + 4;
    // Data in memory goes through in one step. From a file, 100000 bytes of chunk data make 100004
    // to check, taken as 65536 and then 34468.
    const std::size_t piece = source.InPlace() ? static_cast<std::size_t>(left) : kPieceBytes;
    while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece));
        const std::uint8_t* p = source.Fetch(at, n);
        if (p == nullptr) return CrcVerdict::Unreadable;
        // The running value carries over from piece to piece; a false return from Update means the
        // caller wants to stop, not that the CRC is wrong.
        if (!crc->Update(value, {p, n})) return CrcVerdict::Abort;
        at += n;
        left -= n;
    }
    return value == stored ? CrcVerdict::Match : CrcVerdict::Mismatch;
}

Error VerdictError(CrcVerdict v) {
    switch (v) {
        case CrcVerdict::Match:
            return Error::None;
        case CrcVerdict::Mismatch:
            return Error::CrcMismatch;
        case CrcVerdict::Abort:
            return Error::Aborted;
        case CrcVerdict::Unreadable:
            return Error::ReadFailed;
    }
    return Error::ReadFailed;
}

}  // namespace

// Returns string literals, so callers such as the probe can keep the pointer without owning it.
const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::BadSignature:
            return "not a PNG signature";
        case Error::ChunkOutsideData:
            return "a chunk runs past the end of the data (the file is cut short or has no IEND)";
        case Error::ChunkTooLong:
            return "a chunk length of 2^31 or more";
        case Error::ReadFailed:
            return "the data could not be read";
        case Error::CrcMismatch:
            return "a chunk's CRC does not match its contents";
        case Error::BadHeader:
            return "the header (IHDR) is missing or holds a value out of range";
        case Error::MisplacedChunk:
            return "a chunk out of the order PNG requires";
        case Error::DuplicateChunk:
            return "a chunk that may appear once appears twice";
        case Error::BadPalette:
            return "the palette's length is not a multiple of 3";
        case Error::NoImageData:
            return "there is no image data";
        case Error::InflateFailed:
            return "the image data does not inflate";
        case Error::BadPairing:
            return "a bit depth the colour type does not allow";
        case Error::PaletteIndex:
            return "a palette index beyond the palette";
        case Error::BadFilter:
            return "an unknown filter type in an interlaced image";
        case Error::BadOutput:
            return "the picture's memory does not match its size";
        case Error::Aborted:
            return "aborted";
        case Error::TooLarge:
            return "the picture is larger than allowed";
        case Error::MemoryLimit:
            return "decoding would need more memory than allowed";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::MemoryLimit;
}

// The length is tested first, so shorter data is never read past its end.
bool HasSignature(std::span<const std::uint8_t> data) {
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

// Grey and palette pixels share the default of one channel. An unknown type would get it too, but
// CheckHeader refuses those.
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

// Counts the positions start, start + step and so on that lie below size, for a start smaller than
// step. With start 4 and step 8, a size of 4 gives 0, 5 gives 1, and 10 gives 1 + 0 = 1. A zero
// means the pass has no pixels that way.
std::int64_t PassExtent(std::int32_t size, std::int32_t start, std::int32_t step) {
    return size / step + (start < size % step ? 1 : 0);
}

// Rounds up to whole bytes and leaves out the filter byte: 10 grey pixels of 1 bit take (10 + 7) /
// 8 = 2 bytes.
std::int64_t RowBytes(std::int64_t pixels, const Header& h) {
    return (pixels * h.bitDepth * Channels(h.colorType) + 7) / 8;
}

// Adds one filter byte to each row: 100 x 50 in 8-bit true colour is (300 + 1) x 50 = 15050. A
// total beyond a signed 32-bit integer is returned as -1.
std::int64_t ExpectedInflatedSize(const Header& h) {
    std::int64_t total = 0;
    if (h.interlace == 0) {
        total = (RowBytes(h.width, h) + 1) * h.height;
    } else {
        for (int p = 0; p < 7; ++p) {
            const Pass& pass = kPasses[p];
            const std::int64_t cols = PassExtent(h.width, pass.colStart, pass.colStep);
            const std::int64_t rows = PassExtent(h.height, pass.rowStart, pass.rowStep);
            // A pass with rows but no columns still adds its filter bytes. RowSink takes none for
            // such a pass, which is why it tolerates bytes left over after the last row.
            total += rows * RowBytes(cols, h) + rows;
        }
    }
    return total > kMaxInt32 ? -1 : total;
}

// Malformed fields are reported before any size, so TooLarge also tells the probe that the other
// fields are in range. Whether depth and colour type go together is left to PairingAllowed.
Error CheckHeader(const Header& h, const codec::Limits& limits) {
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
    // Width and height are below 2^31, so their product fits in 64 bits.
    if (!limits.SizeFits(static_cast<std::uint32_t>(h.width), static_cast<std::uint32_t>(h.height)))
        return Error::TooLarge;
    // 32 x width x height within a signed 32-bit integer, whatever the limits.
    if (static_cast<std::int64_t>(h.width) * h.height > kMaxInt32 / 32) return Error::TooLarge;
    // Must follow the pixel bound above: with sides near 2^31 the 64-bit arithmetic inside could
    // overflow.
    if (ExpectedInflatedSize(h) < 0) return Error::TooLarge;
    return Error::None;
}

// Relies on CheckHeader having limited the depth to 1, 2, 4, 8 or 16, so the default case means 8
// or 16.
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
    // Subtracting after the first test avoids the wrap that offset + length could suffer.
    if (offset > bytes_.size() || length > bytes_.size() - offset) return nullptr;
    return bytes_.data() + offset;
}

util::Result<Info, Error> ReadInfo(ChunkSource& source, CrcFunction* crc,
                                   const codec::Limits& limits) {
    const std::uint64_t size = source.Size();
    Info info;
    bool headerSeen = false, paletteSeen = false, trnsSeen = false, idatSeen = false;
    // The walk starts behind the 8-byte signature and does not check it; HasSignature does that.
    std::uint64_t pos = 8;
    for (;;) {
        // The size is compared with the frame first, since the unsigned subtraction would wrap for
        // fewer than 12 bytes.
        if (kChunkFrame > size || pos > size - kChunkFrame) return Error::ChunkOutsideData;
        const std::uint8_t* head = source.Fetch(pos, 8);
        if (head == nullptr) return Error::ReadFailed;
        const std::uint32_t length = Be32(head);
        std::uint8_t type[4];
        // Copied out so that the type does not depend on head staying valid through later Fetch
        // calls.
        std::memcpy(type, head + 4, 4);
        if (length >= 0x80000000u) return Error::ChunkTooLong;
        if (length > size - kChunkFrame - pos) return Error::ChunkOutsideData;
        const std::uint64_t chunk = pos;
        // Moved on before the chunk is judged, so each continue below lands on the next chunk; the
        // start stays in chunk.
        pos += std::uint64_t{length} + kChunkFrame;

        // Tested before the empty-chunk skip, because IEND normally has no data and would
        // otherwise be passed over.
        if (TypeIs(type, "IEND")) break;
        // Empty chunks count for nothing: an empty IDAT does not set idatSeen, nor does an empty
        // PLTE after it break the order.
        if (length == 0) continue;
        const bool isHeader = TypeIs(type, "IHDR");
        if (!headerSeen && !isHeader) return Error::MisplacedChunk;
        const bool isPalette = TypeIs(type, "PLTE");
        const bool isTrns = TypeIs(type, "tRNS");
        const bool isIdat = TypeIs(type, "IDAT");
        if (!isHeader && !isPalette && !isTrns && !isIdat) continue;  // skipped unchecked
        const std::uint8_t colorType = info.header.colorType;
        // A palette in a grey picture, like tRNS beside an alpha channel below, is passed over
        // before the duplicate and order checks, so it cannot fail the load.
        if (isPalette && (colorType == kGrey || colorType == kGreyAlpha)) continue;
        if (isTrns && (colorType == kGreyAlpha || colorType == kTrueColorAlpha)) continue;
        if (isHeader && headerSeen) return Error::DuplicateChunk;
        if ((isPalette && paletteSeen) || (isTrns && trnsSeen)) return Error::DuplicateChunk;
        if ((isPalette || isTrns) && idatSeen) return Error::MisplacedChunk;
        if (isPalette && trnsSeen) return Error::MisplacedChunk;

        const std::uint8_t* crcField = source.Fetch(chunk + 8 + length, 4);
        if (crcField == nullptr) return Error::ReadFailed;
        const std::uint32_t stored = Be32(crcField);
        const CrcVerdict verdict = CheckChunk(source, chunk, length, crc, stored);
        // These two end the walk for every chunk type, even tRNS, whose mismatch alone would only
        // drop it.
        if (verdict == CrcVerdict::Abort || verdict == CrcVerdict::Unreadable) {
            return VerdictError(verdict);
        }
        if (isIdat) {
            if (verdict != CrcVerdict::Match) return Error::CrcMismatch;
            // Only the place of the first chunk and the totals are kept. Decode walks the chunks
            // again from this offset, which points at the length field, not the data.
            if (!idatSeen) info.firstIdat = chunk;
            idatSeen = true;
            info.idatBytes += length;
            ++info.idatChunks;
            continue;
        }
        if (isTrns && verdict != CrcVerdict::Match) continue;  // dropped, not a failure
        if (verdict != CrcVerdict::Match) return Error::CrcMismatch;
        // The chunks whose contents are read: the header is 13 bytes, the
        // palette's first 256 entries and the first 256 tRNS bytes count.
        const std::size_t keep = std::min<std::size_t>(length, isHeader ? 13 : 768);
        const std::uint8_t* data = source.Fetch(chunk + 8, keep);
        if (data == nullptr) return Error::ReadFailed;
        if (isHeader) {
            const Error e = ReadHeader({data, keep}, limits, info);
            if (e != Error::None) return e;
            headerSeen = true;
        } else if (isPalette) {
            // Tests the full length, not the part kept: 770 bytes are refused although the first
            // 768 would divide evenly, while 900 bytes pass and give 256 entries.
            if (length % 3 != 0) return Error::BadPalette;
            std::memcpy(info.palette, data, keep);
            info.paletteEntries = static_cast<std::uint16_t>(keep / 3);
            paletteSeen = true;
        } else {
            ReadTrns({data, keep}, info);
            trnsSeen = true;
        }
    }
    // Reached when IEND comes before any chunk with data.
    if (!headerSeen) return Error::BadHeader;
    if (!idatSeen) return Error::NoImageData;
    return info;
}

std::int32_t AlphaKindOf(const Info& info) {
    // An alpha channel gives 2, a tRNS key or table gives 1, and neither gives 0.
    const std::uint8_t type = info.header.colorType;
    if (type == kGreyAlpha || type == kTrueColorAlpha) return 2;
    return info.transKey != -1 ? 1 : 0;
}

}  // namespace png
