// The VP8 frame tag and key frame header: what a reader learns before it
// allocates anything, and the errors' names.
#include "imaging/codecs/webp_vp8.h"
#include "imaging/codecs/webp_vp8_internal.h"

namespace vp8 {

// Reads the start of a VP8 key frame and prices the decoder's memory from the dimensions alone.
// ReadFrameInfo takes a payload through ReadTag, the size limit and then WorkBytes against the
// allocation limit, so an oversized picture is refused before any plane exists. ReadFrameHeader is
// a separate step, which takes a BoolDecoder set on the first partition and fills in what the
// later stages need. Failures travel as Error values: ErrorName gives their text, and IsOverLimit
// tells resource limits from the rest.
const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::TooShort:
            return "VP8 data shorter than its frame header";
        case Error::NotKeyFrame:
            return "VP8 data is not a key frame";
        case Error::BadProfile:
            return "unknown VP8 profile";
        case Error::Hidden:
            return "VP8 frame is marked not to be shown";
        case Error::BadStartCode:
            return "bad VP8 start code";
        case Error::BadSize:
            return "VP8 frame of width or height 0";
        case Error::BadPartitions:
            return "VP8 partitions run past the data";
        case Error::Truncated:
            return "VP8 data ends before the last macroblock";
        case Error::BadOutput:
            return "the output does not fit the VP8 picture";
        case Error::TooLarge:
            return "VP8 picture larger than allowed";
        case Error::MemoryLimit:
            return "decoding the VP8 picture needs more memory than allowed";
        case Error::OutOfMemory:
            return "out of memory decoding the VP8 picture";
    }
    return "unknown VP8 error";
}

bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::MemoryLimit || e == Error::OutOfMemory;
}

// Fills the tag as the checks proceed, so after an error it may be half written; use it only when
// the result is None.
Error ReadTag(std::span<const std::uint8_t> p, FrameTag& tag) {
    if (p.size() < kKeyFrameHeaderBytes) return Error::TooShort;
    // Little-endian, with the first partition's size in the upper 19 bits. Bytes 0x50 0x02 0x00
    // make 0x250: bit 0 clear (key frame), profile 0, bit 4 set (shown), size 0x250 >> 5 = 18.
    const std::uint32_t bits = p[0] | (p[1] << 8) | (p[2] << 16);
    if (bits & 1) return Error::NotKeyFrame;
    if (((bits >> 1) & 7) > 3) return Error::BadProfile;
    if (!((bits >> 4) & 1)) return Error::Hidden;
    tag.firstPartSize = bits >> 5;
    if (p[3] != 0x9d || p[4] != 0x01 || p[5] != 0x2a) return Error::BadStartCode;
    // The top two bits of each size are an upscaling hint for the display,
    // which a still picture has no use for.
    tag.width = (p[6] | (p[7] << 8)) & 0x3fff;
    tag.height = (p[8] | (p[9] << 8)) & 0x3fff;
    if (tag.width == 0 || tag.height == 0) return Error::BadSize;
    // The subtraction cannot wrap, because the first check ensured at least that many bytes.
    if (tag.firstPartSize > p.size() - kKeyFrameHeaderBytes) return Error::BadPartitions;
    return Error::None;
}

std::uint64_t WorkBytes(std::uint32_t width, std::uint32_t height) {
    // Rounded up to whole macroblocks: 17 by 16 pixels count as 2 by 1, which makes the luma plane
    // (32 + 64) * 17 = 1632 bytes and each chroma plane (16 + 64) * 9 = 720.
    const std::uint64_t mbw = (width + 15) / 16, mbh = (height + 15) / 16;
    const std::uint64_t ySize = (mbw * 16 + 2 * kBorderColumns) * (mbh * 16 + 1);
    const std::uint64_t uvSize = (mbw * 8 + 2 * kBorderColumns) * (mbh * 8 + 1);
    // The planes, the filter's record per macroblock, the neighbours' modes
    // and flags per column, the rows in flight between the token reader and
    // the builder, the chroma rows of the conversion.
    return ySize + 2 * uvSize + mbw * mbh * sizeof(FilterParams) + mbw * 13 +
           kRowSlots * mbw * sizeof(MacroblockRecord) + 2 * sizeof(std::int16_t) * (mbw * 8 + 16) +
           4096;
}

