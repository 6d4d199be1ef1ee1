// The VP8 key frame decoder's driver: header, partitions, macroblocks row by
// row, loop filter, then the planes or the caller's pixels.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "imaging/codecs/webp_vp8.h"
#include "imaging/codecs/webp_vp8_internal.h"

namespace vp8 {
namespace {

// Bytes of zeros a partition may consume past its end: none (its decoder's
// look-ahead into them is fine).
constexpr int kOverrunSlack = 0;

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

Quant SegmentQuant(const FrameHeader& h, int segment) {
    int q = h.baseQ;
    if (h.segmentation) {
        q = h.absoluteSegments ? h.segmentQuant[segment] : q + h.segmentQuant[segment];
    }
    q = Clamp(q, 0, 127);
    auto at = [&](int delta) { return Clamp(q + delta, 0, 127); };
    Quant r;
    r.y1[0] = kDcSteps[at(h.qDelta[0])];
    r.y1[1] = kAcSteps[q];
    r.y2[0] = kDcSteps[at(h.qDelta[1])] * 2;
    r.y2[1] = std::max(kAcSteps[at(h.qDelta[2])] * 155 / 100, 8);
    r.uv[0] = std::min<int>(kDcSteps[at(h.qDelta[3])], 132);
    r.uv[1] = kAcSteps[at(h.qDelta[4])];
    return r;
}

FilterParams SegmentFilter(const FrameHeader& h, int segment, bool subModes) {
    int level = h.filterLevel;
    if (h.segmentation) {
        level = h.absoluteSegments ? h.segmentFilter[segment] : level + h.segmentFilter[segment];
    }
    level = Clamp(level, 0, 63);
    if (h.filterDeltas) {
        level += h.refDelta[0];
        if (subModes) level += h.modeDelta[0];
        level = Clamp(level, 0, 63);
    }
    int interior = level;
    if (h.sharpness > 0) {
        interior >>= h.sharpness > 4 ? 2 : 1;
        interior = std::min(interior, 9 - h.sharpness);
    }
    interior = std::max(interior, 1);
    FilterParams fp;
    fp.level = static_cast<std::uint8_t>(level);
    fp.interior = static_cast<std::uint8_t>(interior);
    fp.hevThreshold = static_cast<std::uint8_t>(level >= 40 ? 2 : level >= 15 ? 1 : 0);
    return fp;
}

Error AllocateFrame(Frame& f, std::uint32_t width, std::uint32_t height) {
    f.width = width;
    f.height = height;
    f.mbw = static_cast<int>((width + 15) / 16);
    f.mbh = static_cast<int>((height + 15) / 16);
    f.yStride = f.mbw * 16 + 2 * kBorderColumns;
    f.uvStride = f.mbw * 8 + 2 * kBorderColumns;
    const std::size_t yBytes = static_cast<std::size_t>(f.yStride) * (f.mbh * 16 + 1);
    const std::size_t uvBytes = static_cast<std::size_t>(f.uvStride) * (f.mbh * 8 + 1);
    // Left uninitialised but for the border: every pixel inside is written
    // before it is read.
    f.memory.reset(new (std::nothrow) std::uint8_t[yBytes + 2 * uvBytes]);
    if (!f.memory) return Error::OutOfMemory;
    std::uint8_t* base = f.memory.get();
    f.y = base + f.yStride + kBorderColumns;
    f.u = base + yBytes + f.uvStride + kBorderColumns;
    f.v = base + yBytes + uvBytes + f.uvStride + kBorderColumns;
    // The edge values: 127 on the row above (its corners included), 129 in
    // the column to the left.
    auto border = [](std::uint8_t* p, std::ptrdiff_t stride, int rows) {
        std::memset(p - stride - kBorderColumns, 127, static_cast<std::size_t>(stride));
        for (int r = 0; r < rows; ++r)
            std::memset(p + r * stride - kBorderColumns, 129, kBorderColumns);
    };
    border(f.y, f.yStride, f.mbh * 16);
    border(f.u, f.uvStride, f.mbh * 8);
    border(f.v, f.uvStride, f.mbh * 8);
    return Error::None;
}

bool gPlainOnly = false;
int gThreadedFrom = 2048;

}  // namespace

bool PlainPathOnly() {
    return gPlainOnly;
}
void SetPlainPathOnly(bool plain) {
    gPlainOnly = plain;
}
void SetThreadedFrom(int macroblocks) {
    gThreadedFrom = macroblocks;
}

Error DecodeToFrame(std::span<const std::uint8_t> payload, const FrameInfo& info,
                    const codec::Limits& limits, Frame& frame,
                    const std::function<void(int from, int to)>& rowsDone) {
    FrameTag tag;
    if (Error e = ReadTag(payload, tag); e != Error::None) return e;
    if (tag.width != info.width || tag.height != info.height) return Error::BadOutput;
    if (!limits.SizeFits(tag.width, tag.height)) return Error::TooLarge;
    if (WorkBytes(tag.width, tag.height) > limits.maxAllocBytes) return Error::MemoryLimit;

    const std::uint8_t* data = payload.data();
    const std::size_t size = payload.size();
    BoolDecoder first;
    first.Init(data + kKeyFrameHeaderBytes, tag.firstPartSize);
    FrameHeader h;
    if (Error e = ReadFrameHeader(first, h); e != Error::None) return e;

    // The token partitions: their sizes (3 bytes each but the last's) then
    // their data, the last taking what remains.
    std::size_t pos = kKeyFrameHeaderBytes + tag.firstPartSize;
    const std::size_t table = 3 * static_cast<std::size_t>(h.partitions - 1);
    if (table > size - pos) return Error::BadPartitions;
    std::size_t start = pos + table;
    BoolDecoder tokens[kMaxPartitions];
    for (int i = 0; i < h.partitions; ++i) {
        std::size_t len = size - start;
        if (i + 1 < h.partitions) {
            const std::uint8_t* t = data + pos + 3 * i;
            len = t[0] | (t[1] << 8) | (t[2] << 16);
            if (len > size - start) return Error::BadPartitions;
        }
        tokens[i].Init(data + start, len);
        start += len;
    }

    if (Error e = AllocateFrame(frame, tag.width, tag.height); e != Error::None) return e;
    const int mbw = frame.mbw, mbh = frame.mbh;

    Quant quant[4];
    FilterParams filters[4][2];
    for (int s = 0; s < 4; ++s) {
        quant[s] = SegmentQuant(h, s);
        filters[s][0] = SegmentFilter(h, s, false);
        filters[s][1] = SegmentFilter(h, s, true);
    }
    // Rows in flight between the token reader and the builder: each
    // macroblock's modes and coefficients; and the modes read ahead of the
    // token reader (on two threads the builder reads them, kRowSlots rows
    // ahead of itself, so that the reader never waits for them).
    const bool threaded =
        !PlainPathOnly() && mbw * mbh >= gThreadedFrom && std::thread::hardware_concurrency() > 1;
    const int slots = threaded ? kRowSlots : 1;
    const int modeSlots = threaded ? kRowSlots + 2 : 1;
    std::vector<FilterParams> params;
    std::vector<std::uint8_t> aboveSub, aboveNz;
    std::vector<MacroblockRecord> records;
    std::vector<MacroblockHeader> modes;
    try {
        params.resize(static_cast<std::size_t>(mbw) * mbh);
        aboveSub.assign(static_cast<std::size_t>(mbw) * 4, kBDc);
        aboveNz.assign(static_cast<std::size_t>(mbw) * 9, 0);
        records.resize(static_cast<std::size_t>(mbw) * slots);
        modes.resize(static_cast<std::size_t>(mbw) * modeSlots);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }

    // The first partition's segments, skip flags and modes of one row;
    // false when the partition ran out.
    auto parseModes = [&](int mby) {
        MacroblockHeader* mh = &modes[static_cast<std::size_t>(mby % modeSlots) * mbw];
        std::uint8_t leftSub[4] = {kBDc, kBDc, kBDc, kBDc};
        for (int mbx = 0; mbx < mbw; ++mbx) {
            ReadMacroblockHeader(first, h, &aboveSub[mbx * 4], leftSub, mh[mbx]);
        }
        return !first.Overrun(kOverrunSlack);
    };
    // A token partition's coefficients of one row (its modes read); false
    // when the partition ran out.
    auto parseTokens = [&](int mby) {
        const MacroblockHeader* mh = &modes[static_cast<std::size_t>(mby % modeSlots) * mbw];
        MacroblockRecord* rec = &records[static_cast<std::size_t>(mby % slots) * mbw];
        BoolDecoder& br = tokens[mby & (h.partitions - 1)];
        std::uint8_t leftNz[9] = {};
        for (int mbx = 0; mbx < mbw; ++mbx) {
            const MacroblockHeader& mb = mh[mbx];
            Residual& res = rec[mbx].res;
            res.nonzero = res.dcOnly = 0;
            std::uint8_t* nz = &aboveNz[mbx * 9];
            const bool hasY2 = mb.modes.luma != kBPred;
            bool any = false;
            if (!mb.skip) {
                any = ReadResidual(br, h, quant[mb.segment], hasY2, nz, leftNz, res);
            } else {
                // A skipped macroblock has no coefficients; the Y2 context
                // passes over macroblocks that have no Y2 block.
                std::memset(nz, 0, 8);
                std::memset(leftNz, 0, 8);
                if (hasY2) nz[8] = leftNz[8] = 0;
            }
            rec[mbx].modes = mb.modes;
            FilterParams fp = filters[mb.segment][hasY2 ? 0 : 1];
            fp.inner = !hasY2 || any;
            params[static_cast<std::size_t>(mby) * mbw + mbx] = fp;
        }
        return !br.Overrun(kOverrunSlack);
    };
    // Predictions and residuals of one row, then the loop filter of the row
    // above (once this one no longer predicts from it: its filter reaches 3
    // rows up, and the smooth chroma one more) and those rows to the caller.
    int done = 0;
    auto buildRow = [&](int mby) {
        MacroblockRecord* rec = &records[static_cast<std::size_t>(mby % slots) * mbw];
        for (int mbx = 0; mbx < mbw; ++mbx) {
            Residual& res = rec[mbx].res;
            ReconstructMacroblock(frame, mbx, mby, rec[mbx].modes, res);
            // Back to zero for the next row, block by block.
            for (std::uint32_t used = res.nonzero | res.dcOnly; used; used &= used - 1) {
                std::memset(res.coeffs + 16 * __builtin_ctz(used), 0, 32);
            }
        }
        if (mby > 0) {
            FilterRow(frame, h, &params[static_cast<std::size_t>(mby - 1) * mbw], mby - 1);
            const int ready = std::min(16 * (mby - 1) + 8, static_cast<int>(frame.height));
            if (rowsDone && ready > done) rowsDone(done, ready);
            done = std::max(done, ready);
        }
    };
    auto finish = [&] {
        FilterRow(frame, h, &params[static_cast<std::size_t>(mbh - 1) * mbw], mbh - 1);
        if (rowsDone) rowsDone(done, static_cast<int>(frame.height));
    };

    if (threaded) {
        // The tokens are read on this thread while a second one reads the
        // modes ahead and builds the rows already read.
        std::mutex m;
        std::condition_variable cv;
        int modesRead = 0, parsed = 0, built = 0;
        bool stop = false, modesFailed = false;
        std::thread builder;
        try {
            builder = std::thread([&] {
                int ahead = 0;
                for (int r = 0; r < mbh; ++r) {
                    for (; ahead < std::min(mbh, r + kRowSlots + 1); ++ahead) {
                        const bool ok = parseModes(ahead);
                        {
                            std::lock_guard<std::mutex> lock(m);
                            if (ok) {
                                modesRead = ahead + 1;
                            } else {
                                modesFailed = true;
                            }
                        }
                        cv.notify_all();
                        if (!ok) return;
                    }
                    {
                        std::unique_lock<std::mutex> lock(m);
                        cv.wait(lock, [&] { return parsed > r || stop; });
                        if (parsed <= r) return;
                    }
                    buildRow(r);
                    {
                        std::lock_guard<std::mutex> lock(m);
                        built = r + 1;
                    }
                    cv.notify_all();
                }
                finish();
            });
        } catch (const std::system_error&) {
            // No thread to be had: all of it on this one.
            for (int r = 0; r < mbh; ++r) {
                if (!parseModes(r) || !parseTokens(r)) return Error::Truncated;
                buildRow(r);
            }
            finish();
            return Error::None;
        }
        Error result = Error::None;
        for (int r = 0; r < mbh; ++r) {
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return (r - built < slots && modesRead > r) || modesFailed; });
                if (modesFailed) {
                    result = Error::Truncated;
                    break;
                }
            }
            if (!parseTokens(r)) {
                result = Error::Truncated;
                break;
            }
            {
                std::lock_guard<std::mutex> lock(m);
                parsed = r + 1;
            }
            cv.notify_all();
        }
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        cv.notify_all();
        builder.join();
        return result;
    }
    for (int r = 0; r < mbh; ++r) {
        if (!parseModes(r) || !parseTokens(r)) return Error::Truncated;
        buildRow(r);
    }
    finish();
    return Error::None;
}

