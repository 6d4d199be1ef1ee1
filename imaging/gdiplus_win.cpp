// cGDIPlus on the platform's GDI+: sessions, the cached bitmap over an
// image's pixels and its flips, decoding, drawing through a colour matrix,
// and the PNG and JPEG encoders.
#include "imaging/gdiplus.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "imaging/alpha_dib.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/platform/gdiplus_flat_win.h"
#include "imaging/save_target.h"
#include "util/scoped_win.h"

namespace {

using gdiplus_flat::Api;

// Runs the bridge's operations on GDI+ functions looked up at run time. An operation first secures
// a session, the caller's or one of the object's own; drawing and saving then wrap the image's
// pixel memory in a bitmap that is cached along with its current flip. Because that bitmap sees
// bottom-up rows upside down, the flip is brought to the state needed just before each use.
// Loading goes the other way, drawing the decoded picture into a newly set up image. Bitmaps have
// to be disposed of before their session is shut down.
const Api* Flat() {
    return gdiplus_flat::Functions();
}

// One owner per GDI+ release call; an object exists only where the API does.
struct ImageTraits {
    using Type = Gdiplus::GpImage*;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { Flat()->GdipDisposeImage(h); }
};
struct GraphicsTraits {
    using Type = Gdiplus::GpGraphics*;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { Flat()->GdipDeleteGraphics(h); }
};
struct AttributesTraits {
    using Type = Gdiplus::GpImageAttributes*;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { Flat()->GdipDisposeImageAttributes(h); }
};
using Image = scoped::Unique<ImageTraits>;
using Graphics = scoped::Unique<GraphicsTraits>;
using Attributes = scoped::Unique<AttributesTraits>;

// Input version 1, no debug callback, GDI+'s background thread as it likes.
bool StartSession(const Api& api, std::uintptr_t& token) {
    const Gdiplus::GdiplusStartupInput input;
    ULONG_PTR started = 0;
    // The token is written either way, with 0 standing for a failed start.
    if (api.GdiplusStartup(&started, &input, nullptr) != Gdiplus::Ok) started = 0;
    token = started;
    return token != 0;
}

// The bitmap refers to `bits` directly, so that memory must outlive it. The stride is positive,
// 400 bytes for a width of 100, so the first row in memory counts as the top one. The caller owns
// the result; null means failure.
Gdiplus::GpBitmap* BitmapOver(const Api& api, std::int32_t width, std::int32_t height,
                              std::uint8_t* bits) {
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (api.GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB, bits,
                                      &bitmap) != Gdiplus::Ok) {
        return nullptr;
    }
    return bitmap;
}

// Encodes `bitmap` into a memory stream and hands the bytes to SaveTarget:
// the file when FileName is not empty, else `out`.
bool Encode(const Api& api, Gdiplus::GpImage* bitmap, std::wstring_view FileName,
            std::vector<std::uint8_t>& out, const CLSID& encoder,
            const Gdiplus::EncoderParameters* parameters) {
    // Cleared before anything can fail, so a failed encode leaves no old bytes behind.
    if (FileName.empty()) out.clear();
    scoped::Com<IStream> stream(gdiplus_flat::BytesToStream({}, 0));
    if (!stream.get()) return false;
    if (api.GdipSaveImageToStream(bitmap, stream.get(), &encoder, parameters) != Gdiplus::Ok) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!gdiplus_flat::StreamToBytes(stream.get(), bytes)) return false;
    // The target is reached only after the whole picture has been encoded in memory, so an encoder
    // failure returns before any file is involved.
    return SaveTarget(FileName, out).Write(std::move(bytes));
}

