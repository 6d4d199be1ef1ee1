// RefPack decoder and the literal-only encoder.
#include "formats/refpack.h"

#include <algorithm>
#include <new>

#include "util/byte_reader.h"

namespace refpack {

// Unpacks RefPack streams and wraps data in streams made of literal runs only. Decompress and
// DeclaredSize both go through ReadHeader, and Decode then runs the commands one by one: each may
// append literal bytes from the input and then copy earlier output. Two bounds hold throughout
// decoding: the read position stays within the input and the output never passes the declared
// size. Compress writes the same header and the two command kinds that carry no copy. Decompress
// and Compress turn a failed allocation into an error value.
const char* ErrorName(Error e) {
    switch (e) {
        case Error::Ok:
            return "ok";
        case Error::BadMagic:
            return "not a RefPack stream";
        case Error::Truncated:
            return "RefPack stream truncated";
        case Error::BadDistance:
            return "RefPack copy reaches before the start of the output";
        case Error::Overrun:
            return "RefPack output exceeds its declared size";
        case Error::SizeMismatch:
            return "RefPack output shorter than its declared size";
        case Error::TooLarge:
            return "RefPack declared size over the limit";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown RefPack error";
}

// The mask drops bits 7 and 0, which ReadHeader takes as flags. Five bytes fit only the shortest
// header, so a stream accepted here can still be reported as truncated there.
bool IsRefPack(std::span<const uint8_t> in) {
    return in.size() >= 5 && in[1] == 0xFB && (in[0] & 0x7E) == 0x10;
}

bool IsOtherEaCodec(std::span<const uint8_t> in) {
    if (in.size() < 2 || in[1] != 0xFB) return false;
    return (in[0] >= 0x30 && in[0] <= 0x35) || in[0] == 0x46 || in[0] == 0x47;
}

namespace {

// commandsAt is the offset of the first command in the input: 5 for a stream starting with 0x10,
// 10 for 0x91 with its two 4-byte sizes.
struct Header {
    uint32_t declared;
    size_t commandsAt;
};

util::Result<Header, Error> ReadHeader(std::span<const uint8_t> in) {
    if (in.size() < 2 || in[1] != 0xFB || (in[0] & 0x7E) != 0x10) return Error::BadMagic;
    const bool large = in[0] & 0x80;
    const bool hasCompressedSize = in[0] & 0x01;
    util::ByteReader r(in, 2);
    if (hasCompressedSize) r.Skip(large ? 4 : 3);  // decoders need not trust it
    const uint32_t declared = large ? r.U32BE() : r.U24BE();
    // One check after all the reads covers the skipped field and the declared size together.
    if (r.Failed()) return Error::Truncated;
    return Header{declared, r.Pos()};
}

// The decoder proper; the caller owns the bad_alloc boundary.
util::Result<std::vector<uint8_t>, Error> Decode(std::span<const uint8_t> in,
                                                 const Limits& limits) {
    auto header = ReadHeader(in);
    if (!header) return header.error();
    const size_t declared = header->declared;
    if (declared > limits.maxOutputBytes) return Error::TooLarge;

    std::vector<uint8_t> out;
    // A 4-byte command yields at most 1031 bytes, so a short input cannot make
    // us reserve a large declared size up front.
    out.reserve(std::min(declared, (in.size() + 1) * 1032));

    size_t pos = header->commandsAt;
    // pos never passes in.size() and out never passes declared, so neither subtraction can wrap.
    // Both checks come before the insert, which would otherwise read past the input.
    auto literals = [&](size_t n) -> Error {
        if (n > in.size() - pos) return Error::Truncated;
        if (n > declared - out.size()) return Error::Overrun;
        out.insert(out.end(), in.begin() + pos, in.begin() + pos + n);
        pos += n;
        return Error::Ok;
    };
    auto copy = [&](size_t length, size_t distance) -> Error {
        if (distance > out.size()) return Error::BadDistance;
        if (length > declared - out.size()) return Error::Overrun;
        // Byte by byte: the source may overlap the bytes being produced.
        size_t from = out.size() - distance;
        // With "AB" written, distance 2 and length 5 append "ABABA", reading bytes this same loop
        // has added. Indexing stays valid even if push_back moves the buffer.
        for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
        return Error::Ok;
    };

    for (;;) {
        // Running out of input before an end command is an error, even if the output already has
        // its declared size.
        if (pos >= in.size()) return Error::Truncated;
        const uint8_t b0 = in[pos];
        // The first byte alone fixes the command's length. It is checked against the input before
        // the other bytes are read.
        size_t need = b0 < 0x80 ? 2 : b0 < 0xC0 ? 3 : b0 < 0xE0 ? 4 : 1;
        if (need > in.size() - pos) return Error::Truncated;
        const uint8_t b1 = need > 1 ? in[pos + 1] : 0;
        const uint8_t b2 = need > 2 ? in[pos + 2] : 0;
        const uint8_t b3 = need > 3 ? in[pos + 3] : 0;
        pos += need;

        size_t plain = 0, length = 0, distance = 0;
        bool end = false;
        // Length 3 to 10, distance 1 to 1024. Bytes 2D 10 give 1 literal, length 3 + 3 = 6 and
        // distance 256 + 16 + 1 = 273.
        if (b0 < 0x80) {
            plain = b0 & 3;
            length = ((b0 >> 2) & 7) + 3;
            distance = ((b0 & 0x60) << 3) + b1 + 1;
        } else if (b0 < 0xC0) {
            // Length 4 to 67, distance 1 to 16384. Bytes 85 42 10 give 1 literal, length 9 and
            // distance 512 + 16 + 1 = 529.
            plain = b1 >> 6;
            length = (b0 & 0x3F) + 4;
            distance = ((b1 & 0x3F) << 8) + b2 + 1;
        } else if (b0 < 0xE0) {
            // Length 5 to 1028, distance 1 to 131072. Bytes D6 00 00 00 give 2 literals, length
            // 256 + 5 = 261 and distance 65537.
            plain = b0 & 3;
            length = ((b0 & 0x0C) << 6) + b3 + 5;
            distance = ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1;
        } else if (b0 < 0xFC) {
            // A run of 4 to 112 literals in steps of 4, with no copy.
            plain = ((b0 & 0x1F) + 1) * 4;
        } else {
            plain = b0 & 3;
            end = true;
        }
        // Literals go first because the copy's distance counts back from the output that already
        // includes them.
        if (Error e = literals(plain); e != Error::Ok) return e;
        if (length != 0) {
            if (Error e = copy(length, distance); e != Error::Ok) return e;
        }
        if (end) break;
    }
    // Overrun has ruled out a longer output, so a difference here means a short one. Input after
    // the end command is ignored.
    if (out.size() != declared) return Error::SizeMismatch;
    return out;
}

}  // namespace

util::Result<uint32_t, Error> DeclaredSize(std::span<const uint8_t> in) {
    auto header = ReadHeader(in);
    if (!header) return header.error();
    return header->declared;
}

util::Result<std::vector<uint8_t>, Error> Decompress(std::span<const uint8_t> in,
                                                     const Limits& limits) {
    try {
        return Decode(in, limits);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

util::Result<std::vector<uint8_t>, Error> Compress(std::span<const uint8_t> in) {
    if (in.size() > UINT32_MAX) return Error::TooLarge;
    try {
        std::vector<uint8_t> out;
        // Room for the largest result: a 6-byte header, one command byte per full 112-byte run,
        // one for a shorter run and one for the end.
        out.reserve(in.size() + in.size() / 112 + 8);
        if (in.size() < (1u << 24)) {
            out.push_back(0x10);
            out.push_back(0xFB);
            util::PutBE(out, static_cast<uint32_t>(in.size()), 3);
        } else {
            out.push_back(0x90);
            out.push_back(0xFB);
            util::PutBE(out, static_cast<uint32_t>(in.size()), 4);
        }
        size_t pos = 0;
        // 118 bytes become a run of 112 (FB), a run of 4 (E0) and an end command with the last 2
        // (FE). The end command can hold at most 3 bytes, so the loop goes on while 4 or more
        // remain.
        while (in.size() - pos >= 4) {
            const size_t n = std::min<size_t>(112, (in.size() - pos) & ~size_t{3});
            out.push_back(static_cast<uint8_t>(0xE0 + n / 4 - 1));
            out.insert(out.end(), in.begin() + pos, in.begin() + pos + n);
            pos += n;
        }
        // Written for empty input too, which gives 10 FB 00 00 00 FC.
        out.push_back(static_cast<uint8_t>(0xFC + (in.size() - pos)));
        out.insert(out.end(), in.begin() + pos, in.end());
        return out;
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace refpack
