/*
 * Builds a complete set of made-up game data in memory, as named byte files and undrawn-to-disk
 * images, from two catalogue texts. ParseCatalogue turns the texts into slots, and MakeDemoData
 * walks those slots to produce the build templates, the sample pictures, the overlay and the stock
 * archives. Pictures stay in BGRA order until EncodeDxt1 packs them for a container or ToPam
 * reorders them. Drawing depends on nothing but size and index, so the same catalogue gives the
 * same pictures, but the order in which MakeDemoData adds things decides which index a picture
 * gets.
 */
#include "tools/demo_data/demo_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "formats/big.h"
#include "formats/fsh.h"
#include "formats/refpack.h"

namespace demo_data {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr char kProgram[] = "TOLV/PNWY/";

// The views point into the caller's text, which must outlive them. Blank lines are dropped, so a
// position in the result counts non-blank lines.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Splits at each comma without trimming or quoting: "a,,b" gives three fields with an empty middle
// one, and an empty line gives one empty field. Callers therefore check the count before indexing.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        fields.emplace_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// Copies by length, not up to a zero, which StandIn needs because its text ends in zero bytes.
Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string Forward(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// ---- FSH pieces -------------------------------------------------------------

fsh::Block BitmapBlock(uint8_t code, uint32_t width, uint32_t height, const Bytes& pixels) {
    // A 16-byte header comes before the pixels. Width and height are stored low byte first in 16
    // bits, so 2048 becomes 0, 8; larger values than 65535 do not fit.
    Bytes bytes(16, 0);
    bytes[0] = code;
    bytes[4] = static_cast<uint8_t>(width);
    bytes[5] = static_cast<uint8_t>(width >> 8);
    bytes[6] = static_cast<uint8_t>(height);
    bytes[7] = static_cast<uint8_t>(height >> 8);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    while (bytes.size() % 16) bytes.push_back(0);
    return fsh::Block{std::move(bytes)};
}

// A 0x70 attachment: the picture's long name, as the game's files carry one.
fsh::Block LabelBlock(std::string_view label) {
    // The label is zero-terminated before the padding: "fe_main_a" takes 4 + 9 + 1 = 14 bytes and
    // is filled up to 16.
    Bytes bytes = {0x70, 0, 0, 0};
    bytes.insert(bytes.end(), label.begin(), label.end());
    bytes.push_back(0);
    while (bytes.size() % 16) bytes.push_back(0);
    return fsh::Block{std::move(bytes)};
}

fsh::Entry MakeEntry(std::string_view name, std::vector<fsh::Block> blocks) {
    fsh::Entry entry;
    // The name must be one that MakeName accepts, since the result is dereferenced straight away.
    // The callers here pass four characters, padded with blanks.
    entry.name = *fsh::MakeName(name);
    entry.blocks = std::move(blocks);
    return entry;
}

Bytes WriteFsh(std::vector<fsh::Entry> entries) {
    fsh::File file = fsh::NewFile();
    file.entries = std::move(entries);
    return std::move(fsh::Write(file)).value();
}

Bytes WriteBig(const std::vector<std::pair<std::string, Bytes>>& members) {
    big::Archive archive = big::NewArchive();
    for (const auto& [name, data] : members) big::Put(archive, name, data);
    return std::move(big::Write(archive)).value();
}

// Stand-ins for the game's interface files: small, recognisable, our own.
Bytes StandIn(std::string_view kind, std::string_view owner) {
    // One zero ends the text and more fill it to a multiple of 16: kind "APT" with owner "j" gives
    // 28 characters, 29 with the zero, 32 in the end.
    std::string text = "PNWY demo ";
    text += kind;
    text += " stand-in for ";
    text += owner;
    text += '\0';
    while (text.size() % 16) text += '\0';
    return Text(text);
}

Image Flat(uint32_t width, uint32_t height, std::array<uint8_t, 4> bgra) {
    Image image{width, height, {}};
    // Widening to size_t first keeps the product from wrapping in 32 bits; the same is done
    // wherever a pixel offset is worked out below.
    image.bgra.resize(size_t{width} * height * 4);
    for (size_t i = 0; i < image.bgra.size(); i += 4)
        std::copy(bgra.begin(), bgra.end(), &image.bgra[i]);
    return image;
}

// Limits before rounding, so that 300 becomes 255 instead of wrapping to 44 in the cast.
uint8_t Clamp(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

}  // namespace

// Slots are filled in two passes, because the name lines refer to slots by position. That position
// counts the slots kept, from zero, so a data line skipped for having too few fields moves all
// later slots down by one.
std::vector<Slot> ParseCatalogue(std::string_view dataIni, std::string_view nameIni) {
    std::vector<Slot> slots;
    for (std::string_view line : Lines(dataIni)) {
        const auto f = Fields(line);
        if (f.size() < 8) continue;
        Slot slot;
        slot.pngName = f[0];
        // stoul throws on text that does not start with a number, which ends the whole parse; just
        // the lines with too few fields are passed over quietly.
        slot.width = static_cast<uint32_t>(std::stoul(f[1]));
        slot.height = static_cast<uint32_t>(std::stoul(f[2]));
        slot.fshTemplate = f[3];
        slot.otherTemplate = f[4];
        slot.prefix = f[5];
        slot.bigFile = f[6];
        slot.path = f[7];
        slots.push_back(std::move(slot));
    }
    const auto names = Lines(nameIni);
    // Starts at 1 because the first non-blank line is not read as an entry. In the others the
    // second field is the suffix and the third the slot's position; a position beyond the last
    // slot is ignored.
    for (size_t i = 1; i < names.size(); ++i) {
        const auto f = Fields(names[i]);
        if (f.size() < 3) continue;
        const size_t position = static_cast<size_t>(std::stoul(f[2]));
        if (position < slots.size()) slots[position].suffixes.push_back(f[1]);
    }
    return slots;
}

Image DrawBackground(uint32_t width, uint32_t height, unsigned index) {
    // Hues per slot: evening blue, pitch green, amber, violet, teal, crimson.
    static constexpr std::array<std::array<double, 3>, 6> kTint = {{
        {0.95, 0.55, 0.20},
        {0.35, 0.80, 0.30},
        {0.20, 0.60, 0.95},
        {0.85, 0.35, 0.70},
        {0.75, 0.75, 0.20},
        {0.30, 0.25, 0.90},
    }};
    // The three factors are in blue, green, red order, like the pixels. Tints repeat after 6
    // indices and glow centres after 4, yet index 0 and 12 still differ through the phase of the
    // bands.
    const auto& tint = kTint[index % kTint.size()];
    Image image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    const double cx = width * (0.30 + 0.1 * (index % 4)), cy = height * 0.35;
    const double reach = std::max(width, height) * 0.6;
    for (uint32_t y = 0; y < height; ++y) {
        // The max keeps a picture one pixel high from dividing by zero; v runs from 0 at the top
        // to 1 at the bottom.
        const double v = double(y) / std::max(1u, height - 1);
        for (uint32_t x = 0; x < width; ++x) {
            const double u = double(x) / std::max(1u, width - 1);
            const double dx = x - cx, dy = (y - cy) * 1.6;
            // The glow falls to 1/e at half of reach, about 614 pixels for a width of 2048.
            // Scaling dy by 1.6 makes it wider than it is high.
            const double glow = std::exp(-(dx * dx + dy * dy) / (reach * reach * 0.25));
            // Soft diagonal bands, like light falling across a stand.
            const double band = 0.5 + 0.5 * std::sin((u * 9.0 + v * 4.0 + index) * 1.3);
            // Mown stripes over the lower third.
            const double stripes =
                v > 0.66 ? 0.10 * ((x / std::max(1u, width / 16)) % 2) * (v - 0.66) * 3 : 0.0;
            // Gradient and bands add up to 110 at the top and fade to nothing at the bottom, where
            // the floor of 25 and the glow remain. The stripes multiply the sum, so they show more
            // strongly where it is bright.
            const double base =
                (25 + 70 * (1 - v) + 40 * band * (1 - v) + 150 * glow) * (1 + stripes);
            uint8_t* px = &image.bgra[(size_t{y} * width + x) * 4];
            px[0] = Clamp(base * tint[0]);
            px[1] = Clamp(base * tint[1] + 10 * u);
            px[2] = Clamp(base * tint[2]);
            px[3] = 255;
        }
    }
    return image;
}

Image DrawFrame(uint32_t size, unsigned index) {
    Image image{size, size, std::vector<uint8_t>(size_t{size} * size * 4)};
    // The centre lies between pixels for an even size (127.5 for 256), which keeps the ring
    // symmetric.
    const double c = (size - 1) / 2.0;
    // Rings grow with the index: at size 256 the radius goes from about 46 for index 0 to about
    // 100 for index 3, still inside the picture.
    const double radius = size * (0.18 + 0.07 * index), width = size * 0.06;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            const double ring = std::exp(-((d - radius) * (d - radius)) / (2 * width * width));
            uint8_t* px = &image.bgra[(size_t{y} * size + x) * 4];
            px[0] = 255;
            px[1] = Clamp(200 + 55 * ring);
            px[2] = Clamp(120 + 40 * index);
            px[3] = Clamp(230 * ring);
            // Pixels whose alpha rounds to zero lose their colour too, so the invisible area is
            // plain zeros.
            if (px[3] == 0) std::fill_n(px, 4, uint8_t{0});
        }
    return image;
}

// Writes 8 bytes per 4 x 4 block, taking the block's brightest and darkest pixels as end colours.
// Alpha is ignored. A 2048 x 768 picture gives 512 x 192 blocks, 786432 bytes.
std::vector<uint8_t> EncodeDxt1(const Image& image) {
    auto to565 = [](const uint8_t* p) {
        return static_cast<uint16_t>(((p[2] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[0] >> 3));
    };
    auto from565 = [](uint16_t c) {
        const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
        // Repeating the top bits at the bottom stretches the range fully, so 31 becomes 255 and
        // not 248. The result is in blue, green, red order to match the source pixels.
        return std::array<int, 3>{(b << 3) | (b >> 2), (g << 2) | (g >> 4), (r << 3) | (r >> 2)};
    };
    Bytes out;
    const uint32_t bw = (image.width + 3) / 4, bh = (image.height + 3) / 4;
    out.reserve(size_t{bw} * bh * 8);
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            std::array<const uint8_t*, 16> px{};
            for (int i = 0; i < 16; ++i) {
                // Blocks that reach over the right or bottom edge repeat the last column or row,
                // which avoids reading outside the image when a side is not a multiple of 4.
                const uint32_t x = std::min(bx * 4 + i % 4, image.width - 1);
                const uint32_t y = std::min(by * 4 + i / 4, image.height - 1);
                px[i] = &image.bgra[(size_t{y} * image.width + x) * 4];
            }
            auto luma = [](const uint8_t* p) { return p[0] * 1 + p[1] * 6 + p[2] * 3; };
            const auto [lo, hi] = std::minmax_element(
                px.begin(), px.end(), [&](auto a, auto b) { return luma(a) < luma(b); });
            uint16_t c0 = to565(*hi), c1 = to565(*lo);
            // DXT1 uses four opaque colours only when the first value is the greater. Brightness
            // does not ensure that: pure green is brighter here than pure red, but 0x07E0 is less
            // than 0xF800.
            if (c0 < c1) std::swap(c0, c1);
            uint32_t indices = 0;
            // With equal end colours the indices stay 0, which selects the first colour for the
            // whole block.
            if (c0 != c1) {
                const auto a = from565(c0), b = from565(c1);
                std::array<std::array<int, 3>, 4> palette = {a, b, {}, {}};
                for (int k = 0; k < 3; ++k) {
                    palette[2][k] = (2 * a[k] + b[k]) / 3;
                    palette[3][k] = (a[k] + 2 * b[k]) / 3;
                }
                for (int i = 0; i < 16; ++i) {
                    int best = 0, bestError = 1 << 30;
                    for (int p = 0; p < 4; ++p) {
                        int error = 0;
                        for (int k = 0; k < 3; ++k)
                            error += (px[i][k] - palette[p][k]) * (px[i][k] - palette[p][k]);
                        if (error < bestError) bestError = error, best = p;
                    }
                    // Pixel 0 sits in the lowest two bits, and the rest follow row by row.
                    indices |= uint32_t(best) << (2 * i);
                }
            }
            // Colours go before indices, low byte first. The flat template picture {40, 24, 16}
            // packs to 0x10C5, so its blocks read C5 10 C5 10 and four zeros.
            for (uint16_t c : {c0, c1}) {
                out.push_back(static_cast<uint8_t>(c));
                out.push_back(static_cast<uint8_t>(c >> 8));
            }
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(indices >> (8 * k)));
        }
    return out;
}