// Row-vector convention: (r, g, b, a, 1) x m, m[row][column].
Gdiplus::ColorMatrix IdentityMatrix(std::int32_t grayScale, float lightAdjustment) {
    // Builds the colour matrix from zero. It is a true identity only when grayScale is -1 and
    // lightAdjustment is 0.
    Gdiplus::ColorMatrix m{};
    if (grayScale != -1) {
        const GrayWeights w = GraphicParsers::GrayScaleWeights(grayScale);
        // Each colour column gets the same three weights, so red, green and blue come out equal,
        // which is grey.
        for (int c = 0; c < 3; ++c) {
            m.m[0][c] = w.red;
            m.m[1][c] = w.green;
            m.m[2][c] = w.blue;
        }
    } else {
        m.m[0][0] = m.m[1][1] = m.m[2][2] = 1;
    }
    m.m[3][3] = 1;
    m.m[4][4] = 1;
    // Row 4 is added to every pixel, on a scale where 1 is full intensity: an adjustment of 20
    // adds 0.2 to red, green and blue and leaves alpha alone.
    if (lightAdjustment != 0) m.m[4][0] = m.m[4][1] = m.m[4][2] = lightAdjustment / 100;
    return m;
}

bool SetMatrix(const Api& api, Gdiplus::GpImageAttributes* attributes,
               const Gdiplus::ColorMatrix& m) {
    return api.GdipSetImageAttributesColorMatrix(attributes, Gdiplus::ColorAdjustTypeBitmap, TRUE,
                                                 &m, nullptr,
                                                 Gdiplus::ColorMatrixFlagsDefault) == Gdiplus::Ok;
}

// Failure gives an empty owner, which callers detect through get().
Attributes NewAttributes(const Api& api) {
    Gdiplus::GpImageAttributes* attributes = nullptr;
    if (api.GdipCreateImageAttributes(&attributes) != Gdiplus::Ok) attributes = nullptr;
    return Attributes(attributes);
}

}  // namespace

// The shutdown call disposes of the cached bitmap even when the object has no session of its own.
// If the bitmap was made under a caller's token, that session must still be running here.
cGDIPlus::~cGDIPlus() {
    GdiPlusSession(ownToken_, true);
    ownToken_ = 0;
}

bool cGDIPlus::GdiPlusSession(std::uintptr_t& token, bool shutDown) {
    const Api* api = Flat();
    if (api == nullptr) return false;
    if (shutDown) {
        // The bitmap goes first, because GDI+ objects must not be released after the shutdown.
        if (cachedBitmap_ != nullptr) {
            api->GdipDisposeImage(static_cast<Gdiplus::GpImage*>(cachedBitmap_));
            cachedBitmap_ = nullptr;
        }
        flipState_ = kFlipNone;
        // With token 0 only the bitmap is dropped, and the result is false although that work was
        // done.
        if (token == 0) return false;
        api->GdiplusShutdown(token);
        return true;
    }
    return StartSession(*api, token);
}

bool cGDIPlus::isGDIplusOk(std::uintptr_t* gdiToken, bool KeepToken) {
    if (ownToken_ != 0) return true;
    const Api* api = Flat();
    std::uintptr_t token = 0;
    const bool started = api != nullptr && StartSession(*api, token);
    if (started && !KeepToken) {
        // Without KeepToken the start is only a probe and is undone at once. With it, the session
        // passes to the caller, who must shut it down.
        api->GdiplusShutdown(token);
        token = 0;  // never hand out a token that is already shut down
    }
    if (gdiToken != nullptr) *gdiToken = token;
    return started;
}

// A caller's token is only checked for being nonzero. The object's own session is started on first
// need, reused by later calls and ended by the destructor; after a failed start ownToken_ is 0, so
// the next call tries again.
bool cGDIPlus::HaveSession(std::uintptr_t token) {
    const Api* api = Flat();
    if (api == nullptr) return false;
    if (token != 0 || ownToken_ != 0) return true;
    return StartSession(*api, ownToken_);
}

// An existing bitmap is returned without looking at `image`. While one is cached, the bridge must
// therefore serve the same image, and that image's pixel memory must stay in place. Callers run
// HaveSession first, which also guarantees that Flat() is not null here.
bool cGDIPlus::EnsureCachedBitmap(cAlphaDIB& image) {
    if (cachedBitmap_ != nullptr) return true;
    if (image.Handle() == nullptr) return false;
    cachedBitmap_ = BitmapOver(*Flat(), image.Width(), image.Height(), image.BitsPointer());
    flipState_ = kFlipNone;
    return cachedBitmap_ != nullptr;
}

