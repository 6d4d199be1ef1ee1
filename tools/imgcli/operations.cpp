// imgcli's picture operations over the image object's effects, resizing,
// copying and tiling. Values are checked while the command line is read, so
// a bad one stops the run before any file is touched.
#include "tools/imgcli/operations.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <memory>

#include "imaging/alpha_dib.h"
#include "imaging/pixels/fit.h"
#include "imaging/pixels/graphic_parsers.h"
#include "tools/imgcli/gdi_operations.h"
#include "util/text.h"

namespace imgcli {

// Turns picture options into a list of closures that run later, in list order, on one loaded
// picture. OperationReader::Read matches an option, has the small parsers check its value, and
// queues a lambda that holds the parsed values by copy. Operations that need a fresh surface draw
// into a local canvas and hand it over through Replace; the others change the picture in place.
// Two kinds of state outlast a single Read: the text settings, copied into each --text as it is
// queued, and the latest placement, which is shared with its queued operation so that --at and
// --zoom can still change it.
const char kOperationsHelp[] =
    "operations, applied in the order given (colours as RRGGBB):\n"
    "  --grey [FORMULA]        grayscale; FORMULA 0-7 picks the weights (default 0)\n"
    "  --light PERCENT         lighter (1 to 100) or darker (-1 to -100)\n"
    "  --mirror x|y|xy         flip left-right, top-bottom, or both\n"
    "  --invert                inverse colours\n"
    "  --transparent RRGGBB    make pixels of that colour transparent\n"
    "  --opaque RRGGBB         make transparent pixels that colour\n"
    "  --blend RRGGBB[:OPACITY]  tint towards a colour (OPACITY 1-100, default 33)\n"
    "  --shadow DEPTH[:RRGGBB] put the picture on its blurred drop shadow (DEPTH 0-10)\n"
    "  --trim [SIDES]          cut transparent borders; SIDES adds 1 left, 2 top,\n"
    "                          4 right, 8 bottom (default all)\n"
    "  --resize WxH            new size; 0 keeps a side, a negative side mirrors\n"
    "  --fit WxH [MODE]        largest size with the same proportions inside WxH;\n"
    "                          with MODE, exactly WxH, the picture placed in it as\n"
    "                          Pennaway places it: fill covers it, fit shows the\n"
    "                          whole picture over a soft, blurred copy of itself,\n"
    "                          stretch stretches the picture to WxH\n"
    "  --at X,Y                after --fit WxH fill or fit: the picture's point X %\n"
    "                          across, Y % down (0 to 100, default 50,50) at the centre,\n"
    "                          as far as the picture's edges allow\n"
    "  --zoom Z                after --fit WxH fill or fit: enlarge by Z (1 to 8 for\n"
    "                          fill, 0.25 to 8 for fit, default 1)\n"
    "  --shrink WxH            as --fit, but never larger than the picture\n"
    "  --nearest, --smooth     scale by nearest neighbour / bilinear (default)\n"
    "  --tile WxH[:GAP[xROWGAP]][:stagger][:flipx|:flipy|:flipxy]\n"
    "                          a WxH picture tiled with this one\n"
    "  --checker SIZE          lay the picture on a checkerboard of SIZE-pixel squares\n"
    "  --alpha-mask            the alpha channel as a grey picture\n"
    "  --region 0|1|2          the window region of the visible pixels, as white on\n"
    "                          transparent (box, row spans, runs; Windows only)\n"
    "  --text TEXT             draw text (Windows only), with the settings\n"
    "  --text-at X,Y  --text-color RRGGBB  --text-size PIXELS  for the --text after them\n";

namespace {

// Accepts an optional sign and then digits only, and leaves value untouched on failure. The limit
// of 12 characters keeps the 64-bit sum from overflowing, so the 32-bit range can be tested once
// at the end: "2147483648" is summed in full and then refused.
bool ParseInt(const std::wstring& text, std::int32_t& value) {
    if (text.empty() || text.size() > 12) return false;
    std::size_t i = text[0] == L'-' || text[0] == L'+' ? 1 : 0;
    // A lone "-" or "+" has no digits and would otherwise read as 0.
    if (i == text.size()) return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!std::iswdigit(text[i])) return false;
        v = v * 10 + (text[i] - L'0');
    }
    if (text[0] == L'-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool ParseFloat(const std::wstring& text, float& value) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    errno = 0;
    const double v = std::wcstod(text.c_str(), &end);
    // The end pointer must reach the end of the text, so "5px" is refused. errno catches values
    // out of double's range, and isfinite catches "inf" and "nan", which wcstod reads without an
    // error.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    value = static_cast<float>(v);
    return true;
}

// "A<sep>B" as two integers.
bool ParsePair(const std::wstring& text, wchar_t separator, std::int32_t& a, std::int32_t& b) {
    // The search starts at 1 because the first number needs at least one character, so "x5" fails
    // here. A second separator fails later: "1x2x3" leaves "2x3" for ParseInt. When only the
    // second number is bad, a has already been written.
    const std::size_t at = text.find(separator, 1);
    return at != std::wstring::npos && ParseInt(text.substr(0, at), a) &&
           ParseInt(text.substr(at + 1), b);
}

// Returns at least one part, since empty text gives one empty part; callers rely on this when they
// read parts[0] unchecked. Empty parts are kept, so "FF0000:" gives two parts and the empty second
// one is then refused as a number.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        // For the last part at is npos, and substr cuts the oversized count down to the rest of
        // the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::wstring::npos) return parts;
        start = at + 1;
    }
}

