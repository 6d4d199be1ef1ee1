// Draws the demo install's showcase pictures: small banners for the community
// panel (TOLV\_com) and the advert panel (TOLV\_adv), written as PPM files
// whose names (less ".ppm") are the pictures' names. The build turns them into
// JPG. The names carry the panel size and, for adverts, the encoded link:
//   width ` height ` tag ` link .jpg   ("!" = "/", "$" = "?", "@" = "&")
//
//   banners OUT_DIR   writes OUT_DIR/_com/*.ppm and OUT_DIR/_adv/*.ppm
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 255 but stay floats, so that several faint blends on one pixel add up
// without rounding in between. Write turns them into bytes.
struct Rgb {
    float r, g, b;
};

// Clamping t keeps the result between a and b, so channels that start within 0 to 255 stay there.
// With t = 0.25, 40 and 60 give 45.
Rgb Mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A 5 x 7 pixel font: each glyph is seven rows of five bits, top row first.
struct Glyph {
    char c;
    // The value 16 is the leftmost column and 1 the rightmost, so 17 lights the two outer columns
    // and 31 the whole row.
    uint8_t rows[7];
};
// There are no lower-case letters here, so banner texts must be written in capitals; a character
// without a glyph comes out as a blank.
constexpr Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},      {'!', {4, 4, 4, 4, 4, 0, 4}},
    {'-', {0, 0, 0, 14, 0, 0, 0}},       {'>', {8, 4, 2, 1, 2, 4, 8}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'/', {1, 1, 2, 4, 8, 16, 16}},
    {'&', {12, 18, 20, 8, 21, 18, 13}},  {'+', {0, 4, 4, 31, 4, 4, 0}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph* Find(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

class Picture {
   public:
    // Pixels lie row by row from the top, so (x, y) is at y * w + x. They start out black.
    Picture(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}
    int W() const { return w_; }
    int H() const { return h_; }

    // Coordinates outside the picture are dropped here, which lets the other drawing methods run
    // over the edges without checks of their own. An alpha of 0 leaves the pixel alone and 1
    // replaces it.
    void Blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        Rgb& p = px_[static_cast<size_t>(y) * w_ + x];
        p = Mix(p, c, a);
    }
    // Overwrites every pixel, so it has to come before the other layers. Both sides must be at
    // least 2 pixels, because the fractions divide by w - 1 and h - 1. The top colour fades
    // downwards: at 20 rows and an alpha of 0.12, row 0 gets 0.12 and row 19 nothing.
    void Gradient(Rgb left, Rgb right, Rgb top, float topAlpha) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                px_[static_cast<size_t>(y) * w_ + x] = Mix(left, right, float(x) / (w_ - 1));
                Blend(x, y, top, topAlpha * (1 - float(y) / (h_ - 1)));
            }
    }
    // The distance is taken from the pixel's centre as a share of the radius, and the strength
    // falls with its square: halfway out, a quarter of the alpha is left. The centre may lie
    // outside the picture.
    void Glow(float cx, float cy, float r, Rgb c, float a) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
                if (d < 1) Blend(x, y, c, a * (1 - d) * (1 - d));
            }
    }
    // Diagonal stripes, a sporty touch.
    void Stripes(int x0, int x1, Rgb c, float a) {
        // x + y is constant along a diagonal, and dividing by 4 makes bands four pixels wide. In
        // row 0, x = 0 to 3 is painted and 4 to 7 is not; each row below shifts the pattern one
        // pixel left.
        for (int y = 0; y < h_; ++y)
            for (int x = x0; x < x1; ++x)
                if (((x + y) / 4) % 2 == 0) Blend(x, y, c, a);
    }
    // A rounded tag with its text, 13 pixels high, centred vertically.
    int Tag(int x, const std::string& text, Rgb fill, Rgb ink) {
        // Four pixels of padding on either side of the text: "CUP" is 17 wide, so its tag is 25.
        // In a picture 20 high the tag starts at row 3.
        const int w = TextWidth(text) + 8, y0 = (h_ - 13) / 2;
        for (int y = 0; y < 13; ++y)
            for (int i = 0; i < w; ++i) {
                // Leaving out the four corner pixels is what makes the tag look rounded.
                const bool corner = (y == 0 || y == 12) && (i == 0 || i == w - 1);
                if (!corner) Blend(x + i, y0 + y, fill, 1);
            }
        Text(x + 4, y0 + 3, text, ink, 1);
        // The first column right of the tag, from which the caller places what follows.
        return x + w;
    }
    void Text(int x, int y, const std::string& text, Rgb c, float a) {
        for (char ch : text) {
            if (const Glyph* g = Find(ch))
                for (int r = 0; r < 7; ++r)
                    for (int b = 0; b < 5; ++b)
                        if (g->rows[r] & (16 >> b)) Blend(x + b, y + r, c, a);
            // Five columns and one of space. The step is taken even for a character without a
            // glyph, which keeps TextWidth true for any string.
            x += 6;
        }
    }
    // The shadow must be drawn first, or it would darken the letters where the two overlap.
    void ShadowText(int x, int y, const std::string& text, Rgb c) {
        Text(x + 1, y + 1, text, {0, 0, 0}, 0.55f);
        Text(x, y, text, c, 1);
    }
    // The last character has no space after it, hence the - 1. An empty string gives -1, so
    // callers test for one first.
    static int TextWidth(const std::string& text) { return static_cast<int>(text.size()) * 6 - 1; }

    // Binary mode matters on Windows, where text mode would put a carriage return before each byte
    // of value 10. Closing flushes what is still buffered, so its result counts too.
    bool Write(const std::filesystem::path& path) const {
        FILE* f = std::fopen(path.string().c_str(), "wb");
        if (!f) return false;
        std::fprintf(f, "P6\n%d %d\n255\n", w_, h_);
        for (const Rgb& p : px_) {
            const unsigned char bytes[3] = {static_cast<unsigned char>(std::lround(p.r)),
                                            static_cast<unsigned char>(std::lround(p.g)),
                                            static_cast<unsigned char>(std::lround(p.b))};
            std::fwrite(bytes, 1, 3, f);
        }
        return std::fclose(f) == 0;
    }

   private:
    int w_, h_;
    std::vector<Rgb> px_;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kAmber{255, 182, 40};