// Every read depends on the decoder state the previous one left, so the order is fixed by the
// format. Fields whose flags are clear are not written and keep their defaults, hence h should
// come in freshly constructed.
Error ReadFrameHeader(BoolDecoder& br, FrameHeader& h) {
    br.Literal(2);  // colour space and clamping: every decoder clamps anyway
    h.segmentation = br.Flag();
    if (h.segmentation) {
        h.updateMap = br.Flag();
        const bool updateData = br.Flag();
        if (updateData) {
            h.absoluteSegments = br.Flag();
            for (auto& q : h.segmentQuant) q = static_cast<std::int8_t>(br.OptionalSigned(7));
            for (auto& l : h.segmentFilter) l = static_cast<std::int8_t>(br.OptionalSigned(6));
        }
        if (h.updateMap) {
            // All three probabilities are settled here, 255 standing for one not sent.
            for (auto& p : h.segmentProbs) p = br.Flag() ? br.Literal(8) : 255;
        }
    }
    h.simpleFilter = br.Flag();
    h.filterLevel = static_cast<int>(br.Literal(6));
    h.sharpness = static_cast<int>(br.Literal(3));
    h.filterDeltas = br.Flag();
    // The second flag is in the stream only when the first is set, so the short circuit matters.
    // Deltas without a flag of their own stay as they were.
    if (h.filterDeltas && br.Flag()) {
        for (auto& d : h.refDelta) {
            if (br.Flag()) d = static_cast<std::int8_t>(br.Signed(6));
        }
        for (auto& d : h.modeDelta) {
            if (br.Flag()) d = static_cast<std::int8_t>(br.Signed(6));
        }
    }
    h.partitions = 1 << br.Literal(2);
    h.baseQ = static_cast<int>(br.Literal(7));
    for (int& d : h.qDelta) d = br.OptionalSigned(4);
    br.Flag();  // whether the probabilities persist: a single frame has no next one
    std::memcpy(h.coeffProbs, kDefaultCoeffProbs, sizeof(h.coeffProbs));
    for (int t = 0; t < kBlockTypes; ++t) {
        for (int b = 0; b < kBands; ++b) {
            for (int c = 0; c < kContexts; ++c) {
                for (int p = 0; p < kTokenProbs; ++p) {
                    // The update flag is read for each entry, changed or not; skipping one would
                    // shift everything after it.
                    if (br.Bit(kCoeffUpdateProbs[t][b][c][p])) {
                        h.coeffProbs[t][b][c][p] = static_cast<std::uint8_t>(br.Literal(8));
                    }
                }
            }
        }
    }
    // These point into h.coeffProbs, so h must outlive the token reading. Position 4, for example,
    // leads to band 6.
    for (int t = 0; t < kBlockTypes; ++t) {
        for (int i = 0; i < 17; ++i) h.bandProbs[t][i] = h.coeffProbs[t][kBandOf[i]][0];
    }
    h.skipEnabled = br.Flag();
    if (h.skipEnabled) h.skipProb = static_cast<std::uint8_t>(br.Literal(8));
    // One check at the end is enough: past its data the decoder supplies zeros, and the loops
    // above have fixed bounds.
    return br.Overrun(0) ? Error::Truncated : Error::None;
}

util::Result<FrameInfo, Error> ReadFrameInfo(std::span<const std::uint8_t> payload,
                                             const codec::Limits& limits) {
    FrameTag tag;
    if (Error e = ReadTag(payload, tag); e != Error::None) return e;
    if (!limits.SizeFits(tag.width, tag.height)) return Error::TooLarge;
    FrameInfo info;
    info.width = tag.width;
    info.height = tag.height;
    info.workBytes = WorkBytes(tag.width, tag.height);
    if (info.workBytes > limits.maxAllocBytes) return Error::MemoryLimit;
    return info;
}

}  // namespace vp8
