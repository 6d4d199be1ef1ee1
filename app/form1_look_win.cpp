// The program's pictures are drawn by this file at start-up rather than kept
// as image files: they stay crisp at their exact pixel sizes, and one palette
// keeps the window, its buttons and the secondary windows alike.
#include "app/form1_look_win.h"

#include "app/canvas_win.h"
#include "pennaway_version.h"
#include "util/scoped_win.h"

#include <cmath>

namespace look {
namespace {

// The palette: deep navy surfaces, amber for emphasis, a cool blue for the
// window buttons.
constexpr Rgb kBackTop{22, 28, 44};
constexpr Rgb kBackBottom{9, 12, 20};
constexpr Rgb kTitleTop{31, 39, 60};
constexpr Rgb kTitleBottom{21, 27, 43};
constexpr Rgb kEdge{60, 74, 106};
constexpr Rgb kAmber{255, 176, 32};
// Together with kAmberDeep this makes the amber gradient shared by the emblem, the hovered command
// buttons, the marker, the MORE tag and the chosen menu entry, so a change to either shows in all
// of them.
constexpr Rgb kAmberLight{255, 206, 96};
constexpr Rgb kAmberDeep{238, 132, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kText{232, 238, 250};
constexpr Rgb kTextDim{134, 150, 182};
constexpr float kPi = 3.14159265f;

// Soft dark shade under a framed picture box, and a thin light edge round it.
void FramedHollow(Canvas& c, int x, int y, int w, int h) {
    // The largest rectangle goes first and the four overlap, so the shade builds up towards the
    // box: 12% at the outer rim, about 40% against the box where all four lie. The offset is 1.5
    // downwards but 0.5 sideways, so the shade leans one unit below the box.
    for (int i = 4; i >= 1; --i)
        c.RoundRect(x - i + 0.5f, y - i + 1.5f, w + 2.0f * i - 1, h + 2.0f * i - 1, 3.0f + i,
                    kBlack, 0.12f);
    // The frame starts one unit outside the given rectangle, so a picture box placed exactly at x,
    // y, w, h leaves it visible.
    c.RoundFrame(x - 1.0f, y - 1.0f, w + 2.0f, h + 2.0f, 2, 1, kEdge, 0.9f);
}

// The emblem beside the title: an amber tile with a stylised picture.
void Emblem(Canvas& c, float x, float y, float size) {
    // Every measure is a fraction of the size, so one drawing serves the title bar at 19 and the
    // about box at 22.
    c.RoundRectGradient(x, y, size, size, size / 4.5f, kAmberLight, kAmberDeep);
    const Rgb ink{46, 28, 0};
    // Mountains and a sun: a picture on a tile.
    c.Circle(x + size * 0.68f, y + size * 0.32f, size * 0.11f, ink);
    c.Line(x + size * 0.18f, y + size * 0.76f, x + size * 0.42f, y + size * 0.42f, size * 0.11f,
           ink);
    c.Line(x + size * 0.42f, y + size * 0.42f, x + size * 0.58f, y + size * 0.64f, size * 0.11f,
           ink);
    // The second peak starts at 0.52, 0.58, inside the thickness of the stroke before it, so the
    // two join without a gap.
    c.Line(x + size * 0.52f, y + size * 0.58f, x + size * 0.64f, y + size * 0.48f, size * 0.11f,
           ink);
    c.Line(x + size * 0.64f, y + size * 0.48f, x + size * 0.82f, y + size * 0.76f, size * 0.11f,
           ink);
}

// A line that fades out towards its right end.
void FadingRule(Canvas& c, int x0, int x1, int y, Rgb color, float alpha) {
    // The alpha falls in a straight line from its full value at x0 to nothing at x1; a rule from 0
    // to 406 at 0.9 is down to 0.45 at 203. x1 must lie to the right of x0, as their distance is
    // the divisor.
    c.Shade({x0, y, x1, y + 1}, [&](float x, float) {
        return std::pair{color, alpha * (1.0f - (x - x0) / (x1 - x0))};
    });
}

// Fills the whole canvas except the rounded corners, where whatever was drawn before stays.
// `overlay` picks the violet resting colours only; a hovered button looks the same with or without
// it, because that branch returns first.
void CommandButton(Canvas& c, const wchar_t* caption, bool hover, bool overlay) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    if (hover) {
        c.RoundRectGradient(0, 0, w, h, 5, kAmberLight, kAmberDeep);
        c.RoundFrame(0, 0, w, h, 5, 1, {255, 230, 160}, 0.9f);
        c.Line(5, 1.5f, w - 5, 1.5f, 1, kWhite, 0.35f);
        c.TextIn(caption, {0, 0, c.Width(), c.Height()}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 12,
                 FW_BOLD, {44, 26, 0});
        return;
    }
    const Rgb top = overlay ? Rgb{96, 72, 150} : Rgb{64, 80, 118};
    const Rgb bottom = overlay ? Rgb{62, 44, 104} : Rgb{40, 51, 79};
    const Rgb edge = overlay ? Rgb{140, 112, 206} : Rgb{98, 118, 164};
    c.RoundRectGradient(0, 0, w, h, 5, top, bottom);
    c.RoundFrame(0, 0, w, h, 5, 1, edge, 0.9f);
    c.Line(5, 1.5f, w - 5, 1.5f, 1, kWhite, 0.14f);
    // A dark copy of the caption one unit lower goes first and the light one over it, which gives
    // the letters a shadow. Top and bottom of the rectangle both move by one, so the centred text
    // moves by exactly one as well.
    c.TextIn(caption, {0, 1, c.Width(), c.Height() + 1}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 12,
             FW_BOLD, {10, 12, 20});
    c.TextIn(caption, {0, 0, c.Width(), c.Height()}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 12,
             FW_BOLD, kText);
}

// The sign drawn on a small title-bar button; Cross also selects the red hover colours, while the
// other two share the blue ones.
enum class Sign { Info, Bar, Cross };

void SmallButton(Canvas& c, Sign sign, bool hover) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The glyph colour at rest; both hover branches replace it with white before the sign is
    // drawn.
    Rgb glyph{190, 202, 226};
    if (!hover) {
        c.RoundRect(0, 0, w, h, 4, {36, 46, 68});
        c.RoundFrame(0, 0, w, h, 4, 1, {76, 92, 128});
    } else if (sign == Sign::Cross) {
        c.RoundRectGradient(0, 0, w, h, 4, {240, 84, 84}, {196, 36, 44});
        c.RoundFrame(0, 0, w, h, 4, 1, {255, 150, 150});
        glyph = kWhite;
    } else {
        c.RoundRectGradient(0, 0, w, h, 4, {76, 134, 240}, {42, 90, 204});
        c.RoundFrame(0, 0, w, h, 4, 1, {140, 180, 255});
        glyph = kWhite;
    }
    // The signs are placed from the centre, so they stay in the middle if the button's size
    // changes. On a button of 19 x 18 the centre is 9.5, 9 and the cross runs from 5.7 to 13.3
    // across and from 5.2 to 12.8 down.
    const float cx = w / 2, cy = h / 2;
    switch (sign) {
        case Sign::Info:
            c.Circle(cx, cy - 4.2f, 1.35f, glyph);
            c.Line(cx, cy - 1.2f, cx, cy + 4.6f, 2.1f, glyph);
            break;
        case Sign::Bar:
            c.Line(cx - 4.5f, cy + 3.5f, cx + 4.5f, cy + 3.5f, 2.1f, glyph);
            break;
        case Sign::Cross:
            c.Line(cx - 3.8f, cy - 3.8f, cx + 3.8f, cy + 3.8f, 1.9f, glyph);
            c.Line(cx + 3.8f, cy - 3.8f, cx - 3.8f, cy + 3.8f, 1.9f, glyph);
            break;
    }
}

// --- About box logos ----------------------------------------------------------------------

// A fern frond: a curved stem with leaflets growing smaller towards the tip.
void Fern(Canvas& c, float x, float y, float height, Rgb color) {
    const int kLeaves = 9;
    // A point of the stem for t from 0 at the root to 1 at the tip. It rises evenly and bends to
    // the right by up to about 0.177 of the height: a frond 66 high ends 11.7 to the right of its
    // root.
    auto stem = [&](float t, float& px, float& py) {
        px = x + std::sin(t * 1.4f) * height * 0.18f;
        py = y + height - t * height;
    };
    // The curve is made of 24 straight pieces, each starting where the last one ended, and thins
    // from 2.0 at the root to about 1.04 at the tip.
    for (int i = 0; i < 24; ++i) {
        float ax, ay, bx, by;
        stem(i / 24.0f, ax, ay);
        stem((i + 1) / 24.0f, bx, by);
        c.Line(ax, ay, bx, by, 2.0f - i / 24.0f, color);
    }
    // With nine pairs t runs from 0.1 to 0.9, so neither the root nor the tip carries leaflets.
    // The factor 1.15 - t shrinks them from 1.05 to 0.25 of the base length: at a height of 66,
    // from 15.2 to 3.6.
    for (int i = 1; i <= kLeaves; ++i) {
        const float t = i / (kLeaves + 1.0f);
        float px, py;
        stem(t, px, py);
        const float len = height * 0.22f * (1.15f - t);
        const float lift = 0.55f;
        // The two leaflets of a pair mirror each other: same distance from the stem, opposite
        // angles.
        c.Ellipse(px - len * 0.55f, py - len * 0.18f, len * 0.6f, len * 0.2f, -lift, color);
        c.Ellipse(px + len * 0.55f, py - len * 0.18f, len * 0.6f, len * 0.2f, lift, color);
    }
    float tx, ty;
    stem(1.0f, tx, ty);
    c.Circle(tx, ty, 2.2f, color);
}

// All places count from the corner of `r`, so the logo moves with the rectangle it is given. The
// frond takes the height less 12 at each end, 66 of 90.
void FernholtLogo(Canvas& c, RECT r) {
    const float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
    const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
    c.RoundRectGradient(x, y, w, h, 8, {24, 58, 44}, {12, 32, 26});
    c.RoundFrame(x, y, w, h, 8, 1, {72, 150, 110}, 0.8f);
    // The glow comes before the frond so that it lies behind the leaves.
    c.Glow(x + 32, y + h / 2, 40, {90, 220, 140}, 0.25f);
    Fern(c, x + 30, y + 12, h - 24, {128, 226, 150});
    c.Text(L"FERNHOLT", static_cast<int>(x + 58), static_cast<int>(y + 26), 19, FW_HEAVY,
           {236, 250, 240}, L"Arial", 1);
    c.Text(L"football modding", static_cast<int>(x + 59), static_cast<int>(y + 49), 11, FW_NORMAL,
           {150, 200, 170});
    c.Line(x + 59, y + 66, x + w - 12, y + 66, 1, {72, 150, 110}, 0.7f);
}

// Only the left, top and width of `r` are used: the badge is centred across it at a fixed 32 below
// the top, and the two text lines follow at fixed distances.
void MakerLogo(Canvas& c, RECT r) {
    const float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
    const float w = static_cast<float>(r.right - r.left);
    const float cx = x + w / 2, cy = y + 32;
    c.Glow(cx, cy, 44, kAmber, 0.22f);
    c.Circle(cx, cy, 28, {34, 30, 40});
    c.Ring(cx, cy, 28, 3, kAmber);
    c.Ring(cx, cy, 22.5f, 1, kAmber, 0.5f);
    // The monogram: an open ring like a C, with a short bar.
    c.Arc(cx, cy, 13, 5, 0.9f, 2 * kPi - 0.9f, kAmberLight);
    // The arc before it leaves 1.8 radians open on the right; this dot sits in that opening.
    c.Circle(cx + 9.5f, cy, 2.6f, kAmberLight);
    c.TextIn(L"CORVANE", {r.left, r.top + 64, r.right, r.top + 77}, DT_CENTER | DT_SINGLELINE, 11,
             FW_BOLD, kText);
    c.TextIn(L"mod stuff", {r.left, r.top + 76, r.right, r.top + 88}, DT_CENTER | DT_SINGLELINE, 10,
             FW_NORMAL, kTextDim);
}

// `scale` applies to the places and the main sizes, while the thin strokes and the caps' corners
// keep their width. The lantern is 37 high before scaling; at 1.1 and 5 below the logo's top it
// ends at 45.7, clear of the caption at 52.
void Lantern(Canvas& c, float cx, float top, float scale, Rgb metal, Rgb light) {
    c.Glow(cx, top + 22 * scale, 30 * scale, light, 0.45f);
    c.Ring(cx, top + 3 * scale, 5 * scale, 1.6f, metal);
    c.RoundRect(cx - 9 * scale, top + 7 * scale, 18 * scale, 4 * scale, 1.5f, metal);
    c.RoundRectGradient(cx - 8 * scale, top + 11 * scale, 16 * scale, 22 * scale, 4 * scale,
                        {255, 236, 170}, light);
    // The bar is drawn over the glass but before the flame, so that the flame covers its middle.
    c.Line(cx, top + 12 * scale, cx, top + 32 * scale, 1.2f, metal, 0.8f);
    c.Ellipse(cx, top + 24 * scale, 2.5f * scale, 5 * scale, 0, kWhite, 0.85f);
    c.RoundRect(cx - 9 * scale, top + 33 * scale, 18 * scale, 4 * scale, 1.5f, metal);
}

void LanternfoldLogo(Canvas& c, RECT r) {
    const float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
    const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
    c.RoundRectGradient(x, y, w, h, 8, {52, 36, 70}, {28, 20, 42});
    c.RoundFrame(x, y, w, h, 8, 1, {150, 110, 200}, 0.7f);
    Lantern(c, x + w / 2, y + 5, 1.1f, {206, 180, 236}, {255, 184, 60});
    c.TextIn(L"LANTERNFOLD", {r.left, r.top + 52, r.right, r.top + 66}, DT_CENTER | DT_SINGLELINE,
             11, FW_HEAVY, {246, 236, 255});
    c.TextIn(L"community", {r.left, r.top + 66, r.right, r.top + 79}, DT_CENTER | DT_SINGLELINE, 10,
             FW_NORMAL, {186, 164, 214});
}

// --- Menu pictures ------------------------------------------------------------------------

void Sparkle(Canvas& c, float x, float y, float size, float alpha) {
    // A soft glow at 60% of the given alpha, then two ellipses crossing at right angles, each only
    // 16% as thick as it is long, which reads as a four-pointed star.
    c.Glow(x, y, size * 1.8f, {255, 236, 180}, alpha * 0.6f);
    c.Ellipse(x, y, size, size * 0.16f, 0, kWhite, alpha);
    c.Ellipse(x, y, size * 0.16f, size, 0, kWhite, alpha);
}

// Paints from back to front: sky, pitch, bars, menu, panel, then the overlay if asked for. Some
// places are shares of the size and others fixed distances from an edge: the menu column ends at
// 132 and the panel starts at w - 128, so they stay apart only from a width of 260 up, and the
// last entry clears the footer only from a height of 167.
void MenuScene(Canvas& c, bool animated) {
    const int w = c.Width(), h = c.Height();
    // Stadium night sky, floodlights, and the pitch.
    c.VerticalGradient({0, 0, w, h}, {12, 24, 52}, {8, 40, 58});
    for (float fx : {0.18f, 0.82f}) {
        c.Glow(w * fx, 26, 60, {170, 200, 255}, 0.35f);
        // Six lamps in each glow: three columns 6 apart around its centre, in rows at 22 and 27.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                c.Circle(w * fx - 6 + i * 6.0f, 22.0f + j * 5, 1.6f, {236, 244, 255});
    }
    // Multiplied before dividing, since 55 / 100 alone is 0 in whole numbers; a height of 200
    // gives 110.
    const int pitchTop = h * 55 / 100;
    c.Shade({0, pitchTop, w, h}, [&](float, float y) {
        // t runs from 0 at the horizon to 1 at the lower edge. The power 0.7 makes the seven
        // stripes narrow far away and wide near the viewer: the first takes about 6% of the depth,
        // the last about 20%. The mixing weight 1 - t falls from 1 at the horizon to 0.
        const float t = (y - pitchTop) / (h - pitchTop);
        const int stripe = static_cast<int>(std::pow(t, 0.7f) * 7) % 2;
        return std::pair{Mix(stripe ? Rgb{30, 110, 50} : Rgb{36, 124, 58}, {20, 80, 36}, 1 - t),
                         1.0f};
    });
    c.Line(0, pitchTop + 0.5f, static_cast<float>(w), pitchTop + 0.5f, 1, {190, 230, 200}, 0.5f);
    c.Arc(w * 0.62f, h * 0.86f, 34, 1.3f, kPi * 1.05f, kPi * 1.95f, {220, 250, 230}, 0.55f);

    // Header and footer bars.
    c.VerticalGradient({0, 0, w, 20}, {6, 10, 22}, {16, 24, 44});
    c.Text(L"MAIN MENU", 10, 3, 12, FW_HEAVY, kWhite, L"Arial", 1);
    c.Text(L"PROFILE  >  PLAYER 1", w - 124, 5, 10, FW_NORMAL, {160, 180, 210});
    c.VerticalGradient({0, h - 18, w, h}, {14, 20, 36}, {4, 8, 16});
    c.Circle(14, h - 9.0f, 5, {90, 200, 90});
    c.Text(L"Select", 23, h - 15, 10, FW_NORMAL, {210, 220, 236});
    c.Circle(70, h - 9.0f, 5, {220, 70, 70});
    c.Text(L"Back", 79, h - 15, 10, FW_NORMAL, {210, 220, 236});

    // The menu column.
    const wchar_t* items[] = {L"KICK OFF", L"GAME MODES", L"ONLINE", L"CUSTOMISE", L"EXTRAS"};
    // The first entry is the chosen one and has the amber bar. Entries are 24 apart and their bars
    // 21 high, which leaves 3 between them; the first bar covers 32 to 53.
    for (int i = 0; i < 5; ++i) {
        const int y = 34 + i * 24;
        if (i == 0) {
            c.RoundRectGradient(10, static_cast<float>(y - 2), 122, 21, 3, kAmberLight, kAmberDeep);
            c.Text(items[i], 20, y + 2, 12, FW_HEAVY, {40, 24, 0});
        } else {
            c.RoundRect(10, static_cast<float>(y - 2), 122, 21, 3, {8, 14, 30}, 0.6f);
            c.Text(items[i], 20, y + 2, 12, FW_BOLD, {226, 232, 246});
        }
    }
    // A panel with the player's club on the right.
    c.RoundRect(w - 128.0f, 34, 116, 76, 5, {8, 14, 30}, 0.62f);
    c.RoundFrame(w - 128.0f, 34, 116, 76, 5, 1, {120, 150, 200}, 0.4f);
    c.Circle(w - 104.0f, 60, 14, {200, 40, 50});
    c.Ring(w - 104.0f, 60, 14, 2, kWhite, 0.9f);
    c.Text(L"MY CLUB", w - 84, 48, 11, FW_BOLD, kWhite);
    c.Text(L"Season 1", w - 84, 63, 10, FW_NORMAL, {170, 190, 220});
    c.Text(L"Next: Home", w - 122, 86, 10, FW_NORMAL, {200, 214, 236});

    // Up to here both pictures are drawn by the same calls, so the pair differs by the overlay
    // alone. Anything both should show belongs above this line.
    if (!animated) return;
    // The overlay: sweeping light trails, sparkles and a shine on the chosen entry.
    c.Arc(w * 0.95f, h * 1.35f, h * 1.05f, 7, kPi * 1.03f, kPi * 1.42f, kAmber, 0.55f);
    c.Arc(w * 0.95f, h * 1.35f, h * 1.05f - 11, 3, kPi * 1.06f, kPi * 1.38f, kAmberLight, 0.7f);
    c.Arc(w * 0.95f, h * 1.35f, h * 1.05f + 10, 2, kPi * 1.1f, kPi * 1.45f, kWhite, 0.5f);
    // The blue trail and its white edge share a centre beyond the top left corner, so they sweep
    // the other side of the picture.
    c.Arc(-w * 0.1f, -h * 0.5f, h * 1.1f, 4, kPi * 0.1f, kPi * 0.36f, {120, 200, 255}, 0.55f);
    c.Arc(-w * 0.1f, -h * 0.5f, h * 1.1f + 9, 1.6f, kPi * 0.12f, kPi * 0.33f, kWhite, 0.45f);
    // The shine lies along the upper edge of the first entry's bar and spans the same 10 to 132,
    // so it has to move when the menu column does.
    for (int i = 0; i < 4; ++i) c.Line(10, 31.5f + i, 132, 31.5f + i, 1, kAmberLight, 0.12f);
    Sparkle(c, 126, 36, 7, 0.95f);
    Sparkle(c, w * 0.58f, h * 0.3f, 5, 0.8f);
    Sparkle(c, w * 0.8f, h * 0.72f, 8, 0.9f);
    Sparkle(c, w * 0.36f, h * 0.62f, 4, 0.7f);
    Sparkle(c, w * 0.9f, h * 0.18f, 4, 0.7f);
}

}  // namespace