constexpr Rgb kInk{40, 24, 0};

// One picture to draw. The strings must keep to the characters in kFont, and text has to fit
// between the tag and cta, since nothing wraps or shortens it.
struct Banner {
    const char* folder;
    // The first two fields also set the size of the drawing, so the name and the picture cannot
    // disagree.
    const char* name;  // the picture's name without ".jpg"
    Rgb left, right;
    const char* tag;
    const char* text;
    const char* cta;  // a call to action at the right end, may be empty
};

// Sizes and links as their names say.
const Banner kBanners[] = {
    {"_com", "200`20`cup", {18, 74, 46}, {14, 40, 62}, "CUP", "FERNHOLT SPRING CUP", ""},
    {"_com", "200`20`kits`ignored", {84, 30, 40}, {30, 24, 70}, "NEW", "KIT PACK 2009", ">"},
    {"_com", "170`20`menus", {30, 46, 96}, {60, 24, 96}, "TOP", "MENUS OF THE WEEK", ""},
    // A web address: www.lanternfold.example/downloads?sort=new&page=1
    {"_adv",
     "350`20`web`www.lanternfold.example!downloads$sort=new@page=1",
     {56, 30, 84},
     {16, 60, 96},
     "WEB",
     "LANTERNFOLD DOWNLOADS - NEW THIS WEEK",
     "VISIT >"},
    // A program of the suite: TOLV\KITS\KITS.exe
    {"_adv",
     "350`20`suite`KITS",
     {20, 70, 70},
     {24, 34, 70},
     "TOLV",
     "KITS - THE KIT EDITOR OF THE SUITE",
     "START >"},
    // No link at all.
    {"_adv",
     "320`20`notice",
     {40, 40, 54},
     {20, 22, 32},
     "TIP",
     "BACK UP YOUR GAME FILES FIRST",
     ""},
};

// Reads the numeric field at a zero-based position between backquotes. For "350`20`web" and field
// 1, start moves to 4, the next backquote is at 6, and "20" is converted. The field must exist and
// begin with a number; std::stoi throws otherwise.
int Number(const std::string& s, size_t field) {
    size_t start = 0;
    for (size_t i = 0; i < field; ++i) start = s.find('`', start) + 1;
    return std::stoi(s.substr(start, s.find('`', start) - start));
}

}  // namespace

// Returns 2 for wrong arguments and 1 at the first picture that cannot be written, leaving those
// already written in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: banners OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (const Banner& b : kBanners) {
        const std::string name = b.name;
        Picture p(Number(name, 0), Number(name, 1));
        p.Gradient(b.left, b.right, kWhite, 0.12f);
        // The centre sits above the top edge, so just the lower part of the glow shows. At a width
        // of 200 it is at x = 150 with a radius of 80.
        p.Glow(p.W() * 0.75f, -4, p.W() * 0.4f, kWhite, 0.12f);
        p.Stripes(p.W() - 60, p.W(), kWhite, 0.05f);
        // The text begins six pixels after the tag: for "CUP" at 3 + 25 + 6 = 34.
        int x = p.Tag(3, b.tag, kAmber, kInk) + 6;
        // At a height of 20 this is row 6, the same row on which Tag puts its own letters, so both
        // share a baseline.
        p.ShadowText(x, (p.H() - 7) / 2, b.text, kWhite);
        if (*b.cta) {
            // Placed from the right edge with a margin of six: "START >" is 41 wide and starts at
            // 350 - 41 - 6 = 303.
            const int w = Picture::TextWidth(b.cta);
            p.ShadowText(p.W() - w - 6, (p.H() - 7) / 2, b.cta, kAmber);
        }
        // A hairline at the bottom edge.
        for (int i = 0; i < p.W(); ++i) p.Blend(i, p.H() - 1, {0, 0, 0}, 0.35f);
        // The folder must exist before Write opens the file. Repeating the call for a folder that
        // is already there does no harm.
        std::filesystem::create_directories(out / b.folder);
        // The suffix is joined on as text because a name may hold dots of its own, which replacing
        // a path's extension would cut at.
        if (!p.Write(out / b.folder / (name + ".ppm"))) return 1;
    }
    return 0;
}
