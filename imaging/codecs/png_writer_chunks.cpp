// PNG file layout of the writer (PNG §5.3, §11): signature, IHDR, the
// leading texts, PLTE, bKGD, tRNS, one IDAT, tIME, the trailing texts, IEND.
// Every chunk is length, type, data and the CRC of type and data, with the
// numbers big-endian.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "imaging/codecs/png_writer_encode.h"

namespace png_write {

namespace {

// Turns a picture into a complete PNG held in one byte vector. EncodePng runs the stages in order:
// Analyse picks the colour model and builds its rows, FilterRows prefixes and filters them, the
// deflater compresses the result, and AssembleChunks lays out the file. Chunks are appended in
// place: a gap is reserved for length and type, the data follows, then the gap is filled and the
// CRC added. One Deflater serves both compression and checksums. A failure comes back as an Error,
// and EncodePng then leaves the output empty.
constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::size_t kMaxChunkData = 0x7FFFFFFF;  // PNG §5.3: lengths below 2^31
constexpr std::size_t kMaxPaletteEntries = 256;

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

// Writes the chunk's frame round data already placed at out[start + 8 ...].
void CloseChunk(std::vector<std::uint8_t>& out, std::size_t start, const char* type,
                Deflater& deflater) {
    // The 8 reserved bytes for length and type do not count: an IHDR spans 21 bytes here, so its
    // length is 13.
    const std::uint32_t length = static_cast<std::uint32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; ++i) out[start + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    std::memcpy(out.data() + start + 4, type, 4);
    // The type must already be in place, since the CRC covers it along with the data but not the
    // length. It is computed before PutBe32 appends, which may move the buffer.
    PutBe32(out, deflater.Crc32({out.data() + start + 4, length + std::size_t{4}}));
}

// Returns an offset rather than a pointer, because appending the data may reallocate the vector.
std::size_t OpenChunk(std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + 8);
    return start;
}

// The data must not lie inside `out`, which may reallocate while it is copied. The length is not
// checked here; AssembleChunks checks the IDAT size beforehand.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data,
              Deflater& deflater) {
    const std::size_t start = OpenChunk(out);
    out.insert(out.end(), data.begin(), data.end());
    CloseChunk(out, start, type, deflater);
}

// tEXt, or zTXt when the text may be compressed and compression succeeds.
Error PutText(std::vector<std::uint8_t>& out, const TextChunk& t, Deflater& deflater) {
    // The 2 stands for the zero byte after the keyword and zTXt's method byte.
    if (t.keyword.size() + 2 + t.text.size() > kMaxChunkData) return Error::TooLarge;
    const std::size_t start = OpenChunk(out);
    out.insert(out.end(), t.keyword.begin(), t.keyword.end());
    out.push_back(0);
    if (t.compressible) {
        const std::size_t head = out.size();
        out.push_back(0);  // compression method 0: zlib
        const std::size_t room = CompressRoom(t.text.size());
        out.resize(head + 1 + room);
        const auto* src = reinterpret_cast<const std::uint8_t*>(t.text.data());
        const std::optional<std::size_t> produced =
            deflater.Compress({src, t.text.size()}, {out.data() + head + 1, room});
        // A failed compression is no error for a text: it falls through to the plain form.
        if (produced && *produced <= room) {
            out.resize(head + 1 + *produced);
            CloseChunk(out, start, "zTXt", deflater);
            return Error::None;
        }
        // Drops the method byte as well as the compression room, because tEXt has the text
        // directly after the keyword's zero byte.
        out.resize(head);
    }
    out.insert(out.end(), t.text.begin(), t.text.end());
    CloseChunk(out, start, "tEXt", deflater);
    return Error::None;
}

// bKGD data for the model; empty when the colour fits no palette entry.
std::vector<std::uint8_t> BackgroundData(ColourModel& m, std::uint32_t colour) {
    const std::uint8_t r = static_cast<std::uint8_t>(colour),
                       g = static_cast<std::uint8_t>(colour >> 8),
                       b = static_cast<std::uint8_t>(colour >> 16);
    switch (m.colourType) {
        case kPalette: {
            const std::size_t entries = m.palette.size() / 3;
            for (std::size_t i = 0; i < entries; ++i) {
                const std::uint8_t* e = m.palette.data() + i * 3;
                if (e[0] == r && e[1] == g && e[2] == b) return {static_cast<std::uint8_t>(i)};
            }
            // Indexes are one byte, so a full palette cannot grow; the empty result makes the
            // caller leave out bKGD.
            if (entries == kMaxPaletteEntries) return {};
            // A new opaque last entry: tRNS covers only the leading ones.
            m.palette.insert(m.palette.end(), {r, g, b});
            return {static_cast<std::uint8_t>(entries)};
        }
        // Grey and true colour samples take two bytes each in bKGD, high byte first, so 8-bit
        // levels follow a zero. Grey uses the red component alone.
        case kGrey:
            return {0, r};
        default:
            return {0, r, 0, g, 0, b};
    }
}

