// The WebP container: the chunk walk, the still picture's chunks and an
// animation's first frame placed on its canvas.
#include "imaging/codecs/webp_decode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/codecs/webp_decode_internal.h"
#include "imaging/codecs/webp_lossless.h"
#include "imaging/codecs/webp_vp8.h"
#include "util/byte_reader.h"

namespace webp {

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NotWebp:
            return "not a WebP file";
        case Error::Truncated:
            return "WebP file cut short";
        case Error::BadChunkSize:
            return "WebP chunk runs beyond the file";
        case Error::BadVp8x:
            return "WebP extended header malformed";
        case Error::NoImage:
            return "WebP file without an image";
        case Error::BadAlpha:
            return "WebP alpha chunk malformed";
        case Error::BadAnimation:
            return "WebP animation frame malformed";
        case Error::Lossy:
            return "WebP lossy image data damaged";
        case Error::Lossless:
            return "WebP lossless image data damaged";
        case Error::BadOutput:
            return "the pixels given do not hold the picture";
        case Error::TooLarge:
            return "WebP picture larger than allowed";
        case Error::MemoryLimit:
            return "WebP picture needs more memory than allowed";
        case Error::OutOfMemory:
            return "out of memory decoding a WebP picture";
    }
    // Reached when `e` holds a value outside the enumerators. The switch has no default label, so
    // a compiler can warn when a new enumerator lacks its text.
    return "unknown error";
}

// Groups refusals for lack of room, a failed allocation included, apart from malformed data and a
// wrong output span.
bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::MemoryLimit || e == Error::OutOfMemory;
}