// The alpha kind of a picture made by an operation.
void SettleAlpha(cAlphaDIB& dib) {
    // The kind is worked out from the finished pixels, so this has to run after all drawing on the
    // canvas. The hint is a required output that is not used here.
    std::int32_t kind = 0, hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(dib), false, kind, hint);
    dib.Alpha(kind);
}

// Adapts an operation that only reports success or failure to the Operation signature, by giving
// it one fixed reason. Operations that can explain their own failure are queued without it.
Operation Checked(std::function<bool(cAlphaDIB&)> run, std::string failure) {
    return
        [run = std::move(run), failure = std::move(failure)](cAlphaDIB& dib, std::string& reason) {
            if (run(dib)) return true;
            reason = failure;
            return false;
        };
}

// The picture replaced by `canvas`, keeping its kind of source.
void Replace(cAlphaDIB& dib, cAlphaDIB& canvas) {
    // The image type has to be copied before the swap, while dib still stands for the old picture.
    // Callers come here only once every drawing step has succeeded, so a failed operation never
    // swaps in a half-drawn canvas.
    canvas.SetImageType(dib.ImageType());
    SettleAlpha(canvas);
    dib.SwapDIBs(&canvas);
}

// The canvas grows by depth on all four sides: a 100x50 picture with depth 4 gets 108x58. The
// shadow is drawn first so that the picture lies over it.
bool Shadow(cAlphaDIB& dib, std::int32_t depth, std::int32_t color) {
    cAlphaDIB canvas;
    if (!canvas.InitializeDIB(dib.Width() + 2 * depth, dib.Height() + 2 * depth)) return false;
    if (!dib.RenderDropShadow_JIT(nullptr, 0, 0, depth, color, 50, 0, &canvas)) return false;
    if (!dib.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &canvas)) return false;
    Replace(dib, canvas);
    return true;
}

bool Fit(cAlphaDIB& dib, std::int32_t width, std::int32_t height, std::int32_t mode) {
    std::int32_t w = dib.Width(), h = dib.Height();
    dib.ScaleImage(width, height, w, h, mode);
    // With extreme proportions a side can shrink below one pixel: 1000x2 fitted into 100x100 is
    // 0.2 pixels high. The floor of 1 matters because a side of 0 tells Resize to keep that side,
    // not to make it tiny.
    return dib.Resize(std::max(w, 1), std::max(h, 1));
}

