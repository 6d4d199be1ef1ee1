// The JPEG reader's front: its errors and the two calls of its API.
#include <cstdlib>
#include <new>

#include "imaging/codecs/jpeg_decode.h"
#include "imaging/codecs/jpeg_decode_internal.h"
#include "imaging/codecs/jpeg_header.h"

namespace jpeg {

// The texts are string literals, so the pointer stays good for the whole run and must not be
// freed. Without a default label a compiler can warn when a new enumerator has no text.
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
    // Reached when the value is none of the enumerators, as after a cast from a raw byte.
    return "unknown error";
}

bool IsOverLimit(DecodeError e) {
    return e == DecodeError::TooLarge || e == DecodeError::MemoryLimit ||
           e == DecodeError::OutOfMemory || e == DecodeError::ScanLimit;
}

// For other results the caller must not count on the pixels, even if DecodeJpeg had already begun
// a scan.
bool HasPicture(DecodeError e) {
    return e == DecodeError::None || e == DecodeError::CutShort || e == DecodeError::Damaged;
}

namespace {

using detail::State;

// The segments up to the first scan, the frame set up and its colour model.
DecodeError ReadHeader(State& s, std::span<const std::uint8_t> data, const codec::Limits& limits) {
    // State keeps a view of the caller's bytes, so they must stay alive until the decode ends.
    s.data = data;
    s.limits = limits;
    if (!HasSoi(data)) return DecodeError::NotJpeg;
    std::size_t pos = 2;
    bool sawScan = false, sawEoi = false;
    const DecodeError e = detail::ReadSegments(s, pos, sawScan, sawEoi);
    if (e != DecodeError::None) return e;
    // The frame is checked before the scan, so data with neither is reported as NoFrame if EOI was
    // reached and as Truncated if the bytes just ran out.
    if (!s.frameSeen) return sawEoi ? DecodeError::NoFrame : DecodeError::Truncated;
    if (!sawScan) return sawEoi ? DecodeError::NoScan : DecodeError::Truncated;
    s.firstScanData = pos;
    if (const DecodeError f = detail::SetUpFrame(s); f != DecodeError::None) return f;
    if (const DecodeError c = detail::PickColour(s); c != DecodeError::None) return c;
    // Rows can be put out as they come only if the first scan is sequential and holds every
    // component. With 3 components and a first scan of 1, the coefficients are stored instead.
    // Allocate relies on this flag too.
    s.streaming = !s.progressive && s.scanComps == s.ncomp;
    // Checked here, before Allocate runs, so that an oversized picture is refused without its
    // memory being requested.
    if (s.WorkBytes() > limits.maxAllocBytes) return DecodeError::MemoryLimit;
    return DecodeError::None;
}

Info InfoOf(const State& s) {
    Info info;
    info.width = s.width;
    info.height = s.height;
    info.components = static_cast<std::uint8_t>(s.ncomp);
    info.progressive = s.progressive;
    info.colour = s.colour;
    info.workBytes = s.WorkBytes();
    return info;
}

// Carves the work memory: the rings, the upsampled rows, the column sums
// and the coefficients, each on a 32-byte boundary.
bool Allocate(State& s) {
    // A block takes 130 bytes: 64 coefficients and one separate DC value, 2 bytes each. The
    // factors are widened first so that the product is worked out in 64 bits.
    std::uint64_t coefBytes = 0;
    if (!s.streaming) {
        for (int i = 0; i < s.ncomp; ++i)
            coefBytes += std::uint64_t(s.comp[i].bw) * std::uint64_t(s.comp[i].bh) * 130;
    }
    // WorkBytes must count the State and the coefficients as well as the rings and rows, because
    // this unsigned subtraction would wrap if it did not.
    const std::uint64_t bytes = s.WorkBytes() - sizeof(State) - coefBytes;
    s.work.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (!s.work) return false;
    // Zeroed memory, one piece per component: pieces of this size are ones
    // the allocator keeps for the next picture.
    if (coefBytes != 0) {
        for (int i = 0; i < s.ncomp; ++i) {
            detail::Component& c = s.comp[i];
            const std::size_t blocks = static_cast<std::size_t>(c.bw) * c.bh;
            // The same 130 bytes as above, as 65 values of 2. They must start at zero, since block
            // decoding writes just the coefficients the data gives and refinement looks at which
            // are non-zero.
            s.coefWork[i].reset(std::calloc(blocks * 65, 2));
            if (!s.coefWork[i]) return false;
            c.coefs = static_cast<std::int16_t*>(s.coefWork[i].get());
            // The DC values follow all the blocks: with 100 blocks they start at element 6400.
            c.dcs = c.coefs + blocks * 64;
        }
    }
    std::uint8_t* p = s.work.get();
    // An address 20 past a boundary moves on by 12. The outer remainder turns a step of 32 into 0
    // when the address is already aligned.
    p += (32 - reinterpret_cast<std::uintptr_t>(p) % 32) % 32;
    // Rounded down to a multiple of 32, which still leaves at least 97 bytes beyond the width: a
    // width of 100 gives 224.
    const std::size_t row = (std::size_t{s.width} + 128) & ~std::size_t{31};
    for (int i = 0; i < s.ncomp; ++i) {
        detail::Component& c = s.comp[i];
        c.ring = p;
        p += static_cast<std::size_t>(c.ringRows) * c.stride;
        s.upRows[i] = p;
        p += row;
    }
    s.scratch = reinterpret_cast<std::uint16_t*>(p);
    return true;
}

}  // namespace