// The size test comes first so that neither comparison reads past the data. Bytes 4 to 7, the RIFF
// size, are left for ReadLayout to check.
bool HasSignature(std::span<const std::uint8_t> data) {
    return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
           std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kFlagAlpha = 0x10;
constexpr std::uint8_t kFlagAnimation = 0x02;
constexpr std::size_t kVp8xSize = 10;
// Four 24-bit fields (x, y, width, height) take 12 of these bytes; the other 4 are passed over,
// and the frame's own chunks start after them.
constexpr std::size_t kAnmfHeader = 16;

struct Chunk {
    char id[4];
    Bytes data;
};

// Compares exactly four characters, so the trailing space in "VP8 " counts: it is what tells that
// chunk from "VP8L" and "VP8X".
bool Is(const Chunk& c, const char* id) {
    return std::memcmp(c.id, id, 4) == 0;
}

// Chunks one after another, each padded to an even size; the padding of
// the last one may be missing.
class ChunkWalk {
   public:
    explicit ChunkWalk(Bytes area) : area_(area) {}
    bool AtEnd() const { return pos_ >= area_.size(); }
    // Keeps `pos_` at or below the area's size, so the subtractions cannot wrap. With 13 bytes
    // left and a 5-byte payload, 8 + 5 + 1 padding gives 14, cut to 13, and AtEnd then holds. One
    // to seven stray bytes at the end count as Truncated. On an error the position stays where it
    // was.
    Error Next(Chunk& c) {
        if (area_.size() - pos_ < 8) return Error::Truncated;
        std::memcpy(c.id, area_.data() + pos_, 4);
        util::ByteReader r(area_, pos_ + 4);
        const std::uint32_t size = r.U32LE();
        if (size > area_.size() - pos_ - 8) return Error::BadChunkSize;
        c.data = area_.subspan(pos_ + 8, size);
        pos_ = std::min(area_.size(), pos_ + 8 + size + (size & 1));
        return Error::None;
    }

   private:
    Bytes area_;
    std::size_t pos_ = 0;
};

enum class Kind : std::uint8_t { Lossy, Lossless };

// Where a file's picture is: its image and alpha chunks, and the frame's
// place on the canvas.
struct Layout {
    // The spans here view the caller's file bytes, so that data must outlive the layout. Of
    // `lossy` and `lossless`, the one that `kind` names is filled in.
    Info info;
    Kind kind = Kind::Lossy;
    Bytes image;
    Bytes alpha;  // empty: none
    std::uint32_t frameX = 0, frameY = 0, frameW = 0, frameH = 0;
    vp8::FrameInfo lossy;
    vp8l::Info lossless;
};

// Limit, memory and output errors keep their meaning across the two enums. Everything else becomes
// Lossless, with the decoder's own text put in `detail` if the caller gave one.
Error FromLossless(vp8l::Error e, Detail* detail) {
    switch (e) {
        case vp8l::Error::None:
            return Error::None;
        case vp8l::Error::TooLarge:
            return Error::TooLarge;
        case vp8l::Error::MemoryLimit:
            return Error::MemoryLimit;
        case vp8l::Error::OutOfMemory:
            return Error::OutOfMemory;
        case vp8l::Error::BadOutput:
            return Error::BadOutput;
        default:
            break;
    }
    if (detail != nullptr) detail->inner = vp8l::ErrorName(e);
    return Error::Lossless;
}

Error FromLossy(vp8::Error e, Detail* detail) {
    switch (e) {
        case vp8::Error::None:
            return Error::None;
        case vp8::Error::TooLarge:
            return Error::TooLarge;
        case vp8::Error::MemoryLimit:
            return Error::MemoryLimit;
        case vp8::Error::OutOfMemory:
            return Error::OutOfMemory;
        case vp8::Error::BadOutput:
            return Error::BadOutput;
        default:
            break;
    }
    if (detail != nullptr) detail->inner = vp8::ErrorName(e);
    return Error::Lossy;
}

// The frame's image chunk (with an alpha chunk before a lossy one), its
// size read and checked against the limits.
Error ReadImage(ChunkWalk& walk, Layout& l, const codec::Limits& limits, Detail* detail) {
    // The walk is the caller's and moves on with each chunk. Reading stops at the first image
    // chunk, so an alpha chunk after it has no effect.
    Chunk c;
    while (!walk.AtEnd()) {
        if (const Error e = walk.Next(c); e != Error::None) return e;
        if (Is(c, "ALPH")) {
            // The first alpha chunk counts.
            if (c.data.empty()) return Error::BadAlpha;
            // An empty span stands for "no alpha" in Layout, which is why an empty chunk was
            // refused just above: it could not be told from a missing one.
            if (l.alpha.empty()) l.alpha = c.data;
        } else if (Is(c, "VP8 ")) {
            auto fi = vp8::ReadFrameInfo(c.data, limits);
            if (!fi) return FromLossy(fi.error(), detail);
            l.kind = Kind::Lossy;
            l.image = c.data;
            l.lossy = *fi;
            l.frameW = fi->width;
            l.frameH = fi->height;
            l.info.lossless = false;
            // Alpha is switched on here but not off: a flag already set by the extended header
            // stays set even without an alpha chunk.
            if (!l.alpha.empty()) l.info.alpha = true;
            return Error::None;
        } else if (Is(c, "VP8L")) {
            auto li = vp8l::ReadInfo(c.data, limits);
            if (!li) return FromLossless(li.error(), detail);
            l.kind = Kind::Lossless;
            l.image = c.data;
            l.lossless = *li;
            // A lossless stream carries its own alpha, so an alpha chunk met before it is dropped.
            l.alpha = {};
            l.frameW = li->width;
            l.frameH = li->height;
            l.info.lossless = true;
            l.info.alpha = l.info.alpha || li->alphaUsed;
            return Error::None;
        }
        // Anything else (colour profile, metadata, unknown) is passed over.
    }
    return Error::NoImage;
}

// Both public entry points go through here, so reading the info and decoding apply the same
// checks. No pixels are decoded at this stage.
Error ReadLayout(Bytes data, const codec::Limits& limits, Layout& l, Detail* detail) {
    if (!HasSignature(data)) return Error::NotWebp;
    util::ByteReader r(data, 4);
    const std::uint32_t riffSize = r.U32LE();
    // The RIFF size counts from byte 8 and includes the "WEBP" tag. A 30-byte file may thus state
    // up to 22, leaving 18 bytes of chunks from offset 12. The lower bound of 4 keeps `riffSize -
    // 4` from wrapping; bytes after the stated size are ignored.
    if (riffSize < 4 || riffSize > data.size() - 8) return Error::Truncated;
    ChunkWalk walk(data.subspan(12, riffSize - 4));
    if (walk.AtEnd()) return Error::NoImage;
    // A copy looks at the first chunk while `walk` stays in front of it, so that ReadImage can
    // read that same chunk again in a simple file.
    ChunkWalk first = walk;
    Chunk c;
    if (const Error e = first.Next(c); e != Error::None) return e;
    if (!Is(c, "VP8X")) {
        if (!Is(c, "VP8 ") && !Is(c, "VP8L")) return Error::NoImage;
        if (const Error e = ReadImage(walk, l, limits, detail); e != Error::None) return e;
        l.info.width = l.frameW;
        l.info.height = l.frameH;
        return Error::None;
    }
    walk = first;
    if (c.data.size() < kVp8xSize) return Error::BadVp8x;
    util::ByteReader x(c.data);
    const std::uint8_t flags = x.U8();
    x.Skip(3);
    // Sizes are stored less one, so 0 means 1 pixel and the largest side is 2^24. In 64 bits the
    // product, at most 2^48, cannot overflow before the test below.
    const std::uint64_t width = std::uint64_t{x.U24LE()} + 1;
    const std::uint64_t height = std::uint64_t{x.U24LE()} + 1;
    if (width * height > 0xFFFFFFFFu) return Error::BadVp8x;
    if (!limits.SizeFits(width, height)) return Error::TooLarge;
    l.info.width = static_cast<std::uint32_t>(width);
    l.info.height = static_cast<std::uint32_t>(height);
    l.info.alpha = (flags & kFlagAlpha) != 0;
    if ((flags & kFlagAnimation) == 0) {
        if (const Error e = ReadImage(walk, l, limits, detail); e != Error::None) return e;
        // A still picture has to fill its canvas; a smaller one is accepted just for animation
        // frames.
        if (l.frameW != width || l.frameH != height) return Error::BadVp8x;
        return Error::None;
    }
    l.info.animated = true;
    while (!walk.AtEnd()) {
        if (const Error e = walk.Next(c); e != Error::None) return e;
        if (!Is(c, "ANMF")) continue;
        if (c.data.size() < kAnmfHeader) return Error::BadAnimation;
        util::ByteReader f(c.data);
        // Offsets are stored halved: a stored 3 places the frame at pixel 6.
        l.frameX = f.U24LE() * 2;
        l.frameY = f.U24LE() * 2;
        const std::uint32_t fw = f.U24LE() + 1;
        const std::uint32_t fh = f.U24LE() + 1;
        // The frame's chunks are nested in the ANMF payload and get a walk of their own, so
        // ReadImage cannot run on into the next frame.
        ChunkWalk inner(c.data.subspan(kAnmfHeader));
        if (const Error e = ReadImage(inner, l, limits, detail); e != Error::None) return e;
        // The sums are taken in 64 bits. On a canvas 100 wide, a frame 41 wide at x 60 ends at 101
        // and is refused. DecodeWebp relies on this when it copies rows without further checks.
        if (l.frameW != fw || l.frameH != fh || std::uint64_t{l.frameX} + fw > width ||
            std::uint64_t{l.frameY} + fh > height) {
            return Error::BadAnimation;
        }
        // The uncovered part of the canvas stays transparent, so the result has alpha even if the
        // frame is opaque.
        if (fw != width || fh != height) l.info.alpha = true;
        return Error::None;
    }
    return Error::NoImage;
}

// Needs a layout filled by ReadLayout. For a lossy 10 x 10 frame with alpha on a 20 x 20 canvas,
// it adds to the decoder's own figure 100 for the alpha plane, 520 for decoding it and 400 for the
// separate frame buffer. Raw alpha is charged like compressed alpha.
std::uint64_t WorkBytes(const Layout& l) {
    std::uint64_t bytes = l.kind == Kind::Lossless ? l.lossless.workBytes : l.lossy.workBytes;
    if (l.kind == Kind::Lossy && !l.alpha.empty()) {
        bytes += std::uint64_t{l.frameW} * l.frameH + detail::AlphaWorkBytes(l.frameW, l.frameH);
    }
    if (l.frameW != l.info.width || l.frameH != l.info.height) {
        bytes += std::uint64_t{l.frameW} * l.frameH * 4;
    }
    return bytes;
}

// The frame's own picture into `out` (the frame's size).
Error DecodeFrame(const Layout& l, codec::PixelSpan out, const codec::Limits& limits,
                  Detail* detail) {
    if (l.kind == Kind::Lossless) {
        return FromLossless(vp8l::Decode(l.image, l.lossless, out, limits), detail);
    }
    // Stays empty when there is no alpha chunk, and is passed on that way.
    std::vector<std::uint8_t> alpha;
    if (!l.alpha.empty()) {
        try {
            alpha.resize(std::size_t{l.frameW} * l.frameH);
        } catch (const std::bad_alloc&) {
            return Error::OutOfMemory;
        }
        if (const Error e = detail::DecodeAlpha(l.alpha, l.frameW, l.frameH, alpha, limits, detail);
            e != Error::None) {
            return e;
        }
    }
    return FromLossy(vp8::DecodeFrame(l.image, l.lossy, out, alpha, limits), detail);
}

}  // namespace