void cGDIPlus::ApplyFlipState(std::int32_t wanted) {
    if (cachedBitmap_ == nullptr || flipState_ == wanted) return;
    // Flips are their own inverse and combine by exclusive or, so one flip
    // takes any state to any other.
    const auto step = static_cast<Gdiplus::RotateFlipType>(flipState_ ^ wanted);
    if (Flat()->GdipImageRotateFlip(static_cast<Gdiplus::GpImage*>(cachedBitmap_), step) ==
        Gdiplus::Ok) {
        // Recorded only when the flip succeeded, so the state keeps matching the bitmap. Going
        // from kFlipY to kFlipX, for example, applies 6 ^ 4 = 2, a flip both ways.
        flipState_ = wanted;
    }
}

bool cGDIPlus::LoadWithGdiPlus(std::wstring_view FileName, std::span<const std::uint8_t> bytes,
                               cAlphaDIB& image, std::uintptr_t token) {
    if (!HaveSession(token)) return false;
    const Api& api = *Flat();
    Gdiplus::GpImage* loaded = nullptr;
    if (!FileName.empty()) {
        // A view need not be terminated, but the GDI+ call needs a terminated name.
        const std::wstring name(FileName);
        if (api.GdipLoadImageFromFile(name.c_str(), &loaded) != Gdiplus::Ok) loaded = nullptr;
    } else if (!bytes.empty()) {
        // GDI+ takes its own reference to the stream while it needs it.
        scoped::Com<IStream> stream(gdiplus_flat::BytesToStream(bytes, 0));
        if (!stream.get() || api.GdipLoadImageFromStream(stream.get(), &loaded) != Gdiplus::Ok) {
            loaded = nullptr;
        }
    }
    if (loaded == nullptr) {
        image.DestroyDIB();  // what GDI+ cannot read leaves no picture
        return false;
    }
    // Takes ownership, so every return below disposes of the decoded picture.
    const Image picture(loaded);

    Gdiplus::GpRectF bounds{};
    Gdiplus::GpUnit unit = Gdiplus::UnitPixel;
    bool drawn = api.GdipGetImageBounds(loaded, &bounds, &unit) == Gdiplus::Ok;
    const auto width = static_cast<std::int32_t>(std::lround(bounds.Width));
    const auto height = static_cast<std::int32_t>(std::lround(bounds.Height));
    // The image is set up only for a positive size. Bounds are fractional, so they are rounded
    // first: 99.6 becomes 100.
    drawn = drawn && width > 0 && height > 0 && image.InitializeDIB(width, height);
    if (drawn) {
        // Remembers whether the image was already selected into a DC; only a loan made here is
        // taken back below.
        const bool wasLent = image.PrevBitmap() != nullptr;
        HDC dc = static_cast<HDC>(image.LoadDIBinDC(true));
        Gdiplus::GpGraphics* raw = nullptr;
        drawn = dc != nullptr && api.GdipCreateFromHDC(dc, &raw) == Gdiplus::Ok;
        if (drawn) {
            // Lives in this inner block so that the graphics object is deleted before the DC it
            // draws on is given back.
            const Graphics graphics(raw);
            // Source and destination have the same size, so nothing is scaled. The source starts
            // at the bounds' own origin, which need not be 0, 0.
            drawn = api.GdipDrawImageRectRectI(
                        raw, loaded, 0, 0, width, height, static_cast<INT>(std::lround(bounds.X)),
                        static_cast<INT>(std::lround(bounds.Y)), width, height, Gdiplus::UnitPixel,
                        nullptr, nullptr, nullptr) == Gdiplus::Ok;
        }
        if (!wasLent) image.LoadDIBinDC(false);
    }
    if (!drawn) {
        image.DestroyDIB();
        return false;
    }
    std::int32_t kind = 0, hint = 0;
    // The alpha kind is taken from the pixels just drawn, so this has to follow the drawing.
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(image), false, kind, hint);
    image.Alpha(kind);
    // Set to Png whatever format was decoded.
    image.SetImageType(Png);
    return true;
}