// Empty means that no tRNS is written: an opaque palette, no colour key, or alpha already in the
// pixels.
std::vector<std::uint8_t> TransparencyData(const ColourModel& m) {
    if (m.colourType == kPalette) return m.alphas;
    if (m.key < 0 || m.colourType == kTrueColourAlpha) return {};
    const std::uint8_t k = static_cast<std::uint8_t>(m.key);
    if (m.colourType == kGrey) return {0, k};
    return {0, k, 0, k, 0, k};
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NoPicture:
            return "no picture";
        case Error::NotPremultiplied:
            return "colour above its alpha";
        case Error::CompressFailed:
            return "compression failed";
        case Error::TooLarge:
            return "too large";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown";
}

// Output room for n input bytes, with a margin for data that does not shrink: 1000 bytes get 1022,
// and 0 bytes get 12.
std::size_t CompressRoom(std::size_t n) {
    return static_cast<std::size_t>(std::llround(static_cast<double>(n) * 1.01 + 12.0));
}

Error AssembleChunks(std::uint32_t width, std::uint32_t height, ColourModel& m,
                     std::span<const std::uint8_t> idat, const Options& o, Deflater& deflater,
                     std::vector<std::uint8_t>& png) {
    if (idat.size() > kMaxChunkData) return Error::TooLarge;
    std::vector<std::uint8_t> background;
    // Must come before the size estimate and PLTE, since it may append a palette entry: with 5
    // entries and an unlisted colour, the palette grows to 18 bytes and bKGD holds index 5.
    if (o.background) background = BackgroundData(m, *o.background);
    const std::vector<std::uint8_t> transparency = TransparencyData(m);

    std::size_t textBytes = 0;
    for (const auto* list : {&o.leadingTexts, &o.trailingTexts})
        for (const TextChunk& t : *list)
            textBytes += 12 + t.keyword.size() + 2 + CompressRoom(t.text.size());
    png.clear();
    // An upper bound, so that appending need not reallocate: signature, IHDR, texts, PLTE, bKGD
    // (up to 6 data bytes), tRNS (up to 256), IDAT, tIME and IEND, each chunk with 12 bytes of
    // frame.
    png.reserve(8 + 25 + textBytes + 12 + m.palette.size() + 18 + 268 + 12 + idat.size() + 19 + 12);

    png.assign(kSignature, kSignature + 8);
    std::vector<std::uint8_t> ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    // Bit depth 8, the colour type, then zero for compression method, filter method and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, m.colourType, 0, 0, 0});
    PutChunk(png, "IHDR", ihdr, deflater);
    for (const TextChunk& t : o.leadingTexts) {
        if (Error e = PutText(png, t, deflater); e != Error::None) return e;
    }
    if (m.colourType == kPalette) PutChunk(png, "PLTE", m.palette, deflater);
    if (!background.empty()) PutChunk(png, "bKGD", background, deflater);
    if (!transparency.empty()) PutChunk(png, "tRNS", transparency, deflater);
    PutChunk(png, "IDAT", idat, deflater);
    if (o.time) {
        const TimeStamp& t = *o.time;
        // The year takes two bytes, high one first: 2024 becomes 7, 232.
        const std::uint8_t data[7] = {static_cast<std::uint8_t>(t.year >> 8),
                                      static_cast<std::uint8_t>(t.year),
                                      t.month,
                                      t.day,
                                      t.hour,
                                      t.minute,
                                      t.second};
        PutChunk(png, "tIME", data, deflater);
    }
    for (const TextChunk& t : o.trailingTexts) {
        if (Error e = PutText(png, t, deflater); e != Error::None) return e;
    }
    PutChunk(png, "IEND", {}, deflater);
    return Error::None;
}

Error EncodePng(const Picture& picture, const Options& options, Deflater& deflater,
                std::vector<std::uint8_t>& png) {
    png.clear();
    try {
        ColourModel model;
        if (Error e = Analyse(picture, model); e != Error::None) return e;
        const std::size_t height = picture.height;
        // Each row gains one byte for its filter type. Analyse has refused a height of 0, so the
        // division is defined.
        if (model.rowBytes + 1 > SIZE_MAX / height) return Error::TooLarge;
        const std::size_t filteredBytes = (model.rowBytes + 1) * height;
        std::vector<std::uint8_t> filtered(filteredBytes);
        FilterRows(model.rows, model.rowBytes, height, model.BytesPerPixel(),
                   options.filterStrategy, filtered.data());
        // Swapping with an empty vector releases the memory, which clear() would keep, before the
        // compression buffer is allocated. The model's palette, alphas and key are still needed
        // below.
        std::vector<std::uint8_t>().swap(model.rows);

        std::vector<std::uint8_t> compressed(CompressRoom(filteredBytes));
        const std::optional<std::size_t> produced = deflater.Compress(filtered, compressed);
        // Unlike a text, the image data has no uncompressed fallback here.
        if (!produced || *produced > compressed.size()) return Error::CompressFailed;
        std::vector<std::uint8_t>().swap(filtered);
        const Error e = AssembleChunks(picture.width, picture.height, model,
                                       {compressed.data(), *produced}, options, deflater, png);
        // A text that is too large can stop the assembly after earlier chunks were written, so the
        // partial file is discarded.
        if (e != Error::None) png.clear();
        return e;
    } catch (const std::bad_alloc&) {
        png.clear();
        return Error::OutOfMemory;
    }
}

}  // namespace png_write
