// cAlphaDIB: life cycle, DC lending, settings and pixel access.
#include "imaging/alpha_dib.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "imaging/platform/zlib_binding.h"

namespace {

// Maps the system version to capability bits. Platform 1 returns early and never gets the NT
// family bit. Among the rest, a major version above 4 gets both alpha-blend bits, 4 or lower below
// service pack 6 is barred from GDI+, and 4 with service pack 6 gets the family bit alone.
std::int32_t CapabilitiesOf(const dib_storage::SystemVersion& v) {
    if (v.platformId == 1) return v.minor != 0 ? kCapWin98OrMe : kCapNoGdiPlus;
    std::int32_t flags = 0;
    if (v.major > 4) {
        flags = kCapNt5OrLater | kCapAlphaBlendFriendly;
    } else if (v.servicePackMajor < 6) {
        flags = kCapNoGdiPlus;
    }
    return flags | kCapNtFamily;
}

// Straight colour from a premultiplied one: colour x 255 \ alpha.
inline std::uint8_t Unpremultiply(std::uint8_t c, std::uint8_t a) {
    // The alpha must not be 0, since it is the divisor. The division truncates, so colour 64 at
    // alpha 128 gives 127; the cap matters when a colour exceeds its alpha, as 200 at alpha 100
    // would give 510.
    return static_cast<std::uint8_t>(std::min(c * 255 / a, 255));
}

}  // namespace

cAlphaDIB::cAlphaDIB() {
    // Must come before the GDI+ switch below, which reads kCapNoGdiPlus from these flags and adds
    // its own bit to them.
    capabilityFlags_ = CapabilitiesOf(dib_storage::QuerySystemVersion());
    isGDIplusEnabled(true);
    if (isGDIplusEnabled()) highQualityInterpolation_ = true;
}

cAlphaDIB::~cAlphaDIB() {
    DestroyDIB();
}

bool cAlphaDIB::InitializeDIB(std::int32_t width, std::int32_t height) {
    return Initialize(width, height, dib_storage::Contents::Zeroed);
}

bool cAlphaDIB::InitializeDIBToOverwrite(std::int32_t width, std::int32_t height) {
    return Initialize(width, height, dib_storage::Contents::Overwritten);
}

bool cAlphaDIB::Initialize(std::int32_t width, std::int32_t height,
                           dib_storage::Contents contents) {
    // Runs before the size is checked, so a rejected size also leaves the object empty rather than
    // holding its former picture.
    DestroyDIB();
    if (width < 0 || height == 0) return false;
    if (height == std::numeric_limits<std::int32_t>::min())
        return false;  // no positive counterpart
    // A negative height gives the same picture as its positive counterpart; rows are stored
    // bottom-up either way.
    if (height < 0) height = -height;
    // The whole buffer must fit a signed 32-bit byte count. The product is taken in 64 bits so
    // that it cannot wrap first: 23170 x 23170 x 4 = 2147395600 passes, 23171 squared does not.
    if (static_cast<std::int64_t>(width) * height * 4 > std::numeric_limits<std::int32_t>::max())
        return false;
    section_ = dib_storage::Create(width, height, contents);
    // DestroyDIB has just deleted the DC, so a managed one has to be made anew for each picture.
    if (manageOwnDC_ && ownDC_ == nullptr) ownDC_ = dib_storage::CreateMemoryDc();
    if (section_.handle == nullptr) return false;
    width_ = width;
    height_ = height;
    if (section_.zeroed || contents == dib_storage::Contents::Overwritten) {
        // What EraseDIB would do, without writing the zeros (again, or at
        // all where the caller writes every pixel).
        imageType_ = Blank;
        alpha_ = BinaryAlpha;
    } else {
        EraseDIB();
    }
    return true;
}

// Four zero bytes are a fully transparent pixel, so afterwards no pixel has partial alpha and the
// kind is BinaryAlpha. The bitmap, its size and any DC selection stay as they are.
void cAlphaDIB::EraseDIB() {
    if (section_.handle == nullptr) return;
    std::memset(section_.bits, 0, static_cast<std::size_t>(width_) * height_ * 4);
    imageType_ = Blank;
    alpha_ = BinaryAlpha;
}