bool cGDIPlus::RenderWithGdiPlus(cAlphaDIB& image, void* dc, float Angle, std::int32_t Opacity,
                                 std::int32_t dstX, std::int32_t dstY, std::int32_t dstWidth,
                                 std::int32_t dstHeight, std::int32_t SrcX, std::int32_t SrcY,
                                 std::int32_t srcWidth, std::int32_t srcHeight, bool HighQuality,
                                 std::int32_t grayScale, std::uintptr_t token,
                                 float LightAdjustment) {
    // Nothing would be visible, so this counts as success even without a DC or GDI+.
    if (Opacity == 0) return true;
    if (dc == nullptr || !HaveSession(token) || !EnsureCachedBitmap(image)) return false;
    const Api& api = *Flat();
    Gdiplus::GpGraphics* rawGraphics = nullptr;
    if (api.GdipCreateFromHDC(static_cast<HDC>(dc), &rawGraphics) != Gdiplus::Ok) return false;
    const Graphics graphics(rawGraphics);
    api.GdipSetInterpolationMode(rawGraphics, HighQuality
                                                  ? Gdiplus::InterpolationModeHighQualityBicubic
                                                  : Gdiplus::InterpolationModeNearestNeighbor);

    // The bitmap reads the bottom-up rows upside down: a plain draw flips it
    // vertically, and a negative height cancels that flip.
    std::int32_t wanted = kFlipY;
    if (dstHeight < 0) {
        wanted = kFlipNone;
        dstHeight = -dstHeight;
    }
    if (dstWidth < 0) {
        // Combines with the vertical choice: a negative width alone gives 6 ^ 4 = 2, both ways,
        // and both sizes negative give 0 ^ 4 = 4, horizontal only. dstX and dstY remain the top
        // left corner either way.
        wanted ^= kFlipX;
        dstWidth = -dstWidth;
    }
    ApplyFlipState(wanted);

    Attributes attributes;
    if (grayScale != -1 || LightAdjustment != 0) {
        attributes = NewAttributes(api);
        if (attributes.get() &&
            !SetMatrix(api, attributes.get(), IdentityMatrix(grayScale, LightAdjustment))) {
            // Not fatal: with an empty owner the direct draw below goes ahead without the colour
            // adjustment.
            attributes = Attributes();
        }
    }
    auto* bitmap = static_cast<Gdiplus::GpImage*>(cachedBitmap_);
    // Captures by reference, so it uses whatever `attributes` holds when called, including the
    // opacity matrix set further down.
    auto draw = [&](INT x, INT y, INT w, INT h) {
        return api.GdipDrawImageRectRectI(rawGraphics, bitmap, x, y, w, h, SrcX, SrcY, srcWidth,
                                          srcHeight, Gdiplus::UnitPixel, attributes.get(), nullptr,
                                          nullptr) == Gdiplus::Ok;
    };
    if (Angle == 0 && Opacity == 100) return draw(dstX, dstY, dstWidth, dstHeight);

    Gdiplus::ColorMatrix m = IdentityMatrix(-1, LightAdjustment);
    if (!attributes.get()) {
        attributes = NewAttributes(api);
    } else {
        // Setting a matrix replaces the earlier one, so grey scale and light have to be built in
        // again beside the opacity.
        m = IdentityMatrix(grayScale, LightAdjustment);
    }
    // Scales the alpha of each pixel: an opacity of 50 multiplies it by 0.5.
    m.m[3][3] = static_cast<float>(Opacity) / 100;
    // Unlike the adjustment above, a failure here ends the call, since the picture would otherwise
    // be drawn at the wrong opacity.
    if (!attributes.get() || !SetMatrix(api, attributes.get(), m)) return false;
    if (Angle != 0) {
        // Turned half a turn further and drawn with both sizes negative (a
        // second half turn), about the destination's centre.
        api.GdipRotateWorldTransform(rawGraphics, Angle + 180, Gdiplus::MatrixOrderPrepend);
        // Appended, so it acts after the rotation: the picture turns about the origin and is then
        // moved to the destination's centre.
        api.GdipTranslateWorldTransform(rawGraphics, static_cast<float>(dstX + dstWidth / 2),
                                        static_cast<float>(dstY + dstHeight / 2),
                                        Gdiplus::MatrixOrderAppend);
        // Centres the rectangle on the origin: a size of 100 by 60 runs from (50, 30) to (-50,
        // -30). The half turn this causes cancels the added 180 degrees.
        return draw(dstWidth / 2, dstHeight / 2, -dstWidth, -dstHeight);
    }
    return draw(dstX, dstY, dstWidth, dstHeight);
}