// Returns null when the canvas cannot be made; otherwise the caller owns the bitmap. The window's
// labels and picture buttons copy their own backgrounds out of this picture, so what is drawn at
// their places shows behind them.
HBITMAP DrawBackground(int width, int height, dpi::Density density) {
    Canvas c(width, height, density);
    if (!c.Ok()) return nullptr;
    const int visible = width - 4;  // the window shows 406 of the picture's 410 columns
    c.VerticalGradient({0, 0, width, height}, kBackTop, kBackBottom);
    // Both glows go before the title bar, whose gradient then covers the part of them that reaches
    // up there.
    c.Glow(40, 40, 300, {48, 84, 170}, 0.18f);
    c.Glow(visible, height, 320, {200, 120, 20}, 0.07f);

    // Title bar with the emblem, the name and what the tool is for.
    c.VerticalGradient({0, 0, width, 31}, kTitleTop, kTitleBottom);
    FadingRule(c, 0, visible, 31, kAmber, 0.9f);
    FadingRule(c, 0, visible / 2, 32, kAmber, 0.25f);
    Emblem(c, 9, 6, 19);
    c.Text(L"PENNAWAY", 35, 6, 19, FW_HEAVY, kText, L"Arial", 1);
    // The subtitle follows the measured width of the name, so it moves along when the name
    // changes. Size and weight must be the same here as in the call that draws the name, or the
    // gap comes out wrong.
    const int titleEnd = 35 + c.Measure(L"PENNAWAY", 19, FW_HEAVY).cx + 8 + 12;
    c.Text(L"menu backgrounds for FIFA 10", titleEnd, 11, 11, FW_NORMAL, kTextDim);

    // "Select Background" gets a small marker; the status line a well.
    c.RoundRectGradient(18, 41, 10, 10, 2.5f, kAmberLight, kAmberDeep);
    // The well surrounds the status label, which the window puts at 181, 62 with the same width of
    // 204 and a height of 17: 4 units remain above it and 3 below.
    c.RoundRect(181, 58, 204, 24, 5, {10, 14, 24});
    c.RoundFrame(181, 58, 204, 24, 5, 1, kEdge, 0.8f);

    // This rectangle and the one at 18, 356 repeat the places of Picture1 and Picture2 in the
    // window's control table; when a box moves there, its frame has to move here.
    FramedHollow(c, 17, 112, 369, 185);
    // A quiet rule between the work area and the region picture.
    c.Shade({17, 331, 386, 332}, [](float x, float) {
        // The distance from the middle, 0 at 201.5 and 1 at either end, 17 and 386. Squaring it
        // keeps the rule strong in the centre and fades it near the ends: alpha 0.7 in the middle,
        // 0.525 halfway out.
        const float t = std::fabs((x - 201.5f) / 184.5f);
        return std::pair{kEdge, 0.7f * (1 - t * t)};
    });
    FramedHollow(c, 18, 356, 369, 185);

    // The coloured bar behind the link row.
    c.RoundRect(6, 546, visible - 12.0f, 25, 6, {0, 0, 0});
    // The distance function gives the shape and the second function the colour, whose weight runs
    // from 0 at x = 6 to 1 at x = 400. The rectangle and the shape describe the same 394 x 25 bar
    // and change together.
    c.Fill(
        {6, 546, visible - 6, 571},
        [&](float x, float y) { return RoundRectDistance(x, y, 6, 546, visible - 12.0f, 25, 6); },
        [&](float x, float) {
            return Mix({16, 88, 84}, {26, 52, 98}, (x - 6) / (visible - 12));
        });
    // Starts and ends 6 inside the bar, as much as its corner radius, so the highlight stays on
    // the straight part of the edge.
    c.Line(12, 546.5f, visible - 12.0f, 546.5f, 1, kWhite, 0.18f);
    // Shares the bar with the link labels, so its rectangle begins at 250, past the last link's
    // place, which ends at 241 unless its caption needs more room.
    c.TextIn(L"Pennaway " PW_VERSION_TEXT, {250, 546, visible - 14, 571},
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE, 11, FW_NORMAL, {150, 196, 206});

    // A tag in front of the advert panel.
    c.RoundRectGradient(8, 576, 34, 16, 4, kAmberLight, kAmberDeep);
    c.TextIn(L"MORE", {8, 576, 42, 592}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 10, FW_HEAVY,
             {44, 26, 0});

    // The window's edge.
    c.RoundFrame(0, 0, static_cast<float>(visible), static_cast<float>(height), 0, 1, kEdge);
    // The edge is drawn last so that no gradient or bar covers it.
    return c.Release();
}