void cAlphaDIB::DestroyDIB() {
    ReleaseCachedGdiPlus();
    if (ownDC_ != nullptr) {
        // GDI does not delete a bitmap that is still selected into a DC, so the former bitmap goes
        // back in before the DC and then the section are destroyed.
        if (prevBitmap_ != nullptr) dib_storage::Select(ownDC_, prevBitmap_);
        dib_storage::DeleteMemoryDc(ownDC_);
        ownDC_ = nullptr;
    }
    if (section_.handle != nullptr) {
        dib_storage::Destroy(section_);
        originalBytes_.clear();
    }
    originalArePngFile_ = false;
    section_ = {};
    width_ = height_ = 0;
    prevBitmap_ = nullptr;
    alpha_ = NoAlpha;
    imageType_ = NoImage;
}

// Lends or takes back a DC with the picture selected into it. A non-null prevBitmap_ marks the
// loan and also holds what must be selected back. Loans are not counted: a second load returns the
// same DC, and one unload ends both.
dib_storage::Dc cAlphaDIB::LoadDIBinDC(bool bLoad) {
    if (bLoad) {
        if (section_.handle == nullptr) return nullptr;
        if (ownDC_ == nullptr) ownDC_ = dib_storage::CreateMemoryDc();
        if (prevBitmap_ == nullptr) prevBitmap_ = dib_storage::Select(ownDC_, section_.handle);
        return ownDC_;
    }
    if (prevBitmap_ != nullptr) {
        dib_storage::Select(ownDC_, prevBitmap_);
        // Without a managed DC, the DC lives only as long as the loan, so a handle from an earlier
        // load is no longer valid after this.
        if (!manageOwnDC_) {
            dib_storage::DeleteMemoryDc(ownDC_);
            ownDC_ = nullptr;
        }
        prevBitmap_ = nullptr;
    }
    return nullptr;
}

// Switching off deletes the DC even while it is on loan, so callers must be done with it.
// Switching on without a picture only records the setting, and Initialize then makes the DC.
void cAlphaDIB::ManageOwnDC(bool value) {
    if (!value) {
        if (ownDC_ != nullptr) {
            if (prevBitmap_ != nullptr) dib_storage::Select(ownDC_, prevBitmap_);
            dib_storage::DeleteMemoryDc(ownDC_);
            ownDC_ = nullptr;
            prevBitmap_ = nullptr;
        }
    } else if (section_.handle != nullptr && ownDC_ == nullptr) {
        ownDC_ = dib_storage::CreateMemoryDc();
    }
    manageOwnDC_ = value;
}

void cAlphaDIB::isAlphaBlendFriendly(bool value) {
    if (!value) {
        capabilityFlags_ &= ~kCapAlphaBlendFriendly;
    } else if (capabilityFlags_ & (kCapNt5OrLater | kCapWin98OrMe)) {
        capabilityFlags_ |= kCapAlphaBlendFriendly;
    }
}

void cAlphaDIB::isGDIplusEnabled(bool value) {
    if (value == isGDIplusEnabled()) return;
    // The bit is cleared first and comes back only if the probe succeeds, so a failed attempt
    // reads as disabled.
    capabilityFlags_ &= ~kCapGdiPlusEnabled;
    if (!value || (capabilityFlags_ & kCapNoGdiPlus)) return;
    std::uintptr_t token = 0;
    // The probe is told not to keep its session, so the token is of no use afterwards and is
    // dropped.
    if (GdiPlusProbe(cachedGdiPlus_.get(), false, token)) capabilityFlags_ |= kCapGdiPlusEnabled;
}

void cAlphaDIB::KeepGDIplusActive(bool value) {
    keepGDIplusActive_ = value;
    if (!value) {
        ReleaseCachedGdiPlus();
    } else if (!isGDIplusEnabled()) {
        // The request is refused while GDI+ is disabled, so callers should read the property back
        // to see whether it took effect.
        keepGDIplusActive_ = false;
    }
}