// The picture placed in a new one of width x height, the whole of which is
// the region.
bool Place(cAlphaDIB& dib, std::int32_t width, std::int32_t height, const fit::Placement& p,
           std::string& reason) {
    cAlphaDIB canvas;
    if (!canvas.InitializeDIB(width, height)) {
        reason = "the new size is too large";
        return false;
    }
    const auto w = static_cast<std::uint32_t>(dib.Width());
    const auto h = static_cast<std::uint32_t>(dib.Height());
    const auto cw = static_cast<std::uint32_t>(width), ch = static_cast<std::uint32_t>(height);
    // Buffer lengths are multiplied as size_t, since width * height * 4 in 32 bits could wrap for
    // large pictures. The casts to unsigned rely on the option reader having refused target sides
    // below 1.
    const fit::Error e =
        fit::FitToSlot({dib.BitsPointer(), std::size_t{w} * h * 4, w, h}, {cw, ch},
                       {canvas.BitsPointer(), std::size_t{cw} * ch * 4, cw, ch}, p);
    if (e != fit::Error::None) {
        reason = std::string("the picture could not be placed: ") + fit::ErrorName(e);
        return false;
    }
    Replace(dib, canvas);
    return true;
}

// The defaults describe a plain grid: no gaps, no stagger, no flips.
struct TileSpec {
    std::int32_t width = 0, height = 0, columnGap = 0, rowGap = 0;
    bool stagger = false, flipX = false, flipY = false;
};

// Reads the size first, then the parts after it. "64x64:4x2:stagger:flipx" gives a column gap of
// 4, a row gap of 2, staggering and a left-right flip. A gap counts only directly after the size,
// so "64x64:stagger:4" is refused.
bool ParseTile(const std::wstring& text, TileSpec& t) {
    const std::vector<std::wstring> parts = Split(text, L':');
    if (!ParsePair(parts[0], L'x', t.width, t.height) || t.width < 1 || t.height < 1) return false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::wstring& p = parts[i];
        if (p == L"stagger") {
            t.stagger = true;
        } else if (p == L"flipx" || p == L"flipy" || p == L"flipxy") {
            // Each flag is set unless the other axis alone was named, so "flipxy" sets both. A
            // later flip part overrides an earlier one: "flipx:flipy" flips only top-bottom.
            t.flipX = p != L"flipy";
            t.flipY = p != L"flipx";
        } else if (i == 1 && ParseInt(p, t.columnGap)) {
            // A single number serves for both gaps. "4x2" is not an integer, so it falls through
            // to the pair below.
            t.rowGap = t.columnGap;
        } else if (i != 1 || !ParsePair(p, L'x', t.columnGap, t.rowGap)) {
            return false;
        }
    }
    // The parsers accept negative numbers, so gaps are checked here, once both are known.
    return t.columnGap >= 0 && t.rowGap >= 0;
}

// The canvas has the requested size, not the picture's; the picture serves only as the tile.
bool Tile(cAlphaDIB& dib, const TileSpec& t) {
    cAlphaDIB canvas;
    if (!canvas.InitializeDIB(t.width, t.height)) return false;
    if (!dib.TileImage(nullptr, 0, 0, t.width, t.height, 0, 0, t.columnGap, t.rowGap, t.stagger,
                       t.flipX, t.flipY, 100, -1, 0, &canvas)) {
        return false;
    }
    Replace(dib, canvas);
    return true;
}

bool Checker(cAlphaDIB& dib, std::int32_t size) {
    cAlphaDIB board;
    // The steps are chained so that each runs only if the one before it worked. The board must be
    // painted before the picture is rendered over it, so that the squares show through its
    // transparent parts.
    if (!board.InitializeDIB(dib.Width(), dib.Height()) || !board.CreateCheckerBoard(size) ||
        !dib.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &board)) {
        return false;
    }
    Replace(dib, board);
    return true;
}

bool AlphaMaskPicture(cAlphaDIB& dib) {
    ByteArray mask;
    if (!dib.GetAlphaMask(mask, false, false, true)) return false;
    std::uint8_t* px = dib.BitsPointer();
    // Works in place, taking one mask byte for each four-byte pixel, so the mask must not hold
    // more entries than the picture has pixels. An alpha of 128 becomes the pixel 128, 128, 128,
    // 255.
    for (std::uint8_t a : mask.bytes) {
        px[0] = px[1] = px[2] = a;
        px[3] = 255;
        px += 4;
    }
    // Every pixel is now opaque, so the picture must no longer be treated as having alpha.
    dib.Alpha(NoAlpha);
    dib.SetImageType(Bitmap);
    return true;
}

}  // namespace

