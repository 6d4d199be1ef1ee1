// cPNGparser: recognition, the order of attempts (GDI+, then the reader's own
// decoding) and the ties to the compression binding and the image object.
#include "imaging/png_parser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/inflate.h"
#include "imaging/gdiplus_gate.h"
#include "imaging/source_file.h"
#include "imaging/zlib_binding.h"

namespace {

// A file read chunk by chunk into one scratch buffer.
class FileSource final : public png::ChunkSource {
   public:
    explicit FileSource(SourceFile& file) : file_(file), size_(file.Size()) {}
    std::uint64_t Size() const override { return size_; }
    const std::uint8_t* Fetch(std::uint64_t offset, std::size_t length) override {
        if (offset > size_ || length > size_ - offset) return nullptr;
        try {
            if (scratch_.size() < length) scratch_.resize(length);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        if (length != 0 && !file_.ReadAt(offset, scratch_.data(), length)) return nullptr;
        return scratch_.data();
    }

   private:
    SourceFile& file_;
    std::uint64_t size_;
    std::vector<std::uint8_t> scratch_;
};

// CRCs through zlib's crc32; an error of the binding stops the walk.
class BindingCrc final : public png::CrcChecker {
   public:
    BindingCrc(cCdeclCall& call, const std::string& dll, std::optional<CdeclError>& raised)
        : call_(call), dll_(dll), raised_(raised) {}
    png::CrcVerdict Check(std::span<const std::uint8_t> typeAndData,
                          std::uint32_t stored) override {
        const zlib_binding::Crc32Result r = zlib_binding::Crc32(call_, dll_, typeAndData);
        if (r.error) {
            raised_ = r.error;
            return png::CrcVerdict::Abort;
        }
        return r.crc == stored ? png::CrcVerdict::Match : png::CrcVerdict::Mismatch;
    }

   private:
    cCdeclCall& call_;
    const std::string& dll_;
    std::optional<CdeclError>& raised_;
};

// No PNG is 56 bytes or shorter: such files are left to GDI+ alone.
constexpr std::uint64_t kShortestPngFile = 57;
constexpr std::size_t kFileProbeBytes = 58;

}  // namespace

bool cPNGparser::LoadFile(SourceFile& file, std::wstring_view fileName, cAlphaDIB& dibClass,
                          std::uintptr_t globalToken) {
    raised_.reset();
    lastError_ = png::Error::None;
    const std::uint64_t size = file.Size();
    if (size >= kShortestPngFile) {
        std::uint8_t probe[kFileProbeBytes];
        if (!file.ReadAt(0, probe, kFileProbeBytes) || !png::HasSignature(probe)) {
            lastError_ = png::Error::BadSignature;
            return false;
        }
    }
    if (LoadWithGdiPlus(dibClass.CachedGdiPlus().get(), fileName, {}, dibClass, globalToken)) {
        return true;
    }
    if (size < kShortestPngFile) {
        lastError_ = png::Error::BadSignature;
        return false;
    }
    FileSource source(file);
    Decode(source, dibClass);
    return !raised_;
}

bool cPNGparser::LoadStream(std::span<const std::uint8_t> stream, cAlphaDIB& dibClass,
                            std::size_t streamOffset, std::size_t streamLength,
                            std::uintptr_t globalToken) {
    raised_.reset();
    lastError_ = png::Error::None;
    if (streamOffset > stream.size() || streamLength > stream.size() - streamOffset) {
        lastError_ = png::Error::BadSignature;
        return false;
    }
    const std::span<const std::uint8_t> view = stream.subspan(streamOffset, streamLength);
    if (!png::HasSignature(view)) {
        lastError_ = png::Error::BadSignature;
        return false;
    }
    if (LoadWithGdiPlus(dibClass.CachedGdiPlus().get(), {}, stream, dibClass, globalToken)) {
        return true;
    }
    png::SpanSource source(view);
    Decode(source, dibClass);
    return !raised_;
}

bool cPNGparser::Decode(png::ChunkSource& source, cAlphaDIB& dib) {
    lastError_ = DecodeInto(source, dib);
    if (lastError_ != png::Error::None) dib.DestroyDIB();
    return lastError_ == png::Error::None;
}

png::Error cPNGparser::DecodeInto(png::ChunkSource& source, cAlphaDIB& dib) {
    zlibDll_.clear();
    if (lookup_ == ZlibLookup::Search) zlibDll_ = zlib_binding::FindDllExporting("uncompress");
    BindingCrc crc(zlib_, zlibDll_, raised_);

    png::Gathered g;
    png::Error e = png::WalkChunks(source, zlibDll_.empty() ? nullptr : &crc, g);
    if (e != png::Error::None) return e;
    if (!g.headerSeen) return png::Error::BadHeader;
    if (g.idat.empty()) return png::Error::NoImageData;

    // Left uninitialised: Inflate zeroes what the data does not fill.
    const auto expected = static_cast<std::size_t>(g.expectedSize);
    std::unique_ptr<std::uint8_t[]> inflated(new (std::nothrow)
                                                 std::uint8_t[expected == 0 ? 1 : expected]);
    if (!inflated) return png::Error::OutOfMemory;
    const bool ok = Inflate(g.idat, {inflated.get(), expected});
    std::vector<std::uint8_t>().swap(g.idat);  // the gathered data goes either way
    if (raised_) return png::Error::Aborted;
    if (!ok) return png::Error::InflateFailed;

    png::PreparePalette(g);
    if (!dib.InitializeDIB(g.header.width, g.header.height)) return png::Error::OutOfMemory;
    e = png::DecodePixels(g, {inflated.get(), expected}, dib.BitsPointer());
    if (e != png::Error::None) return e;
    dib.Alpha(png::AlphaKindOf(g));
    dib.SetImageType(Png);
    return png::Error::None;
}

bool cPNGparser::Inflate(std::span<const std::uint8_t> gathered, std::span<std::uint8_t> out) {
    if (!zlibDll_.empty()) {
        const zlib_binding::StatusResult r =
            zlib_binding::Uncompress(zlib_, zlibDll_, out, gathered);
        if (r.error) {
            raised_ = r.error;
            return false;
        }
        if (r.status == 0) {
            // Output shorter than expected is accepted; the rest reads as zero.
            const std::size_t produced = std::min(r.produced, out.size());
            std::memset(out.data() + produced, 0, out.size() - produced);
            return true;
        }
    }
    const inflater::Result r = inflater::Inflate(gathered, out);
    if (r.error != inflater::Error::None) return false;
    std::memset(out.data() + r.produced, 0, out.size() - r.produced);
    return true;
}