// The box's pixels are given apart from the 96 dpi size because its frame stays one pixel thick:
// at 192 dpi a box 369 wide has 738 - 2 = 736 pixels inside, not 367 x 2 = 734. The same arguments
// must give the same pixels each time, since the window recognises an empty preview by comparing
// it with a fresh one.
HBITMAP BlankPreview(int width, int height, SIZE pixels, dpi::Density density) {
    Canvas c(width, height, pixels.cx, pixels.cy, density);
    if (!c.Ok()) return nullptr;
    // A quiet checkerboard, as image tools show "no picture".
    c.Shade({0, 0, width, height}, [](float x, float y) {
        // Squares of 12 units, coloured by whether column plus row is odd: 5, 5 gives 0, its
        // neighbour 13, 5 gives 1, and 13, 13 gives 2, the first colour again.
        const int cell = static_cast<int>(x) / 12 + static_cast<int>(y) / 12;
        return std::pair{(cell % 2) ? Rgb{30, 35, 46} : Rgb{25, 29, 39}, 1.0f};
    });
    c.TextIn(L"No picture loaded", {0, height / 2 + 20, width, height / 2 + 38},
             DT_CENTER | DT_SINGLELINE, 12, FW_BOLD, {96, 108, 134});
    return c.Release();
}

// Unlike the pictures, this draws straight into the caller's device context in pixels, so it
// scales the rectangle itself. It leaves the background mode transparent.
void DrawRegionMarker(HDC dc, RECT place, dpi::Density density) {
    const RECT r = density.Scale(place);
    // Rounded to the nearest whole pixel: 1 at 120 dpi, 2 at 144 and at 192.
    const int width = density.Scale(1);
    // A one-pixel dotted pen at 96 dpi; at a higher density dots as thick as
    // that pixel has grown, along a path inside the rectangle as the thin
    // pen's is.
    LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
    // CreatePen turns a dotted style wider than one pixel into a solid line, so the thicker dots
    // need a geometric pen. The pen is declared before its selection and so is deleted only after
    // that has ended.
    scoped::Pen pen(width <= 1
                        ? CreatePen(PS_DOT, 1, RGB(255, 0, 0))
                        : ExtCreatePen(PS_GEOMETRIC | PS_DOT | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                       static_cast<DWORD>(width), &red, 0, nullptr));
    scoped::Selection usePen(dc, pen.get());
    // Rectangle fills its inside with the current brush; the empty one keeps the preview visible.
    scoped::Selection noFill(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    if (width <= 1) {
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        return;
    }
    // A geometric pen draws centred on its path, so the path moves inwards. With left 0, right 434
    // and width 2 the sides run at 1 and 433 and cover the first two and the last two columns.
    const int in = width / 2;
    const POINT path[] = {{r.left + in, r.top + in},
                          {r.right - width + in, r.top + in},
                          {r.right - width + in, r.bottom - width + in},
                          {r.left + in, r.bottom - width + in},
                          {r.left + in, r.top + in}};
    // Polyline does not close a figure, which is why the fifth point repeats the first.
    Polyline(dc, path, 5);
}

// Draws one button on a copy of the background beneath it. `background` must have been made for
// the same density, as the piece is cut out at the scaled place: the button at 381, 6 takes its
// piece from 762, 12 at 192 dpi.
HBITMAP DrawPictureButton(HBITMAP background, int index, RECT place, bool hover,
                          dpi::Density density) {
    Canvas c(place, density);
    if (!c.Ok()) return nullptr;
    DrawBitmap(c.Dc(), background, 0, 0, c.PixelWidth(), c.PixelHeight(), density.Scale(place.left),
               density.Scale(place.top));
    // The numbers are those the window's click handler switches on, so a new button needs a case
    // in both. An index without a case returns the plain piece of background.
    switch (index) {
        case 0:
            SmallButton(c, Sign::Cross, hover);
            break;
        case 6:
            SmallButton(c, Sign::Info, hover);
            break;
        case 200:
            SmallButton(c, Sign::Bar, hover);
            break;
        case 1:
            CommandButton(c, L"LOAD", hover, false);
            break;
        case 2:
            CommandButton(c, L"MAKE", hover, false);
            break;
        case 3:
            CommandButton(c, L"VIEW", hover, false);
            break;
        case 4:
            CommandButton(c, L"RESTORE", hover, false);
            break;
        case 5:
            CommandButton(c, L"FOLDER", hover, false);
            break;
        case 7:
            CommandButton(c, L"MOTELLE", hover, true);
            break;
        default:
            break;
    }
    return c.Release();
}

// The size at 96 dpi and the box's pixels are separate for the same reason as in BlankPreview.
HBITMAP DrawRegionPicture(int width, int height, SIZE pixels, dpi::Density density) {
    Canvas c(width, height, pixels.cx, pixels.cy, density);
    if (!c.Ok()) return nullptr;
    c.VerticalGradient({0, 0, width, height}, {6, 6, 8}, {0, 0, 0});
    // The grid covers the whole picture first; the light region is painted over it, so its lines
    // remain only in the unseen part.
    for (int x = 16; x < width; x += 16) c.BlendRect({x, 0, x + 1, height}, kWhite, 0.05f);
    for (int y = 16; y < height; y += 16) c.BlendRect({0, y, width, y + 1}, kWhite, 0.05f);

    // The used region in proportion: 1280 of 2048 columns, 480 of 768 rows.
    const int rw = width * 1280 / 2048, rh = height * 480 / 768;
    // Both divisions come after the multiplication, which keeps the fraction: 367 x 183 gives a
    // region of 229 x 114. The glow goes under the region and shows only past its edges.
    c.Glow(rw / 2.0f, rh / 2.0f, static_cast<float>(rw), kWhite, 0.08f);
    c.RoundRectGradient(0, 0, static_cast<float>(rw), static_cast<float>(rh), 0, {250, 251, 253},
                        {226, 230, 238});
    c.TextIn(L"1280x480", {0, rh / 2 - 20, rw, rh / 2 + 4}, DT_CENTER | DT_SINGLELINE, 22, FW_HEAVY,
             {22, 26, 36});
    c.TextIn(L"the part the game shows", {0, rh / 2 + 6, rw, rh / 2 + 22},
             DT_CENTER | DT_SINGLELINE, 12, FW_NORMAL, {90, 100, 120});

    // The rest of the picture is never seen.
    c.TextIn(L"2048x768", {rw, rh / 2 - 16, width, rh / 2 + 2}, DT_CENTER | DT_SINGLELINE, 15,
             FW_BOLD, {150, 156, 170});
    c.TextIn(L"whole picture", {rw, rh / 2 + 4, width, rh / 2 + 18}, DT_CENTER | DT_SINGLELINE, 11,
             FW_NORMAL, {100, 106, 120});
    // Centred below the region, in the strip it leaves free: 134 to 150 of 183 rows.
    c.TextIn(L"not shown in the game", {8, rh + 20, rw, rh + 36}, DT_CENTER | DT_SINGLELINE, 11,
             FW_NORMAL, {100, 106, 120});
    return c.Release();
}

HBITMAP DrawAboutPicture(int width, int height, dpi::Density density) {
    Canvas c(width, height, density);
    if (!c.Ok()) return nullptr;
    c.VerticalGradient({0, 0, width, height}, kBackTop, kBackBottom);
    c.Glow(width / 2.0f, 40, 220, {48, 84, 170}, 0.2f);

    // Logos at the places of their click areas.
    FernholtLogo(c, {7, 3, 7 + 163, 3 + 90});
    // The logos take their place from the rectangle alone, so moving one means changing its
    // rectangle here and its click area together.
    MakerLogo(c, {174, 2, 174 + 79, 2 + 86});
    LanternfoldLogo(c, {267, 6, 267 + 88, 6 + 83});

    // The notice.
    FadingRule(c, 12, width - 12, 104, kAmber, 0.8f);
    Emblem(c, 14, 114, 22);
    c.Text(L"Pennaway", 44, 114, 20, FW_HEAVY, kText, L"Arial", 1);
    c.Text(L"FIFA 10 menu backgrounds of your own", 45, 136, 11, FW_NORMAL, kTextDim);
    const wchar_t* notice =
        L"Pennaway builds the game's background archives from your own "
        L"pictures and installs them; RESTORE puts the game's own pictures back. "
        L"It is part of the TOLV modding suite and uses its tools.\n\n"
        L"Not made or endorsed by EA. FIFA is a trademark of its owner. "
        L"Keep a copy of your game files before changing them.";
    // The notice wraps within 94 units of height and ends 4 above the strip at 256; a longer text
    // has to fit the same space.
    c.TextIn(notice, {14, 158, width - 16, 252}, DT_LEFT | DT_WORDBREAK, 11, FW_NORMAL,
             {196, 206, 226});

    // The strip with "Version:" and "Build:"; their values are labels over it.
    c.VerticalGradient({0, 256, width, height}, {14, 18, 30}, {6, 8, 14});
    FadingRule(c, 0, width, 256, kEdge, 0.9f);
    c.Text(L"Version:", 8, 263, 13, FW_BOLD, kTextDim);
    c.Text(L"Build:", 150, 263, 13, FW_BOLD, kTextDim);
    return c.Release();
}

// Both variants come from the same scene at the same size, so they can be compared side by side.
HBITMAP DrawMenuPicture(RECT place, bool animated, dpi::Density density) {
    Canvas c(place, density);
    if (!c.Ok()) return nullptr;
    MenuScene(c, animated);
    // Drawn after the scene, because the header and footer bars reach the edges and would cover
    // it.
    c.RoundFrame(0, 0, static_cast<float>(c.Width()), static_cast<float>(c.Height()), 0, 1,
                 {0, 0, 0}, 0.8f);
    return c.Release();
}

}  // namespace look
