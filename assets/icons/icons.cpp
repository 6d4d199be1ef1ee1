// Draws the programs' icons, one picture per program and size, as PAM files
// (RGB_ALPHA) that make-icons gathers into one ICO file per program:
//   icons OUT_DIR   writes OUT_DIR/<program>-<size>.pam
// Each icon is a function from a point of the unit square to a colour,
// layered like paint; every pixel averages 8 x 8 samples, so edges stay soft
// at 16 pixels and sharp at 256.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // straight colour, 0..1
};

constexpr Rgba Hex(uint32_t rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// Paints `top` over `base` (straight alpha).
Rgba Over(Rgba base, Rgba top) {
    const float a = top.a + base.a * (1 - top.a);
    if (a <= 0) return {};
    auto mix = [&](float t, float b) { return (t * top.a + b * base.a * (1 - top.a)) / a; };
    return {mix(top.r, base.r), mix(top.g, base.g), mix(top.b, base.b), a};
}

Rgba Mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Shapes on the unit square, y downwards.
bool InRoundRect(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const float cx = std::clamp(x, x0 + radius, x1 - radius);
    const float cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}
bool InCircle(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}
bool InRing(float x, float y, float cx, float cy, float r, float width) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return d <= r && d >= r - width;
}
// Distance from (x, y) to the segment (x0, y0)-(x1, y1).
float ToSegment(float x, float y, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float px = x0 + t * dx - x, py = y0 + t * dy - y;
    return std::sqrt(px * px + py * py);
}

// The tile every icon stands on: a rounded square with a soft top light.
Rgba Tile(float x, float y, Rgba top, Rgba bottom) {
    if (!InRoundRect(x, y, 0.04f, 0.04f, 0.96f, 0.96f, 0.18f)) return {};
    Rgba c = Mix(top, bottom, y);
    if (!InRoundRect(x, y, 0.08f, 0.08f, 0.92f, 0.92f, 0.14f)) c = Mix(c, Hex(0x000000), 0.35f);
    return c;
}

// Pennaway: a pitch under a picture frame's corner, the program's job.
Rgba Pennaway(float x, float y) {
    Rgba c = Tile(x, y, Hex(0x1E3A8A), Hex(0x0B1640));
    if (InRoundRect(x, y, 0.16f, 0.24f, 0.84f, 0.76f, 0.04f)) {
        c = Mix(Hex(0x3FAE4A), Hex(0x1F7A2E), y);
        if (static_cast<int>((x - 0.16f) / 0.085f) % 2 == 0) c = Mix(c, Hex(0xFFFFFF), 0.08f);
        const Rgba line = Hex(0xF4F4F4);
        if (std::fabs(x - 0.5f) < 0.018f || InRing(x, y, 0.5f, 0.5f, 0.13f, 0.036f)) c = line;
        if (InRoundRect(x, y, 0.16f, 0.24f, 0.84f, 0.76f, 0.04f) &&
            !InRoundRect(x, y, 0.19f, 0.27f, 0.81f, 0.73f, 0.02f))
            c = line;
    }
    // The corner of a picture laid over it: the player's own background.
    if (InRoundRect(x, y, 0.50f, 0.56f, 0.90f, 0.90f, 0.04f)) {
        c = Hex(0xFFC83D);
        if (InRoundRect(x, y, 0.54f, 0.60f, 0.86f, 0.86f, 0.02f)) {
            c = Mix(Hex(0xFF8A3D), Hex(0xC2410C), (y - 0.6f) / 0.26f);
            if (InCircle(x, y, 0.77f, 0.68f, 0.045f)) c = Hex(0xFFF3B0);
            if (y > 0.80f - (x - 0.54f) * 0.35f) c = Hex(0x7C2D12);
        }
    }
    return c;
}

// glazier: a pane of glass with its shine, the FSH pictures it builds.
Rgba Glazier(float x, float y) {
    Rgba c = Tile(x, y, Hex(0x0F766E), Hex(0x064E3B));
    if (InRoundRect(x, y, 0.18f, 0.18f, 0.82f, 0.82f, 0.05f)) {
        c = Hex(0xCBD5E1);
        if (InRoundRect(x, y, 0.23f, 0.23f, 0.77f, 0.77f, 0.03f)) {
            c = Mix(Hex(0xA5F3FC), Hex(0x38BDF8), (x + y) / 2);
            const float d = x + y;
            if ((d > 0.62f && d < 0.74f) || (d > 0.82f && d < 0.88f)) c = Mix(c, Hex(0xFFFFFF), 0.75f);
            if (std::fabs(x - 0.5f) < 0.02f || std::fabs(y - 0.5f) < 0.02f) c = Hex(0xCBD5E1);
        }
    }
    return c;
}

