// The TGA writer: the choice of image type, the rows, run-length packets,
// the extension area and the footer.
#include "imaging/codecs/tga_encode.h"

#include <cstring>
#include <new>

#include "imaging/codecs/sorted_list.h"
#include "imaging/codecs/straight_alpha.h"
#include "util/byte_reader.h"

namespace tga_write {

namespace {

// Turns a bottom-up picture of four-byte pixels into a complete TGA held in memory. EncodeTga
// checks the size, settles on grey, colour-mapped or true colour and builds the uncompressed rows
// in one buffer. EncodeRow then packs that buffer row by row, and the packed form replaces the
// plain one only if it came out smaller. The header is written after all this because it needs the
// final image type and the size of the colour map. CollectColours supplies the sorted list that
// serves both as the map and as the table searched for each pixel's index.
constexpr std::size_t kMaxPacket = 128;
constexpr std::size_t kExtensionBytes = 495;
constexpr char kSoftware[] = "Merrow Imaging Suite";
constexpr char kFooterText[] = "TRUEVISION-XFILE.";

// Uses memcpy because a byte pointer need not be aligned for a 32-bit read. All four bytes take
// part, so pixels that differ only in the fourth count as different values.
inline std::int32_t PixelValue(const std::uint8_t* px) {
    std::uint32_t v;
    std::memcpy(&v, px, 4);
    return static_cast<std::int32_t>(v);
}

// The distinct pixel values, ascending; false past 256.
bool CollectColours(const Picture& p, std::vector<std::int32_t>& colours) {
    std::int32_t values[256];
    std::int32_t count = 0;
    const std::size_t pixels = std::size_t{p.width} * p.height;
    const std::uint8_t* px = p.bits;
    // Flipping one bit gives a value that differs from the first pixel, so that pixel cannot be
    // skipped as a repeat.
    std::int32_t last = PixelValue(px) ^ 1;
    for (std::size_t i = 0; i < pixels; ++i, px += 4) {
        const std::int32_t v = PixelValue(px);
        if (v == last) continue;
        last = v;
        bool notFound = false;
        const std::int32_t pos = sorted_list::FindSortedPosition(values, v, count, notFound);
        if (!notFound) continue;
        // Tested only for a value not yet stored: exactly 256 colours pass, and the 257th ends the
        // scan before the array could overflow. `colours` is then left as it was.
        if (count == 256) return false;
        // Positions count from 1. With 10 and 30 stored, 20 gets position 2: one entry moves from
        // index 1 to index 2, and 20 goes into index 1.
        std::memmove(values + pos, values + pos - 1, static_cast<std::size_t>(count - pos + 1) * 4);
        values[pos - 1] = v;
        ++count;
    }
    colours.assign(values, values + count);
    return true;
}

}  // namespace

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::NoPicture:
            return "there is no picture to write";
        case Error::TooLarge:
            return "the picture is too large for a TGA";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

// Alternates between run packets and literal packets, taking the longest run at each position
// first. For A B C C C the literal stops before the first C, giving header 1 with A and B, then
// header 0x82 with a single C. An empty row appends nothing.
void EncodeRow(const std::uint8_t* row, std::size_t count, std::size_t pixelBytes,
               std::vector<std::uint8_t>& out) {
    auto same = [&](std::size_t a, std::size_t b) {
        return std::memcmp(row + a * pixelBytes, row + b * pixelBytes, pixelBytes) == 0;
    };
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 1;
        while (i + run < count && run < kMaxPacket && same(i, i + run)) ++run;
        if (run >= 2) {
            // The top bit marks a run and the low seven bits hold its length less one: 5 equal
            // pixels give 0x84 and 128 give 0xFF, the most a packet can express.
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), row + i * pixelBytes, row + (i + 1) * pixelBytes);
            i += run;
            continue;
        }
        // Literal pixels up to the next pair of equal neighbours.
        std::size_t n = 1;
        while (i + n < count && n < kMaxPacket && !(i + n + 1 < count && same(i + n, i + n + 1)))
            ++n;
        out.push_back(static_cast<std::uint8_t>(n - 1));
        out.insert(out.end(), row + i * pixelBytes, row + (i + n) * pixelBytes);
        i += n;
    }
}