// Only stores the token: the previous one is not shut down here, as that remains its owner's task.
void cAlphaDIB::gdiToken(std::uintptr_t token) {
    if (keepGDIplusActive_) ReleaseCachedGdiPlus();
    gdiToken_ = token;
}

// The session is kept running and is not stored in gdiToken_. The caller owns the token and ends
// it through DestroyGDIplusToken; 0 means that no session started.
std::uintptr_t cAlphaDIB::CreateGDIplusToken() {
    std::uintptr_t token = 0;
    return GdiPlusProbe(cachedGdiPlus_.get(), true, token) ? token : 0;
}

bool cAlphaDIB::DestroyGDIplusToken(std::uintptr_t token) {
    if (token == 0) return false;
    return GdiPlusShutdownToken(cachedGdiPlus_.get(), token);
}

bool cAlphaDIB::isZlibEnabled() const {
    return zlib_binding::IsZlibEnabled();
}

bool cAlphaDIB::GetOrginalFormat(std::vector<std::uint8_t>& outStream) const {
    // Assigned even when nothing was kept, so a False result also empties the caller's vector.
    outStream = originalBytes_;
    return !outStream.empty();
}

// Exchanges the pictures with their size, kinds and kept source bytes, while DCs, settings, tag
// and GDI+ token stay with their objects. Nothing is copied pixel by pixel.
void cAlphaDIB::SwapDIBs(cAlphaDIB* other) {
    if (other == nullptr || other == this) return;
    ReleaseCachedGdiPlus();
    other->ReleaseCachedGdiPlus();
    const bool mineSelected = prevBitmap_ != nullptr;
    const bool theirsSelected = other->prevBitmap_ != nullptr;
    // Both bitmaps leave their DCs before the swap, because prevBitmap_ belongs to its own DC and
    // a bitmap can be selected into only one DC at a time.
    if (mineSelected) LoadDIBinDC(false);
    if (theirsSelected) other->LoadDIBinDC(false);
    std::swap(section_, other->section_);
    std::swap(width_, other->width_);
    std::swap(height_, other->height_);
    std::swap(imageType_, other->imageType_);
    std::swap(alpha_, other->alpha_);
    std::swap(originalBytes_, other->originalBytes_);
    std::swap(originalArePngFile_, other->originalArePngFile_);
    // The loan stays with the object, not the picture. Where the DC is not managed, the unload
    // above deleted it, so callers must fetch the handle again.
    if (mineSelected) LoadDIBinDC(true);
    if (theirsSelected) other->LoadDIBinDC(true);
}

namespace GraphicParsers {

PixelRows PixelRowsView(cAlphaDIB& image) {
    if (image.Handle() == nullptr) return {};
    return {image.BitsPointer(), static_cast<std::size_t>(image.Height()),
            static_cast<std::size_t>(image.scanWidth())};
}

void BlendOverColor(cAlphaDIB& image, std::int32_t fillColor, ByteArray& out, bool as24bpp) {
    BlendOverColor(PixelRowsView(image), fillColor, out, as24bpp);
}

}  // namespace GraphicParsers

std::int32_t cAlphaDIB::GetPixel(std::int32_t x, std::int32_t y, std::int32_t& alphaValue,
                                 bool asPreMultiplied) const {
    alphaValue = 0;
    // An object without a picture has size 0 and is turned away here too. Real colours lie between
    // 0 and 0xFFFFFF, so -1 cannot be mistaken for one.
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return -1;
    // y counts from the top while row 0 in memory is the bottom one: at height 10, y 0 reads
    // stored row 9.
    const std::uint8_t* px = section_.bits + static_cast<std::size_t>(x) * 4 +
                             static_cast<std::size_t>(height_ - 1 - y) * width_ * 4;
    std::uint8_t b = px[0], g = px[1], r = px[2];
    const std::uint8_t a = px[3];
    alphaValue = a;
    // Alpha 0 would divide by zero and alpha 255 changes nothing, so both skip the conversion.
    if (!asPreMultiplied && a != 0 && a != 255) {
        b = Unpremultiply(b, a);
        g = Unpremultiply(g, a);
        r = Unpremultiply(r, a);
    }
    return r | g << 8 | b << 16;
}