std::vector<uint8_t> ToPam(const Image& image) {
    const std::string header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
                               std::to_string(image.height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes out = Text(header);
    // PAM wants red, green, blue, alpha, so blue and red change places.
    for (size_t i = 0; i < image.bgra.size(); i += 4) {
        out.push_back(image.bgra[i + 2]);
        out.push_back(image.bgra[i + 1]);
        out.push_back(image.bgra[i]);
        out.push_back(image.bgra[i + 3]);
    }
    return out;
}

Output MakeDemoData(const std::vector<Slot>& slots) {
    Output out;
    const std::string program = kProgram;

    // The archive template: laid out as the game's archives are, holding only
    // the placeholder "j.apt" that the build removes once the slot's own four
    // files are in. Anything else in it would stay in every built archive.
    out.files.push_back({program + "big.big", WriteBig({{"j.apt", StandIn("APT", "j")}})});

    // Slots may share templates, and one set tracks all names already written. The "sample:"
    // prefix keeps picture names apart from template names.
    std::set<std::string> done;
    for (const Slot& slot : slots) {
        if (done.insert(slot.otherTemplate).second)
            for (const char* ext : {".apt", ".const", ".o"})
                out.files.push_back(
                    {program + slot.otherTemplate + ext, StandIn(ext + 1, slot.otherTemplate)});
        // The first slot that names a template fixes its picture size and label; later slots
        // sharing it add nothing.
        if (done.insert(slot.fshTemplate).second) {
            // A dark picture of the slot's size under "1   ", the name the
            // create run puts the user's picture under.
            const Image plain = Flat(slot.width, slot.height, {40, 24, 16, 255});
            out.files.push_back(
                {program + slot.fshTemplate,
                 WriteFsh({MakeEntry(
                     "1   ", {BitmapBlock(fsh::kDxt1, slot.width, slot.height, EncodeDxt1(plain)),
                              LabelBlock(slot.prefix)})})});
        }
        // The index comes from the number of PNGs so far, so this loop must run before the overlay
        // adds its own. The first sample gets index 3, violet, while the first stock picture gets
        // 0, blue.
        if (done.insert("sample:" + slot.pngName).second)
            out.pngs.push_back({"samples/" + slot.pngName,
                                DrawBackground(slot.width, slot.height,
                                               static_cast<unsigned>(out.pngs.size() + 3))});
    }

    // The overlay: a container with the four frame entries, the four frames
    // as PNG, and the archive that switches the layer off (empty frames).
    static constexpr std::array<const char*, 4> kFrameIds = {"1   ", "4   ", "6   ", "9   "};
    // Both sets use the same four entry names; the blank ones are 16 x 16 instead of 256 x 256.
    // The PNG names count an1 to an4, not by those entry names.
    std::vector<fsh::Entry> frames, blank;
    for (unsigned i = 0; i < kFrameIds.size(); ++i) {
        const Image dim = Flat(256, 256, {0, 0, 0, 0});
        frames.push_back(
            MakeEntry(kFrameIds[i], {BitmapBlock(fsh::kArgb8888, 256, 256, dim.bgra)}));
        blank.push_back(MakeEntry(
            kFrameIds[i], {BitmapBlock(fsh::kArgb8888, 16, 16, Flat(16, 16, {0, 0, 0, 0}).bgra)}));
        out.pngs.push_back({program + "an" + std::to_string(i + 1) + ".png", DrawFrame(256, i)});
    }
    out.files.push_back({program + "Ani1.fsh", WriteFsh(std::move(frames))});
    out.files.push_back(
        {program + "ani.big", WriteBig({{"ani1.fsh", WriteFsh(std::move(blank))}})});

    // The game's archives of stock backgrounds: per BigFile, in the folder of
    // the first two levels of the slots' Path, a BIG of per-slot BIGs.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, Bytes>>>> games;
    unsigned picture = 0;
    for (const Slot& slot : slots) {
        // The path is expected to end in a separator, since names are appended directly.
        // "data\gui\assets\back\" with "fe_back.big" gives the archive "data/gui/fe_back.big"; a
        // path with fewer than two separators puts the archive at the top.
        const std::string forward = Forward(slot.path);
        const size_t first = forward.find('/');
        const size_t second = first == std::string::npos ? first : forward.find('/', first + 1);
        const std::string folder = second == std::string::npos ? "" : forward.substr(0, second + 1);
        const std::string archive = folder + slot.bigFile;
        auto game =
            std::find_if(games.begin(), games.end(), [&](auto& g) { return g.first == archive; });
        // A vector keeps archives in the order first met. The entry is made before the suffixes
        // are looked at, so a slot without any still yields an archive.
        if (game == games.end()) game = games.insert(games.end(), {archive, {}});
        for (const std::string& suffix : slot.suffixes) {
            const std::string stem = slot.prefix + suffix;
            const Image stock = DrawBackground(slot.width, slot.height, picture++);
            Bytes container = WriteFsh({MakeEntry(
                "1   ", {BitmapBlock(fsh::kDxt1, slot.width, slot.height, EncodeDxt1(stock)),
                         LabelBlock(stem)})});
            // The game packs some of its containers; one of ours is packed too.
            if (slot.height < 768) container = std::move(refpack::Compress(container)).value();
            // The outer member carries the full path, such as
            // "data/gui/assets/back/fe_main_a.big", while the four inside have bare names. The
            // container is moved, so it must be packed before this point.
            game->second.push_back({forward + stem + ".big",
                                    WriteBig({{stem + ".apt", StandIn("APT", stem)},
                                              {stem + ".const", StandIn("APT constants", stem)},
                                              {stem + ".o", StandIn("object", stem)},
                                              {stem + ".fsh", std::move(container)}})});
        }
    }
    // Archives are written after all slots are done, because a later slot may still add members to
    // an earlier one.
    for (const auto& [archive, members] : games) out.files.push_back({archive, WriteBig(members)});
    return out;
}

}  // namespace demo_data