// Needs exactly six hex digits, so a leading "#" or a short form is refused, and color is written
// only on success.
bool ParseColor(const std::wstring& text, std::int32_t& color) {
    if (text.size() != 6) return false;
    std::uint32_t rgb = 0;
    for (wchar_t c : text) {
        if (!std::iswxdigit(c)) return false;
        rgb = rgb * 16 + static_cast<std::uint32_t>(
                             std::iswdigit(c) ? c - L'0' : std::towlower(c) - L'a' + 10);
    }
    // Swaps the outer bytes and leaves green in place: "112233" is read as 0x112233 and becomes
    // 0x332211.
    color = static_cast<std::int32_t>(((rgb >> 16) & 255) | (rgb & 0xFF00) | ((rgb & 255) << 16));
    return true;
}

// Needs i to be a valid index. On success i stays on the last argument used, so the caller still
// has to step to the next option.
Parsed OperationReader::Read(const std::vector<std::wstring>& args, std::size_t& i,
                             std::vector<Operation>& ops, std::string& message) {
    // A reference to the option itself, so it still names the option in messages after take has
    // moved i.
    const std::wstring& name = args[i];
    std::wstring value;
    const bool hasValue = i + 1 < args.size();
    // This is simply the next argument, which may be another option or a file name; a branch that
    // wants it checks it before calling take.
    if (hasValue) value = args[i + 1];
    auto bad = [&](const char* what) {
        message = "imgcli: " + text::Utf8FromWide(name) + ": " + what;
        return Parsed::BadValue;
    };
    auto take = [&] { ++i; };
    std::int32_t n = 0, m = 0, color = 0;
    float f = 0;
    // --at and --zoom change the placing --fit just before them.
    if (name != L"--at" && name != L"--zoom") placed_.reset();
    // Gives null when there is no placement or when its values are in range, otherwise the text of
    // the error.
    auto placedOutOfRange = [&]() -> const char* {
        return placed_ ? fit::PlacementOutOfRange(*placed_) : nullptr;
    };

    if (name == L"--grey" || name == L"--gray") {
        std::int32_t formula = 0;
        // The value is optional, so an argument that is not an integer is left for the next read:
        // in "--grey --invert" the formula stays 0. An integer always counts as the formula, and
        // "--grey 9" is an error.
        if (hasValue && ParseInt(value, n)) {
            if (n < 0 || n > 7) return bad("the formula is a number from 0 to 7");
            formula = n;
            take();
        }
        ops.push_back(Checked([formula](cAlphaDIB& d) { return d.MakeGrayScale(formula); },
                              "grayscale failed"));
    } else if (name == L"--light") {
        if (!hasValue || !ParseFloat(value, f) || f == 0 || f < -100 || f > 100)
            return bad("needs a percent from -100 to 100 other than 0");
        take();
        ops.push_back(
            Checked([f](cAlphaDIB& d) { return d.MakeLighterDarker(f); }, "lightness failed"));
    } else if (name == L"--mirror") {
        if (!hasValue || (value != L"x" && value != L"y" && value != L"xy"))
            return bad("needs x, y or xy");
        take();
        // Each axis is on unless the other one was named alone, so "xy" turns on both.
        const bool x = value != L"y", y = value != L"x";
        ops.push_back(
            Checked([x, y](cAlphaDIB& d) { return d.MirrorImage(x, y); }, "mirroring failed"));
    } else if (name == L"--invert") {
        ops.push_back(Checked([](cAlphaDIB& d) { return d.MakeImageInverse(); }, "invert failed"));
    } else if (name == L"--transparent" || name == L"--opaque") {
        if (!hasValue || !ParseColor(value, color)) return bad("needs a colour RRGGBB");
        take();
        const bool revert = name == L"--opaque";
        ops.push_back(
            Checked([color, revert](cAlphaDIB& d) { return d.MakeTransparent(color, revert); },
                    "colour keying failed"));
    } else if (name == L"--blend") {
        // Splitting before the hasValue test does no harm: a missing value is empty text, which
        // still gives one part.
        const std::vector<std::wstring> parts = Split(value, L':');
        std::int32_t opacity = 33;
        if (!hasValue || parts.size() > 2 || !ParseColor(parts[0], color) ||
            (parts.size() == 2 && (!ParseInt(parts[1], opacity) || opacity < 1 || opacity > 100)))
            return bad("needs RRGGBB or RRGGBB:OPACITY with OPACITY 1 to 100");
        take();
        ops.push_back(
            Checked([color, opacity](cAlphaDIB& d) { return d.BlendToColor(color, opacity); },
                    "tinting failed"));
    } else if (name == L"--shadow") {
        const std::vector<std::wstring> parts = Split(value, L':');
        // All three bytes are equal, so this default grey is the same in RRGGBB and in 0x00BBGGRR
        // order.
        color = 0xC0C0C0;
        if (!hasValue || parts.size() > 2 || !ParseInt(parts[0], n) || n < 0 || n > 10 ||
            (parts.size() == 2 && !ParseColor(parts[1], color)))
            return bad("needs DEPTH or DEPTH:RRGGBB with DEPTH 0 to 10");
        take();
        ops.push_back(Checked([n, color](cAlphaDIB& d) { return Shadow(d, n, color); },
                              "the shadowed picture is too large"));
    } else if (name == L"--trim") {
        // SIDES is a sum of bits, so 5 means left and right. The default of 0 stands for all
        // sides, which makes "--trim 0" the same as "--trim".
        std::int32_t sides = 0;
        if (hasValue && ParseInt(value, n)) {
            if (n < 0 || n > 15) return bad("SIDES is a number from 0 to 15");
            sides = n;
            take();
        }
        // A picture with no visible pixel stays as it is.
        ops.push_back([sides](cAlphaDIB& d, std::string&) {
            std::int32_t x = 0, y = 0, w = 0, h = 0;
            d.TrimImage(true, sides, x, y, w, h);
            return true;
        });
    } else if (name == L"--resize" || name == L"--fit" || name == L"--shrink") {
        const bool resize = name == L"--resize";
        // Only --resize lets 0 and negative sides through, because they have a meaning there: keep
        // the side, or mirror.
        if (!hasValue || !ParsePair(value, L'x', n, m) || (!resize && (n < 1 || m < 1)))
            return bad(resize ? "needs WxH" : "needs WxH with both sides above 0");
        take();
        if (resize) {
            ops.push_back(Checked([n, m](cAlphaDIB& d) { return d.Resize(n, m); },
                                  "the new size is too large"));
        } else if (name == L"--fit" && i + 1 < args.size() &&
                   (args[i + 1] == L"fill" || args[i + 1] == L"fit" || args[i + 1] == L"stretch")) {
            // The placement is shared, not copied, because the operation is queued before --at and
            // --zoom are read. Their changes reach it through this pointer, and the operation
            // reads the values only when it runs. Any other option drops the reader's pointer,
            // while the operation keeps its own.
            auto placement = std::make_shared<fit::Placement>();
            placement->mode = args[i + 1] == L"fill"  ? fit::Mode::Fill
                              : args[i + 1] == L"fit" ? fit::Mode::Fit
                                                      : fit::Mode::Stretch;
            take();
            placed_ = placement;
            ops.push_back([n, m, placement](cAlphaDIB& d, std::string& reason) {
                return Place(d, n, m, *placement, reason);
            });
        } else {
            // This number is passed on to ScaleImage: 0 lets the picture grow to the box, 1 never
            // enlarges it.
            const std::int32_t mode = name == L"--fit" ? 0 : 1;
            ops.push_back(Checked([n, m, mode](cAlphaDIB& d) { return Fit(d, n, m, mode); },
                                  "the new size is too large"));
        }
    } else if (name == L"--at" || name == L"--zoom") {
        // The pointer is empty unless a --fit with a mode came before, with nothing but --at and
        // --zoom in between. Stretching fills the whole area, so it has no point or zoom to set.
        if (!placed_ || placed_->mode == fit::Mode::Stretch)
            return bad("needs --fit WxH fill or --fit WxH fit just before it");
        const bool at = name == L"--at";
        float x = 0, y = 0;
        const std::size_t comma = value.find(L',');
        if (at &&
            (!hasValue || comma == std::wstring::npos || !ParseFloat(value.substr(0, comma), x) ||
             !ParseFloat(value.substr(comma + 1), y)))
            return bad("needs X,Y, two numbers from 0 to 100");
        if (!at && (!hasValue || !ParseFloat(value, f))) return bad("needs a number");
        take();
        if (at) {
            // Changes the operation already queued by --fit; nothing new is added to the list.
            placed_->x = x;
            placed_->y = y;
        } else {
            placed_->zoom = f;
        }
        // Checked after storing, on the whole placement, because the zoom limits depend on the
        // mode: 0.5 is allowed for fit but not for fill.
        if (const char* why = placedOutOfRange()) return bad(why);
    } else if (name == L"--nearest" || name == L"--smooth") {
        const bool smooth = name == L"--smooth";
        // Queued like a drawing step, so it affects only the operations after it in the list;
        // "--resize 50x50 --nearest" still resizes with the earlier setting.
        ops.push_back([smooth](cAlphaDIB& d, std::string&) {
            d.HighQualityInterpolation(smooth);
            return true;
        });
    } else if (name == L"--tile") {
        TileSpec t;
        if (!hasValue || !ParseTile(value, t))
            return bad("needs WxH[:GAP[xROWGAP]][:stagger][:flipx|:flipy|:flipxy]");
        take();
        ops.push_back(Checked([t](cAlphaDIB& d) { return Tile(d, t); }, "tiling failed"));
    } else if (name == L"--checker") {
        if (!hasValue || !ParseInt(value, n) || n < 1) return bad("needs a size above 0");
        take();
        ops.push_back(Checked([n](cAlphaDIB& d) { return Checker(d, n); }, "checkerboard failed"));
    } else if (name == L"--alpha-mask") {
        ops.push_back(Checked(AlphaMaskPicture, "alpha mask failed"));
    } else if (name == L"--region") {
        if (!hasValue || !ParseInt(value, n) || n < 0 || n > 2) return bad("needs 0, 1 or 2");
        take();
        ops.push_back([n](cAlphaDIB& d, std::string& reason) { return RegionMask(d, n, reason); });
    } else if (name == L"--text") {
        if (!hasValue || value.empty()) return bad("needs the text");
        take();
        // The settings are copied now because a later --text-at or --text-color changes the
        // members before any operation runs. Capturing the members through this would give every
        // text the last settings, and would need the reader to outlive the list.
        const std::int32_t x = textX_, y = textY_, c = textColor_, size = textSize_;
        ops.push_back([value, x, y, c, size](cAlphaDIB& d, std::string& reason) {
            return DrawTextOnto(d, value, x, y, c, size, reason);
        });
    } else if (name == L"--text-at") {
        if (!hasValue || !ParsePair(value, L',', n, m)) return bad("needs X,Y");
        take();
        // The numbers are parsed into locals first, so a bad value leaves the old position whole.
        textX_ = n;
        textY_ = m;
    } else if (name == L"--text-color") {
        if (!hasValue || !ParseColor(value, color)) return bad("needs a colour RRGGBB");
        take();
        textColor_ = color;
    } else if (name == L"--text-size") {
        if (!hasValue || !ParseInt(value, n) || n < 1 || n > 1000)
            return bad("needs a size from 1 to 1000 pixels");
        take();
        textSize_ = n;
    } else {
        // Nothing has been consumed or queued, so the caller can try the argument as something
        // else. A pending placement has been dropped all the same.
        return Parsed::NotAnOperation;
    }
    // Also returned for options that queue nothing, such as --at or --text-size, so the list can
    // be shorter than the number of options read.
    return Parsed::Operation;
}

}  // namespace imgcli