Error EncodeTga(const Picture& picture, const Options& options, const Stamp& stamp,
                std::vector<std::uint8_t>& tga, Layout* layout) {
    if (picture.bits == nullptr || picture.width == 0 || picture.height == 0)
        return Error::NoPicture;
    // Width and height are stored in 16-bit header fields.
    if (picture.width > 65535 || picture.height > 65535) return Error::TooLarge;
    const std::size_t width = picture.width;
    const std::size_t height = picture.height;
    const std::size_t pixels = width * height;
    const bool compress = options.compress && width >= 3;
    const bool alpha = picture.alphaKind != 0;
    try {
        Layout lay;
        std::vector<std::int32_t> colours;
        std::vector<std::uint8_t> plain;  // rows bottom first
        std::size_t pixelBytes = 0;
        // The colours are scanned only when reduction is asked for and there is no alpha. Too many
        // colours lead to the true colour branch.
        if (options.reduceBitDepth && !alpha && CollectColours(picture, colours)) {
            bool grey = true;
            for (const std::int32_t v : colours) {
                const auto u = static_cast<std::uint32_t>(v);
                if ((u & 0xFF) != ((u >> 8) & 0xFF) || (u & 0xFF) != ((u >> 16) & 0xFF)) {
                    grey = false;
                    break;
                }
            }
            pixelBytes = 1;
            lay.depth = 8;
            plain.resize(pixels);
            const std::uint8_t* px = picture.bits;
            if (grey) {
                lay.imageType = 3;
                // Blue equals green and red in every colour here, so the blue byte alone is the
                // grey level.
                for (std::size_t i = 0; i < pixels; ++i, px += 4) plain[i] = px[0];
                // The header code takes an empty list to mean that there is no colour map, so the
                // greys must not stay in it.
                colours.clear();
            } else {
                lay.imageType = 1;
                lay.colours = colours.size();
                std::int32_t last = PixelValue(px) ^ 1;
                std::uint8_t index = 0;
                for (std::size_t i = 0; i < pixels; ++i, px += 4) {
                    const std::int32_t v = PixelValue(px);
                    if (v != last) {
                        last = v;
                        bool notFound = false;
                        // Every pixel value is in the list, so the search finds it and `notFound`
                        // needs no check. Less 1, the position becomes an index from 0 to 255,
                        // which fits the byte. Repeated pixels reuse the last index without a
                        // search.
                        index = static_cast<std::uint8_t>(
                            sorted_list::FindSortedPosition(
                                colours, v, static_cast<std::int32_t>(colours.size()), notFound) -
                            1);
                    }
                    plain[i] = index;
                }
            }
        } else {
            colours.clear();
            lay.imageType = 2;
            pixelBytes = alpha ? 4 : 3;
            lay.depth = static_cast<std::uint8_t>(pixelBytes * 8);
            plain.resize(pixels * pixelBytes);
            const std::uint8_t* px = picture.bits;
            std::uint8_t* dst = plain.data();
            if (!alpha) {
                for (std::size_t i = 0; i < pixels; ++i, px += 4, dst += 3) {
                    dst[0] = px[0];
                    dst[1] = px[1];
                    dst[2] = px[2];
                }
            } else if (options.allowPreMultipliedPixels) {
                std::memcpy(dst, px, pixels * 4);
            } else {
                for (std::size_t i = 0; i < pixels; ++i, px += 4, dst += 4) {
                    const std::uint8_t a = px[3];
                    // Opaque pixels are the same in both forms. At alpha 0 no straight colour can
                    // be recovered, so the whole pixel becomes zero.
                    if (a == 255 || a == 0) {
                        std::memcpy(dst, px, 4);
                        if (a == 0) std::memset(dst, 0, 4);
                        continue;
                    }
                    dst[0] = straight_alpha::StraightClamped(px[0], a);
                    dst[1] = straight_alpha::StraightClamped(px[1], a);
                    dst[2] = straight_alpha::StraightClamped(px[2], a);
                    dst[3] = a;
                }
            }
        }

        std::vector<std::uint8_t> packed;
        if (compress) {
            packed.reserve(plain.size() / 2);
            const std::size_t rowBytes = width * pixelBytes;
            // Stops as soon as the packets are no smaller than the plain rows. The test below then
            // fails, so a partly packed picture is never written.
            for (std::size_t y = 0; y < height && packed.size() < plain.size(); ++y)
                EncodeRow(plain.data() + y * rowBytes, width, pixelBytes, packed);
            if (packed.size() < plain.size()) {
                // The run-length types lie 8 above the plain ones: 1 becomes 9, 2 becomes 10 and 3
                // becomes 11.
                lay.imageType = static_cast<std::uint8_t>(lay.imageType + 8);
                plain.swap(packed);
            }
        }

        lay.extensionArea = alpha && options.allowPreMultipliedPixels;
        tga.clear();
        // Header, map, pixels, extension area and footer at their largest, so the appends below
        // need no further allocation.
        tga.reserve(18 + colours.size() * 3 + plain.size() + kExtensionBytes + 26);
        tga.push_back(0);                        // ID length
        tga.push_back(colours.empty() ? 0 : 1);  // colour map type
        tga.push_back(lay.imageType);
        util::PutLE(tga, 0, 2);  // first entry
        util::PutLE(tga, static_cast<std::uint32_t>(colours.size()), 2);
        tga.push_back(colours.empty() ? 0 : 24);  // entry size
        util::PutLE(tga, 0, 4);                   // origin
        util::PutLE(tga, static_cast<std::uint32_t>(width), 2);
        util::PutLE(tga, static_cast<std::uint32_t>(height), 2);
        tga.push_back(lay.depth);
        tga.push_back(alpha ? 8 : 0);  // eight alpha bits
        // Three bytes per entry: the fourth byte of the pixel value is dropped.
        for (const std::int32_t v : colours) util::PutLE(tga, static_cast<std::uint32_t>(v), 3);
        tga.insert(tga.end(), plain.begin(), plain.end());

        std::uint32_t extensionOffset = 0;
        if (lay.extensionArea) {
            // `tga` was cleared above, so its size is the offset from the start of the file.
            // Without an extension area the footer carries 0.
            extensionOffset = static_cast<std::uint32_t>(tga.size());
            std::uint8_t ext[kExtensionBytes] = {};
            auto put16 = [&](std::size_t at, std::uint16_t v) {
                ext[at] = static_cast<std::uint8_t>(v);
                ext[at + 1] = static_cast<std::uint8_t>(v >> 8);
            };
            // The area starts with its own length, low byte first: 495 is 0x01EF, stored as EF 01.
            put16(0, kExtensionBytes);
            put16(367, stamp.month);
            put16(369, stamp.day);
            put16(371, stamp.year);
            put16(373, stamp.hour);
            put16(375, stamp.minute);
            put16(377, stamp.second);
            // Copied without its NUL; the zeroed array already supplies the terminator.
            std::memcpy(ext + 426, kSoftware, sizeof kSoftware - 1);
            ext[467] = 3;
            ext[469] = 1;
            std::memset(ext + 470, 255, 4);  // key colour
            ext[494] = 4;                    // attributes type: premultiplied alpha
            tga.insert(tga.end(), ext, ext + kExtensionBytes);
        }
        util::PutLE(tga, extensionOffset, 4);
        util::PutLE(tga, 0, 4);  // developer directory
        tga.insert(tga.end(), kFooterText, kFooterText + sizeof kFooterText);  // with its NUL
        // Set only on success; after an error the caller's layout is unchanged.
        if (layout != nullptr) *layout = lay;
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    return Error::None;
}

}  // namespace tga_write
