// cPNGparser: recognition, the order of attempts (GDI+, then the reader's own
// decoding) and the ties to the compression binding, files and the image
// object.
#include "imaging/png_parser.h"

#include <new>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/picture_probe.h"
#include "imaging/gdiplus_gate.h"
#include "imaging/platform/source_file.h"
#include "imaging/platform/zlib_binding.h"

namespace {

// A file read piece by piece into one scratch buffer.
class FileSource final : public png::ChunkSource {
   public:
    // The size is read once and bounds every later Fetch. The file is held by reference and must
    // outlive this source.
    explicit FileSource(SourceFile& file) : file_(file), size_(file.Size()) {}
    std::uint64_t Size() const override { return size_; }
    // Gives a pointer into the shared scratch buffer, so the bytes are good only until the next
    // Fetch, which may overwrite or move them. Null means a range outside the file, no memory or a
    // failed read.
    const std::uint8_t* Fetch(std::uint64_t offset, std::size_t length) override {
        // Compares by subtraction because offset + length could wrap around. With a size of 100,
        // offset 90 and length 20, 20 is more than the 10 bytes left and the fetch is refused.
        if (offset > size_ || length > size_ - offset) return nullptr;
        try {
            // The buffer grows but never shrinks, so a walk over many small chunks seldom
            // allocates.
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
class BindingCrc final : public png::CrcFunction {
   public:
    BindingCrc(cCdeclCall& call, const std::string& dll, std::optional<CdeclError>& raised)
        : call_(call), dll_(dll), raised_(raised) {}
    bool Update(std::uint32_t& crc, std::span<const std::uint8_t> bytes) override {
        // The running CRC goes in as the start value, so a checksum can be built over several
        // calls. After a binding error `crc` keeps its old value.
        const zlib_binding::Crc32Result r = zlib_binding::Crc32(call_, dll_, bytes, crc);
        if (r.error) {
            raised_ = r.error;
            return false;
        }
        crc = r.crc;
        return true;
    }

   private:
    cCdeclCall& call_;
    const std::string& dll_;
    std::optional<CdeclError>& raised_;
};

// zlib's uncompress, for image data the built-in inflater refuses.
class BindingInflater final : public png::WholeInflater {
   public:
    BindingInflater(cCdeclCall& call, const std::string& dll, std::optional<CdeclError>& raised)
        : call_(call), dll_(dll), raised_(raised) {}
    Status Inflate(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out,
                   std::size_t& produced) override {
        const zlib_binding::StatusResult r = zlib_binding::Uncompress(call_, dll_, out, stream);
        // The two failures differ: a binding error is kept in raised_ and aborts the decode, while
        // a nonzero zlib status only refuses the data, which leaves the built-in inflater to try.
        if (r.error) {
            raised_ = r.error;
            return Status::Aborted;
        }
        produced = r.produced;
        return r.status == 0 ? Status::Ok : Status::Refused;
    }

   private:
    cCdeclCall& call_;
    const std::string& dll_;
    std::optional<CdeclError>& raised_;
};

// The header's size against the limits, before GDI+ sees the data: a
// picture the reader would refuse is one GDI+ may exhaust memory on.
bool OverLimits(std::span<const std::uint8_t> head, const codec::Limits& limits) {
    codec::ProbeSettings settings;
    settings.limits = limits;
    return codec::IsOverLimit(codec::ProbePicture(head, settings).error);
}

// No PNG is 56 bytes or shorter: such files are left to GDI+ alone.
constexpr std::uint64_t kShortestPngFile = 57;
constexpr std::size_t kFileProbeBytes = 58;

}  // namespace

// The result says whether the file is taken as a PNG, not whether a picture came out. The
// signature and size limits are checked before GDI+ gets the file name, and the reader's own
// decoding runs only when GDI+ does not load it. True with LastError set means a PNG without a
// picture.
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
        if (OverLimits(probe, limits_)) {
            lastError_ = png::Error::TooLarge;
            // Any earlier picture is dropped, so the caller cannot mistake it for the one just
            // refused.
            dibClass.DestroyDIB();
            return true;
        }
    }
    if (LoadWithGdiPlus(dibClass.CachedGdiPlus().get(), fileName, {}, dibClass, globalToken)) {
        return true;
    }
    // Reached only after GDI+ has failed too; the reader's own decoder never sees a file this
    // short.
    if (size < kShortestPngFile) {
        lastError_ = png::Error::BadSignature;
        return false;
    }
    FileSource source(file);
    Decode(source, dibClass);
    // A decode error still returns true, since the signature was found; the reason is in
    // lastError_. Only an error raised by the binding makes the result false.
    return !raised_;
}

bool cPNGparser::LoadStream(std::span<const std::uint8_t> stream, cAlphaDIB& dibClass,
                            std::size_t streamOffset, std::size_t streamLength,
                            std::uintptr_t globalToken) {
    raised_.reset();
    lastError_ = png::Error::None;
    // The offset is tested first so that the subtraction cannot wrap. For a stream of 10 bytes,
    // offset 8 with length 5 fails because only 2 bytes are left.
    if (streamOffset > stream.size() || streamLength > stream.size() - streamOffset) {
        lastError_ = png::Error::BadSignature;
        return false;
    }
    const std::span<const std::uint8_t> view = stream.subspan(streamOffset, streamLength);
    if (!png::HasSignature(view)) {
        lastError_ = png::Error::BadSignature;
        return false;
    }
    if (OverLimits(view, limits_)) {
        lastError_ = png::Error::TooLarge;
        dibClass.DestroyDIB();
        return true;
    }
    if (LoadWithGdiPlus(dibClass.CachedGdiPlus().get(), {}, stream, dibClass, globalToken)) {
        return true;
    }
    png::SpanSource source(view);
    Decode(source, dibClass);
    return !raised_;
}

// Keeps the rule that a failed decode leaves no picture: whatever DecodeInto had set up or partly
// filled is destroyed here, so DecodeInto can return at any step without cleaning up.
bool cPNGparser::Decode(png::ChunkSource& source, cAlphaDIB& dib) {
    lastError_ = DecodeInto(source, dib);
    if (lastError_ != png::Error::None) dib.DestroyDIB();
    return lastError_ == png::Error::None;
}

png::Error cPNGparser::DecodeInto(png::ChunkSource& source, cAlphaDIB& dib) {
    // Cleared first so that ZlibName is empty when the lookup is None, and never names the DLL of
    // an earlier decode.
    zlibDll_.clear();
    if (lookup_ == ZlibLookup::Search) zlibDll_ = zlib_binding::FindDllExporting("uncompress");
    const bool withZlib = !zlibDll_.empty();
    // Built even without zlib, but then a null pointer is passed in its place, so no call is made
    // with an empty DLL name. It shares raised_ with the inflater below, which is how their errors
    // reach LoadFile and LoadStream.
    BindingCrc crc(zlib_, zlibDll_, raised_);
    const util::Result<png::Info, png::Error> info =
        png::ReadInfo(source, withZlib ? &crc : nullptr, limits_);
    if (!info) return info.error();

    const png::Header& h = info->header;
    if (!dib.InitializeDIB(h.width, h.height)) return png::Error::OutOfMemory;
    // Four bytes per pixel. The width is widened to size_t before the multiplication, so the
    // product is not computed in int: 67108863 pixels need 268435452 bytes.
    const codec::PixelSpan pixels{
        dib.BitsPointer(), static_cast<std::size_t>(dib.Width()) * dib.Height() * 4,
        static_cast<std::uint32_t>(dib.Width()), static_cast<std::uint32_t>(dib.Height())};
    BindingInflater inflater(zlib_, zlibDll_, raised_);
    const png::Error e =
        png::Decode(source, *info, withZlib ? &inflater : nullptr, limits_, pixels);
    if (e != png::Error::None) return e;
    // Alpha kind and image type are set only once the pixels are complete.
    dib.Alpha(png::AlphaKindOf(*info));
    dib.SetImageType(Png);
    return png::Error::None;
}