bool cAlphaDIB::SetPixel(std::int32_t x, std::int32_t y, std::int32_t color,
                         std::int32_t alphaValue, bool isPreMultiplied) {
    if (section_.handle == nullptr || alphaValue < 0 || alphaValue > 255) return false;
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return false;
    std::uint8_t* px = section_.bits + static_cast<std::size_t>(x) * 4 +
                       static_cast<std::size_t>(height_ - 1 - y) * width_ * 4;
    if (alphaValue == 0) {
        // Colour is dropped along with alpha, which keeps the rule that a transparent pixel is all
        // zeros.
        std::memset(px, 0, 4);
    } else {
        const std::uint32_t a = static_cast<std::uint32_t>(alphaValue);
        const std::uint32_t rgb[3] = {
            static_cast<std::uint32_t>(color >> 16) & 0xFF,
            static_cast<std::uint32_t>(color >> 8) & 0xFF,
            static_cast<std::uint32_t>(color) & 0xFF};  // blue, green, red
        const bool keep = isPreMultiplied || a == 255;
        for (int c = 0; c < 3; ++c) {
            // No stored channel may exceed alpha. At alpha 128 a straight 200 becomes 128 x 200 /
            // 255 = 100; a premultiplied 100 is kept, but a premultiplied 200 breaks the rule and
            // is scaled to 100 as well.
            px[c] = static_cast<std::uint8_t>(keep && rgb[c] <= a ? rgb[c] : a * rgb[c] / 255);
        }
        px[3] = static_cast<std::uint8_t>(a);
    }
    // The other pixels are not examined: any alpha below 255, 0 included, marks the image as
    // graded, and an opaque pixel leaves the kind alone.
    if (alphaValue != 255) alpha_ = GradedAlpha;
    return true;
}

namespace {

struct Rect {
    std::int32_t x, y, width, height;
};

// The caller's rectangle with 0 meaning the image's size, clipped to the
// image; false when nothing of it lies inside.
bool ClipRect(const DibBitsLayout& l, std::int32_t imageWidth, std::int32_t imageHeight, Rect& r) {
    // A negative origin is rejected, not clipped.
    if (l.X < 0 || l.Y < 0) return false;
    r.x = l.X;
    r.y = l.Y;
    r.width = l.Width == 0 ? imageWidth : l.Width;
    r.height = l.Height == 0 ? imageHeight : l.Height;
    if (r.x >= imageWidth || r.y >= imageHeight || r.width <= 0 || r.height <= 0) return false;
    // Safe from overflow because the origin is already known to lie inside. With an image 100
    // wide, X 90 and Width 0, the width starts as 100 and ends as 10.
    r.width = std::min(r.width, imageWidth - r.x);
    r.height = std::min(r.height, imageHeight - r.y);
    return true;
}

// Bytes per row for the clipped width. Five pixels take 20 bytes at 32 bits, 15 at packed 24 bits
// and 16 when padded.
std::size_t RowLength(const DibBitsLayout& l, std::int32_t width) {
    if (l.as32bpp) return static_cast<std::size_t>(width) * 4;
    if (l.asWordAligned)
        return static_cast<std::size_t>(GraphicParsers::AlignedScanWidth(24, width));
    return static_cast<std::size_t>(width) * 3;
}

}  // namespace