Error DecodePlanes(std::span<const std::uint8_t> payload, const FrameInfo& info, Planes& planes,
                   const codec::Limits& limits) {
    Frame f;
    if (Error e = DecodeToFrame(payload, info, limits, f); e != Error::None) return e;
    const std::size_t w = info.width, h = info.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    try {
        planes.y.resize(w * h);
        planes.u.resize(cw * ch);
        planes.v.resize(cw * ch);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    for (std::size_t r = 0; r < h; ++r) std::memcpy(&planes.y[r * w], f.y + r * f.yStride, w);
    for (std::size_t r = 0; r < ch; ++r) {
        std::memcpy(&planes.u[r * cw], f.u + r * f.uvStride, cw);
        std::memcpy(&planes.v[r * cw], f.v + r * f.uvStride, cw);
    }
    return Error::None;
}

Error DecodeFrame(std::span<const std::uint8_t> payload, const FrameInfo& info,
                  codec::PixelSpan out, std::span<const std::uint8_t> alpha,
                  const codec::Limits& limits) {
    if (!out.Holds(info.width, info.height)) return Error::BadOutput;
    if (!alpha.empty() && alpha.size() < static_cast<std::size_t>(info.width) * info.height) {
        return Error::BadOutput;
    }
    Frame f;
    std::vector<std::int16_t> scratch;
    try {
        scratch.resize(ConvertScratchSize(info.width));
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    return DecodeToFrame(payload, info, limits, f, [&](int from, int to) {
        ConvertRows(f, out, alpha, scratch.data(), from, to);
    });
}

}  // namespace vp8