// stower: a crate with its band, the BIG archives it fills and empties.
Rgba Stower(float x, float y) {
    Rgba c = Tile(x, y, Hex(0x7C3AED), Hex(0x3B0764));
    if (InRoundRect(x, y, 0.20f, 0.30f, 0.80f, 0.82f, 0.04f)) {
        c = Mix(Hex(0xE0A458), Hex(0xB7791F), y);
        if (static_cast<int>((y - 0.30f) / 0.13f) % 2 == 1) c = Mix(c, Hex(0x000000), 0.10f);
        if (std::fabs(x - 0.5f) < 0.05f) c = Hex(0x7B4A12);
    }
    if (InRoundRect(x, y, 0.16f, 0.20f, 0.84f, 0.34f, 0.03f)) c = Mix(Hex(0xF6C177), Hex(0xD08C2E), (y - 0.2f) / 0.14f);
    if (InRoundRect(x, y, 0.44f, 0.20f, 0.56f, 0.34f, 0.01f)) c = Hex(0x7B4A12);
    return c;
}

// peeker: an eye, the pictures it shows.
Rgba Peeker(float x, float y) {
    Rgba c = Tile(x, y, Hex(0xB91C1C), Hex(0x5F0F0F));
    // The eye: where two circles overlap.
    if (InCircle(x, y, 0.5f, 0.95f, 0.62f) && InCircle(x, y, 0.5f, 0.05f, 0.62f)) {
        c = Hex(0xFAFAFA);
        if (InCircle(x, y, 0.5f, 0.5f, 0.19f)) c = Mix(Hex(0x60A5FA), Hex(0x1D4ED8), InCircle(x, y, 0.5f, 0.5f, 0.12f) ? 1.0f : 0.0f);
        if (InCircle(x, y, 0.5f, 0.5f, 0.085f)) c = Hex(0x0A0A0A);
        if (InCircle(x, y, 0.55f, 0.45f, 0.035f)) c = Hex(0xFFFFFF);
    }
    return c;
}

// imgcli: a console prompt over a picture's corner.
Rgba Imgcli(float x, float y) {
    Rgba c = Tile(x, y, Hex(0x334155), Hex(0x0F172A));
    if (InRoundRect(x, y, 0.14f, 0.20f, 0.86f, 0.80f, 0.04f)) {
        c = Hex(0x020617);
        if (y < 0.28f) c = Hex(0x475569);
        if (ToSegment(x, y, 0.24f, 0.40f, 0.40f, 0.52f) < 0.04f ||
            ToSegment(x, y, 0.40f, 0.52f, 0.24f, 0.64f) < 0.04f)
            c = Hex(0x4ADE80);
        if (InRoundRect(x, y, 0.46f, 0.62f, 0.70f, 0.68f, 0.01f)) c = Hex(0x4ADE80);
    }
    return c;
}

struct Program {
    const char* name;
    Rgba (*draw)(float, float);
};
constexpr Program kPrograms[] = {
    {"pennaway", Pennaway}, {"glazier", Glazier}, {"stower", Stower},
    {"peeker", Peeker},     {"imgcli", Imgcli},
};
constexpr int kSizes[] = {16, 24, 32, 48, 256};
constexpr int kSamples = 8;

bool WritePam(const std::filesystem::path& path, int size, Rgba (*draw)(float, float)) {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba c = Over({}, draw((px + (sx + 0.5f) / kSamples) / size,
                                                 (py + (sy + 0.5f) / kSamples) / size));
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            }
            const float n = kSamples * kSamples;
            auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            pixels.push_back(byte(a > 0 ? r / a : 0));
            pixels.push_back(byte(a > 0 ? g / a : 0));
            pixels.push_back(byte(a > 0 ? b / a : 0));
            pixels.push_back(byte(a / n));
        }
    }
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                 size, size);
    const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icons OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    for (const Program& p : kPrograms) {
        for (int size : kSizes) {
            const auto path = out / (std::string(p.name) + "-" + std::to_string(size) + ".pam");
            if (!WritePam(path, size, p.draw)) {
                std::fprintf(stderr, "icons: cannot write %s\n", path.string().c_str());
                return 1;
            }
        }
    }
    return 0;
}