util::Result<Info, DecodeError> ReadJpegInfo(std::span<const std::uint8_t> data,
                                             const codec::Limits& limits) {
    std::unique_ptr<State> s(new (std::nothrow) State);
    if (!s) return DecodeError::OutOfMemory;
    const DecodeError e = ReadHeader(*s, data, limits);
    if (e != DecodeError::None) return e;
    return InfoOf(*s);
}

DecodeError DecodeJpeg(std::span<const std::uint8_t> data, const Info& info, codec::PixelSpan out,
                       const codec::Limits& limits) {
    std::unique_ptr<State> sp(new (std::nothrow) State);
    if (!sp) return DecodeError::OutOfMemory;
    State& s = *sp;
    if (const DecodeError e = ReadHeader(s, data, limits); e != DecodeError::None) return e;
    // Tested before any allocation or output, so a mismatch leaves the caller's pixels untouched.
    if (info.width != s.width || info.height != s.height || info.components != s.ncomp ||
        !out.Holds(s.width, s.height))
        return DecodeError::BadOutput;
    if (!Allocate(s)) return DecodeError::OutOfMemory;
    // Must be set before the first DecodeScan, because a streaming scan already emits MCU rows
    // while it decodes.
    s.out = out;

    std::size_t pos = s.firstScanData;
    bool sawEoi = false;
    // DecodeScan leaves `pos` at the marker that ended its data, and ReadSegments goes on from
    // there to the next scan header. A streamed picture is complete after one pass.
    for (;;) {
        if (const DecodeError e = detail::DecodeScan(s, pos); e != DecodeError::None) return e;
        if (s.streaming) break;
        bool sawScan = false;
        const DecodeError e = detail::ReadSegments(s, pos, sawScan, sawEoi);
        // Unlike damage, this gives no picture: the stored coefficients have not been transformed
        // yet.
        if (e == DecodeError::ScanLimit) return e;
        if (e != DecodeError::None) {
            // Damage after the scans: what they gave is the picture.
            if (e == DecodeError::Truncated)
                s.cutShort = true;
            else
                s.damaged = true;
            break;
        }
        if (!sawScan) break;
    }
    if (!s.streaming) {
        // Emission stays one row behind the transform, as in the streaming loop. For 3 rows the
        // order is transform 0, transform 1, emit 0, transform 2, emit 1, and the last row is
        // emitted after the loop.
        for (int k = 0; k < s.mcuy; ++k) {
            detail::TransformMcuRow(s, k);
            if (k > 0) detail::EmitMcuRow(s, k - 1);
        }
        detail::EmitMcuRow(s, s.mcuy - 1);
    } else {
        bool sawScan = false;
        // What stands after the picture is not decoded, but its end is looked for.
        (void)detail::ReadSegments(s, pos, sawScan, sawEoi);
        // A further scan header also proves that the data went on past the picture, so it counts
        // as an end and does not lead to CutShort.
        if (sawScan) sawEoi = true;
    }
    // Damage takes precedence: a picture that is both damaged and cut short answers Damaged.
    if (s.damaged) return DecodeError::Damaged;
    if (s.cutShort || !sawEoi) return DecodeError::CutShort;
    return DecodeError::None;
}

}  // namespace jpeg
