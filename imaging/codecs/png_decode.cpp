// The PNG reader's decode: the image data inflated straight from its chunks
// through a window of 256 KiB, each row unfiltered into one of two row
// buffers and converted into the caller's pixels as soon as it is whole. The
// memory a decode takes beyond the picture is the window and two rows. When
// the built-in inflater refuses the data, the caller's whole-stream inflater
// takes it as a whole, as the reader's order of inflaters always allowed.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/codecs/inflate.h"
#include "imaging/codecs/png_decode.h"
#include "imaging/codecs/png_rows.h"
#include "util/byte_reader.h"

namespace png {

namespace {

// Large enough that the 64 KiB of history it keeps costs little to move,
// small enough to stay in the processor's cache beside the rows.
constexpr std::size_t kWindowBytes = 256 * 1024;
// A file's image data is read in pieces of this size.
constexpr std::size_t kFilePieceBytes = 65536;

// The data of the IDAT chunks in turn, from the first one on; other chunks
// between them are passed over, IEND ends it.
class IdatInput final : public inflater::Input {
   public:
    IdatInput(ChunkSource& source, std::uint64_t firstIdat)
        : source_(source), size_(source.Size()), pos_(firstIdat) {}

    std::span<const std::uint8_t> Next() override {
        for (;;) {
            if (left_ > 0) {
                const std::size_t n =
                    source_.InPlace()
                        ? static_cast<std::size_t>(left_)
                        : static_cast<std::size_t>(std::min<std::uint64_t>(left_, kFilePieceBytes));
                const std::uint8_t* p = source_.Fetch(at_, n);
                if (p == nullptr) return Fail();
                at_ += n;
                left_ -= n;
                return {p, n};
            }
            if (done_ || size_ < 12 || pos_ > size_ - 12) return End();
            const std::uint8_t* head = source_.Fetch(pos_, 8);
            if (head == nullptr) return Fail();
            const std::uint32_t length = util::ByteReader({head, 4}).U32BE();
            if (std::memcmp(head + 4, "IEND", 4) == 0 || length > size_ - 12 - pos_) return End();
            if (std::memcmp(head + 4, "IDAT", 4) == 0) {
                at_ = pos_ + 8;
                left_ = length;
            }
            pos_ += std::uint64_t{length} + 12;
        }
    }
    bool Failed() const { return failed_; }

   private:
    std::span<const std::uint8_t> End() {
        done_ = true;
        return {};
    }
    std::span<const std::uint8_t> Fail() {
        failed_ = true;
        return End();
    }

    ChunkSource& source_;
    const std::uint64_t size_;
    std::uint64_t pos_;
    std::uint64_t at_ = 0;
    std::uint64_t left_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

// Rows as they come, pass after pass: staged when they arrive in parts,
// unfiltered into the current row buffer (the previous one is the row
// above) and converted into their place in the picture.
class RowSink final : public inflater::Output {
   public:
    RowSink(const Info& info, const rows::Converter& converter, codec::PixelSpan out,
            std::uint8_t* rowA, std::uint8_t* rowB)
        : info_(info),
          converter_(converter),
          out_(out),
          cur_(rowA),
          prev_(rowB),
          interlaced_(info.header.interlace == 1) {
        const std::size_t bits =
            std::size_t{info.header.bitDepth} * Channels(info.header.colorType);
        bpp_ = bits < 8 ? 1 : bits / 8;
        pass_ = interlaced_ ? -1 : kWholeImagePass - 1;
        NextPass();
    }

    bool Take(std::span<const std::uint8_t> bytes) override {
        const std::uint8_t* p = bytes.data();
        std::size_t n = bytes.size();
        while (n > 0) {
            // Bytes past the last row are not read: the expected size counts
            // rows of passes without columns that take none.
            if (done_) return true;
            const std::size_t need = rowBytes_ + 1;
            if (staged_ == 0 && n >= need) {
                if (!Row(p[0], p + 1)) return false;
                p += need;
                n -= need;
                continue;
            }
            if (staged_ == 0) {
                filter_ = *p++;
                --n;
                staged_ = 1;
                continue;
            }
            const std::size_t take = std::min(n, need - staged_);
            std::memcpy(cur_ + staged_ - 1, p, take);
            staged_ += take;
            p += take;
            n -= take;
            if (staged_ == need) {
                staged_ = 0;
                if (!Row(filter_, cur_)) return false;
            }
        }
        return true;
    }