bool cGDIPlus::SaveToPNG(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                         cAlphaDIB& cHost, std::uintptr_t GlobalToken) {
    if (cHost.Handle() == nullptr || !HaveSession(GlobalToken)) return false;
    if (!EnsureCachedBitmap(cHost)) return false;
    const Api& api = *Flat();
    CLSID encoder;
    if (gdiplus_flat::FindEncoderClsid(api, L"image/png", encoder) < 0) return false;
    // Makes the rows upright for the encoder. The bitmap stays flipped afterwards, and the next
    // operation starts from the recorded state.
    ApplyFlipState(kFlipY);
    return Encode(api, static_cast<Gdiplus::GpImage*>(cachedBitmap_), FileName, outStream, encoder,
                  nullptr);
}

bool cGDIPlus::SaveToJPG(std::wstring_view FileName, std::vector<std::uint8_t>& outStream,
                         cAlphaDIB& cHost, std::int32_t Quality, std::int32_t TransFillColor,
                         std::uintptr_t GlobalToken) {
    if (cHost.Handle() == nullptr || !HaveSession(GlobalToken)) return false;
    const Api& api = *Flat();
    std::int32_t kind = 0, hint = 0;
    // Judges the pixels as they are now instead of relying on the image's stored alpha kind.
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), false, kind, hint);

    // With alpha, the picture is laid over the fill colour first and a
    // bitmap over that copy stands in for the cached one until the end.
    ByteArray flattened;
    // The order of declaration matters, as destruction runs backwards: putBack restores the cached
    // bitmap, then this temporary one is disposed of, and only then is the buffer it reads freed.
    Image temporary;
    void* const keptBitmap = cachedBitmap_;
    const std::int32_t keptFlip = flipState_;
    struct PutBack {
        cGDIPlus& self;
        void* bitmap;
        std::int32_t flip;
        // Stays false on the path without alpha, so that a bitmap newly cached there is kept and
        // not overwritten by the earlier pointer.
        bool active;
        ~PutBack() {
            if (!active) return;
            self.cachedBitmap_ = bitmap;
            self.flipState_ = flip;
        }
    } putBack{*this, keptBitmap, keptFlip, false};
    if (kind == NoAlpha) {
        if (!EnsureCachedBitmap(cHost)) return false;
    } else {
        GraphicParsers::BlendOverColor(cHost, TransFillColor, flattened, false);
        temporary = Image(BitmapOver(api, cHost.Width(), cHost.Height(), flattened.bytes.data()));
        if (!temporary.get()) return false;
        putBack.active = true;
        cachedBitmap_ = temporary.get();
        // The temporary bitmap has not been flipped yet, whatever the state of the one it
        // replaces.
        flipState_ = kFlipNone;
    }

    CLSID encoder;
    if (gdiplus_flat::FindEncoderClsid(api, L"image/jpeg", encoder) < 0) return false;
    Gdiplus::EncoderParameters parameters{};
    // Clamped, so 10 becomes 30 and 120 becomes 100. The parameter block stores only the address
    // of this variable, which must therefore live until Encode returns.
    ULONG quality = static_cast<ULONG>(std::clamp(Quality, 30, 100));
    parameters.Count = 1;
    if (FAILED(CLSIDFromString(L"{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}",
                               &parameters.Parameter[0].Guid))) {
        return false;
    }
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].Value = &quality;
    ApplyFlipState(kFlipY);
    // Encoding finishes before putBack runs, so the temporary bitmap is still in place while it is
    // read.
    return Encode(api, static_cast<Gdiplus::GpImage*>(cachedBitmap_), FileName, outStream, encoder,
                  &parameters);
}