bool cAlphaDIB::GetDIBbits(ByteArray& outStream, const DibBitsLayout& l) const {
    if (section_.handle == nullptr) return false;
    Rect rc;
    if (!ClipRect(l, width_, height_, rc)) return false;
    const std::size_t rowLength = RowLength(l, rc.width);
    // Filling with zeros also gives the padding bytes of aligned 24-bit rows a defined value,
    // since the loop below never writes them.
    outStream.bytes.assign(rowLength * static_cast<std::size_t>(rc.height), 0);
    outStream.rowLength = l.as2dArray ? rowLength : 0;

    const bool whole = rc.x == 0 && rc.y == 0 && rc.width == width_ && rc.height == height_;
    // This layout is exactly how the pixels are stored, so one copy replaces the loop. A partial
    // rectangle cannot use it, as its rows are not adjacent in memory.
    if (l.as32bpp && l.asBGRformat && l.asBottomUp && l.asPreMultiplied && whole) {
        std::memcpy(outStream.bytes.data(), section_.bits, outStream.bytes.size());
        return true;
    }
    const std::size_t step = l.as32bpp ? 4 : 3;
    for (std::int32_t r = 0; r < rc.height; ++r) {
        // r counts from the top of the rectangle. At image height 10 and Y 2, its first row is
        // stored row 7; in a bottom-up output of 4 rows it lands in row 3.
        const std::size_t srcRow = static_cast<std::size_t>(height_ - 1 - (rc.y + r));
        const std::uint8_t* src =
            section_.bits + srcRow * width_ * 4 + static_cast<std::size_t>(rc.x) * 4;
        const std::size_t outRow = static_cast<std::size_t>(l.asBottomUp ? rc.height - 1 - r : r);
        std::uint8_t* dst = outStream.bytes.data() + outRow * rowLength;
        for (std::int32_t x = 0; x < rc.width; ++x, src += 4, dst += step) {
            std::uint8_t b = src[0], g = src[1], red = src[2];
            const std::uint8_t a = src[3];
            if (!l.asPreMultiplied && a != 255) {
                if (a == 0) {
                    b = g = red = 0;
                } else {
                    b = Unpremultiply(b, a);
                    g = Unpremultiply(g, a);
                    red = Unpremultiply(red, a);
                }
            }
            dst[0] = l.asBGRformat ? b : red;
            dst[1] = g;
            dst[2] = l.asBGRformat ? red : b;
            if (l.as32bpp) dst[3] = a;
        }
    }
    return true;
}

bool cAlphaDIB::SetDIBbits(std::span<const std::uint8_t> inStream, const DibBitsLayout& l) {
    if (section_.handle == nullptr || inStream.empty()) return false;
    Rect rc;
    if (!ClipRect(l, width_, height_, rc)) return false;
    const std::size_t rowLength = RowLength(l, rc.width);
    if (inStream.size() / rowLength < static_cast<std::size_t>(height_)) return false;
    const std::size_t sourceRows = inStream.size() / rowLength;
    const std::size_t step = l.as32bpp ? 4 : 3;
    for (std::int32_t r = 0; r < rc.height; ++r) {
        // Bottom-up rows are counted back from the last complete row of the stream, so that row is
        // the top of the rectangle.
        const std::size_t srcRow = l.asBottomUp ? sourceRows - 1 - static_cast<std::size_t>(r)
                                                : static_cast<std::size_t>(r);
        const std::uint8_t* src = inStream.data() + srcRow * rowLength;
        const std::size_t dstRow = static_cast<std::size_t>(height_ - 1 - (rc.y + r));
        std::uint8_t* dst =
            section_.bits + dstRow * width_ * 4 + static_cast<std::size_t>(rc.x) * 4;
        for (std::int32_t x = 0; x < rc.width; ++x, src += step, dst += 4) {
            dst[0] = l.asBGRformat ? src[0] : src[2];
            dst[1] = src[1];
            dst[2] = l.asBGRformat ? src[2] : src[0];
            // A 24-bit source carries no alpha, so the destination's alpha byte is not written
            // here.
            if (l.as32bpp) dst[3] = src[3];
        }
    }
    std::int32_t kind = 0, hint = 0;
    // The whole image is examined, not just the rectangle, because alpha_ describes every pixel,
    // including those left untouched.
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(*this), true, kind, hint);
    alpha_ = kind;
    return true;
}