    // The bytes the data did not fill are zero.
    Error Finish() {
        static const std::uint8_t kZeros[4096] = {};
        while (!done_ && error_ == Error::None) {
            const std::size_t need = rowBytes_ + 1 - staged_;
            Take({kZeros, std::min(need, sizeof kZeros)});
        }
        return error_;
    }
    Error error() const { return error_; }

   private:
    bool Fail(Error e) {
        error_ = e;
        return false;
    }
    // The next pass with pixels in it; done after the last.
    void NextPass() {
        const int last = interlaced_ ? kWholeImagePass - 1 : kWholeImagePass;
        while (++pass_ <= last) {
            const Pass& pass = kPasses[pass_];
            cols_ = PassExtent(info_.header.width, pass.colStart, pass.colStep);
            rows_ = PassExtent(info_.header.height, pass.rowStart, pass.rowStep);
            if (cols_ == 0 || rows_ == 0) continue;  // takes no bytes, not even filter bytes
            rowBytes_ = static_cast<std::size_t>(RowBytes(cols_, info_.header));
            row_ = 0;
            firstRow_ = true;
            return;
        }
        done_ = true;
    }
    bool Row(std::uint8_t filter, const std::uint8_t* src) {
        if (filter > 4) {
            if (interlaced_) return Fail(Error::BadFilter);
            if (src != cur_) std::memcpy(cur_, src, rowBytes_);  // kept raw
        } else {
            UnfilterRow(filter, cur_, src, firstRow_ ? nullptr : prev_, rowBytes_, bpp_);
        }
        const Pass& pass = kPasses[pass_];
        const auto y = static_cast<std::uint32_t>(pass.rowStart + row_ * pass.rowStep);
        std::uint8_t* target = out_.Row(y) + static_cast<std::size_t>(pass.colStart) * 4;
        if (!converter_.convert(converter_, cur_, static_cast<std::size_t>(cols_), target,
                                static_cast<std::size_t>(pass.colStep) * 4)) {
            return Fail(Error::PaletteIndex);
        }
        std::swap(cur_, prev_);
        firstRow_ = false;
        if (++row_ == rows_) NextPass();
        return true;
    }