util::Result<Info, Error> ReadWebpInfo(std::span<const std::uint8_t> data,
                                       const codec::Limits& limits, Detail* detail) {
    Layout l;
    if (const Error e = ReadLayout(data, limits, l, detail); e != Error::None) return e;
    l.info.workBytes = WorkBytes(l);
    if (l.info.workBytes > limits.maxAllocBytes) return Error::MemoryLimit;
    return l.info;
}

Error DecodeWebp(std::span<const std::uint8_t> data, const Info& info, codec::PixelSpan out,
                 const codec::Limits& limits, Detail* detail) {
    // The file is parsed again instead of relying on `info`, whose size must match what the data
    // says.
    Layout l;
    if (const Error e = ReadLayout(data, limits, l, detail); e != Error::None) return e;
    if (l.info.width != info.width || l.info.height != info.height ||
        !out.Holds(info.width, info.height)) {
        return Error::BadOutput;
    }
    if (WorkBytes(l) > limits.maxAllocBytes) return Error::MemoryLimit;
    // A frame of the canvas's size must sit at offset 0, since ReadLayout refuses one that reaches
    // past the edge. It can therefore be decoded straight into `out`.
    if (l.frameW == info.width && l.frameH == info.height) {
        return DecodeFrame(l, out, limits, detail);
    }
    // A smaller frame: decoded apart, then placed on a transparent canvas.
    // On transparent black both blending methods leave the frame as it is.
    std::vector<std::uint8_t> frame;
    try {
        frame.resize(std::size_t{l.frameW} * l.frameH * 4);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    codec::PixelSpan span{frame.data(), frame.size(), l.frameW, l.frameH};
    if (const Error e = DecodeFrame(l, span, limits, detail); e != Error::None) return e;
    // Cleared after the frame has decoded, so a failure on this path leaves `out` unwritten.
    std::memset(out.bits, 0, std::size_t{info.width} * info.height * 4);
    for (std::uint32_t y = 0; y < l.frameH; ++y) {
        std::memcpy(out.Row(l.frameY + y) + std::size_t{l.frameX} * 4, span.Row(y),
                    std::size_t{l.frameW} * 4);
    }
    return Error::None;
}

}  // namespace webp