    const Info& info_;
    const rows::Converter& converter_;
    const codec::PixelSpan out_;
    std::uint8_t* cur_;
    std::uint8_t* prev_;
    const bool interlaced_;
    std::size_t bpp_ = 1;
    int pass_ = 0;
    std::int64_t cols_ = 0, rows_ = 0, row_ = 0;
    std::size_t rowBytes_ = 0;
    std::size_t staged_ = 0;  // bytes of a row that arrived in parts, its filter byte first
    std::uint8_t filter_ = 0;
    bool firstRow_ = true;
    bool done_ = false;
    Error error_ = Error::None;
};

// Two row buffers (each a whole image row and its slack) for the sink.
struct RowBuffers {
    std::unique_ptr<std::uint8_t[]> memory;
    std::uint8_t* a = nullptr;
    std::uint8_t* b = nullptr;
};

std::size_t RowBufferBytes(const Header& h) {
    return static_cast<std::size_t>(RowBytes(h.width, h)) + rows::kRowSlack;
}

bool MakeRowBuffers(const Header& h, RowBuffers& r) {
    const std::size_t each = RowBufferBytes(h);
    r.memory.reset(new (std::nothrow) std::uint8_t[2 * each]);
    if (!r.memory) return false;
    // The slack is read by the converters, never used: zero it once.
    std::memset(r.memory.get(), 0, 2 * each);
    r.a = r.memory.get();
    r.b = r.a + each;
    return true;
}

Error CheckOutput(const Info& info, const codec::PixelSpan& out) {
    const Header& h = info.header;
    if (h.width <= 0 || h.height <= 0 || info.expectedSize <= 0) return Error::BadHeader;
    if (!out.Holds(static_cast<std::uint32_t>(h.width), static_cast<std::uint32_t>(h.height)))
        return Error::BadOutput;
    return Error::None;
}

// The fallback: all image data at once (in place when it is one chunk in
// memory) into one buffer of the expected size, then every row from it.
Error DecodeWhole(ChunkSource& source, const Info& info, WholeInflater& fallback,
                  const codec::Limits& limits, codec::PixelSpan out) {
    const auto expected = static_cast<std::size_t>(info.expectedSize);
    const bool inPlace = source.InPlace() && info.idatChunks == 1;
    const std::uint64_t need = expected + (inPlace ? 0 : info.idatBytes);
    if (need > limits.maxAllocBytes) return Error::MemoryLimit;

    std::vector<std::uint8_t> gathered;
    std::span<const std::uint8_t> stream;
    try {
        if (inPlace) {
            const std::uint8_t* p = source.Fetch(info.firstIdat + 8, info.idatBytes);
            if (p == nullptr) return Error::ReadFailed;
            stream = {p, static_cast<std::size_t>(info.idatBytes)};
        } else {
            gathered.reserve(static_cast<std::size_t>(info.idatBytes));
            IdatInput input(source, info.firstIdat);
            for (std::span<const std::uint8_t> piece = input.Next(); !piece.empty();
                 piece = input.Next()) {
                gathered.insert(gathered.end(), piece.begin(), piece.end());
            }
            if (input.Failed()) return Error::ReadFailed;
            stream = gathered;
        }
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    // Left uninitialised: what the data does not fill is zeroed below.
    std::unique_ptr<std::uint8_t[]> inflated(new (std::nothrow) std::uint8_t[expected]);
    if (!inflated) return Error::OutOfMemory;
    std::size_t produced = 0;
    const WholeInflater::Status status =
        fallback.Inflate(stream, {inflated.get(), expected}, produced);
    std::vector<std::uint8_t>().swap(gathered);
    if (status == WholeInflater::Status::Aborted) return Error::Aborted;
    if (status != WholeInflater::Status::Ok) return Error::InflateFailed;
    produced = std::min(produced, expected);
    std::memset(inflated.get() + produced, 0, expected - produced);
    return DecodeRows(info, {inflated.get(), expected}, out);
}

}  // namespace

Error DecodeRows(const Info& info, std::span<const std::uint8_t> inflated, codec::PixelSpan out) {
    Error e = CheckOutput(info, out);
    if (e != Error::None) return e;
    rows::Converter converter;
    e = rows::MakeConverter(info, converter);
    if (e != Error::None) return e;
    if (inflated.size() != static_cast<std::size_t>(info.expectedSize)) return Error::InflateFailed;
    RowBuffers buffers;
    if (!MakeRowBuffers(info.header, buffers)) return Error::OutOfMemory;
    RowSink sink(info, converter, out, buffers.a, buffers.b);
    if (!sink.Take(inflated)) return sink.error();
    return sink.Finish();
}

Error Decode(ChunkSource& source, const Info& info, WholeInflater* fallback,
             const codec::Limits& limits, codec::PixelSpan out) {
    Error e = CheckOutput(info, out);
    if (e != Error::None) return e;
    rows::Converter converter;
    e = rows::MakeConverter(info, converter);
    if (e != Error::None) return e;

    const auto expected = static_cast<std::uint64_t>(info.expectedSize);
    // Small pictures inflate whole into a window of their own size.
    const std::size_t windowBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(expected, kWindowBytes));
    if (windowBytes + 2 * std::uint64_t{RowBufferBytes(info.header)} > limits.maxAllocBytes)
        return Error::MemoryLimit;
    std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[windowBytes]);
    RowBuffers buffers;
    if (!window || !MakeRowBuffers(info.header, buffers)) return Error::OutOfMemory;

    IdatInput input(source, info.firstIdat);
    RowSink sink(info, converter, out, buffers.a, buffers.b);
    const inflater::Result r =
        inflater::InflateStream(input, sink, expected, {window.get(), windowBytes});
    if (input.Failed()) return Error::ReadFailed;
    if (r.error == inflater::Error::Stopped) return sink.error();
    if (r.error == inflater::Error::None) return sink.Finish();
    window.reset();
    buffers = {};
    if (fallback == nullptr) return Error::InflateFailed;
    return DecodeWhole(source, info, *fallback, limits, out);
}

}  // namespace png
