// The JPEG reader's segments: the frame header, the quantization and
// Huffman tables, the restart interval, the JFIF and Adobe markers that name
// the colour model, and the scan headers with the order progressive scans
// must keep.
#include <algorithm>

#include "imaging/codecs/jpeg_decode_internal.h"
#include "imaging/codecs/jpeg_header.h"

namespace jpeg::detail {

namespace {

// Markers the reader passes between scans and before the first; a file
// with more is taken as hostile.
constexpr int kMaxSegments = 65536;

int U16(const std::uint8_t* p) {
    return p[0] << 8 | p[1];
}

DecodeError ReadFrame(State& s, std::uint8_t marker, const std::uint8_t* p, std::size_t n) {
    if (marker == 0xC3) return DecodeError::Lossless;
    if (marker >= 0xC9) return DecodeError::Arithmetic;
    if (marker >= 0xC5) return DecodeError::Hierarchical;
    if (s.frameSeen) return DecodeError::BadFrame;
    if (n < 6) return DecodeError::BadFrame;
    if (p[0] == 12) return DecodeError::TwelveBit;
    if (p[0] != 8) return DecodeError::BadFrame;
    s.height = static_cast<std::uint32_t>(U16(p + 1));
    s.width = static_cast<std::uint32_t>(U16(p + 3));
    s.ncomp = p[5];
    if (s.ncomp < 1 || s.ncomp > kMaxComponents || n != 6 + 3 * std::size_t(s.ncomp))
        return DecodeError::BadFrame;
    if (s.width == 0) return DecodeError::BadFrame;
    if (s.height == 0) return DecodeError::UndefinedHeight;
    for (int i = 0; i < s.ncomp; ++i) {
        Component& c = s.comp[i];
        c.id = p[6 + 3 * i];
        c.h = p[7 + 3 * i] >> 4;
        c.v = p[7 + 3 * i] & 15;
        c.tq = p[8 + 3 * i];
        // A quantization table beyond the four is refused when a scan uses
        // the component, not before: a component no scan codes is grey.
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return DecodeError::BadFrame;
        std::fill(std::begin(c.approx), std::end(c.approx), std::int8_t{-1});
    }
    s.progressive = marker == 0xC2;
    s.frameSeen = true;
    return DecodeError::None;
}

DecodeError ReadQuant(State& s, const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const int pq = p[i] >> 4, tq = p[i] & 15;
        // A precision other than 0 is taken as 16-bit entries, as common
        // decoders take it (only 1 is defined).
        const std::size_t bytes = pq == 0 ? 64 : 128;
        if (tq > 3 || n - i - 1 < bytes) return DecodeError::BadTable;
        ++i;
        for (int k = 0; k < 64; ++k) {
            s.qt[tq][kNatural[k]] =
                static_cast<std::uint16_t>(pq == 0 ? p[i + k] : U16(p + i + 2 * k));
        }
        s.qtDefined[tq] = true;
        i += bytes;
    }
    return DecodeError::None;
}

DecodeError ReadHuffman(State& s, const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (n - i < 17) return DecodeError::BadTable;
        const int tc = p[i] >> 4, th = p[i] & 15;
        if (tc > 1 || th > 3) return DecodeError::BadTable;
        int total = 0;
        for (int k = 0; k < 16; ++k) total += p[i + 1 + k];
        if (total > 256 || n - i - 17 < std::size_t(total)) return DecodeError::BadTable;
        HuffTable& t = tc == 0 ? s.dc[th] : s.ac[th];
        // Codes that are not a prefix code harm only a scan that uses them:
        // the table stays undefined until a good one takes its place.
        if (!BuildHuffTable(p + i + 1, p + i + 17, total, tc == 0, t)) t.defined = false;
        i += 17 + std::size_t(total);
    }
    return DecodeError::None;
}

// T.81 Annex K.3: the typical Huffman tables, luminance (0) and
// chrominance (1), which a scan takes for a table of that number the
// stream never defines. Motion JPEG frames leave them out, and common
// decoders read such frames so.
struct TypicalTable {
    std::uint8_t counts[16];
    std::uint8_t symbols[162];
};

constexpr TypicalTable kTypicalDc[2] = {
    {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
};

constexpr TypicalTable kTypicalAc[2] = {
    {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
     {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
      0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
      0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
      0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
      0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
      0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
      0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
      0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
      0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
      0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
      0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}},
    {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
     {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
      0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
      0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
      0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
      0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
      0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
      0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
      0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
      0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
      0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
      0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}},
};

// Table `t` (number `slot`), the typical one in its place where the stream
// has not defined it; false where there is none.
bool Defined(HuffTable& t, int slot, bool dc) {
    if (t.defined) return true;
    if (slot > 1) return false;
    const TypicalTable& k = dc ? kTypicalDc[slot] : kTypicalAc[slot];
    int n = 0;
    for (const std::uint8_t count : k.counts) n += count;
    return BuildHuffTable(k.counts, k.symbols, n, dc, t);
}

DecodeError ReadScanHeader(State& s, const std::uint8_t* p, std::size_t n) {
    if (!s.frameSeen) return DecodeError::NoFrame;
    if (n < 1) return DecodeError::BadScan;
    const int ns = p[0];
    if (ns < 1 || ns > s.ncomp || n != 4 + 2 * std::size_t(ns)) return DecodeError::BadScan;
    if (++s.scans > kMaxScans) return DecodeError::ScanLimit;
    s.scanComps = ns;
    int blocks = 0;
    for (int i = 0; i < ns; ++i) {
        const std::uint8_t id = p[1 + 2 * i];
        // The first component of that id not yet in the scan: a frame may
        // repeat an id (common decoders take such frames), and so may a
        // scan of its components.
        int found = -1;
        for (int j = 0; j < s.ncomp && found < 0; ++j) {
            if (s.comp[j].id != id) continue;
            found = j;
            for (int k = 0; k < i; ++k)
                if (s.scanIndex[k] == j) found = -1;
        }
        if (found < 0) return DecodeError::BadScan;
        s.scanIndex[i] = found;
        Component& c = s.comp[found];
        blocks += c.h * c.v;
    }
    if (ns > 1 && blocks > 10) return DecodeError::BadScan;
    s.ss = p[1 + 2 * ns];
    s.se = p[2 + 2 * ns];
    s.ah = p[3 + 2 * ns] >> 4;
    s.al = p[3 + 2 * ns] & 15;
    // A progressive scan codes DC or AC, a DC refinement neither with a
    // table: a selector the scan does not use means nothing, whatever it
    // holds, and is kept at 0 so that it names a table all the same.
    const bool usesDc = !s.progressive || (s.ss == 0 && s.ah == 0);
    const bool usesAc = !s.progressive || s.ss > 0;
    for (int i = 0; i < ns; ++i) {
        Component& c = s.comp[s.scanIndex[i]];
        const int td = p[2 + 2 * i] >> 4, ta = p[2 + 2 * i] & 15;
        if ((usesDc && td > 3) || (usesAc && ta > 3)) return DecodeError::BadScan;
        c.td = usesDc ? td : 0;
        c.ta = usesAc ? ta : 0;
    }

    if (!s.progressive) {
        // Sequential scans code every coefficient whatever the fields say;
        // a component scanned again takes the later scan's blocks, as
        // common decoders take it.
        s.ss = 0;
        s.se = 63;
        s.ah = s.al = 0;
    } else {
        if (s.se > 63 || s.al > 13 || (s.ss == 0 && s.se != 0) || (s.ss > 0 && s.se < s.ss) ||
            (s.ss > 0 && ns != 1))
            return DecodeError::BadScan;
        if (s.ah != 0 && s.al != s.ah - 1) return DecodeError::BadProgression;
        for (int i = 0; i < ns; ++i) {
            Component& c = s.comp[s.scanIndex[i]];
            if (s.ss > 0 && c.approx[0] < 0) return DecodeError::BadProgression;
            for (int k = s.ss; k <= s.se; ++k) {
                // A first scan again over coefficients sent to full
                // precision (Al 0) sends them anew, as common decoders take it.
                if (s.ah == 0 ? c.approx[k] > 0 : c.approx[k] != s.ah)
                    return DecodeError::BadProgression;
                c.approx[k] = static_cast<std::int8_t>(s.al);
            }
        }
    }
    for (int i = 0; i < ns; ++i) {
        const Component& c = s.comp[s.scanIndex[i]];
        if (c.tq > 3 || !s.qtDefined[c.tq]) return DecodeError::MissingTable;
        const bool needDc = s.ss == 0 && s.ah == 0;
        const bool needAc = s.se > 0;
        if ((needDc && !Defined(s.dc[c.td], c.td, true)) ||
            (needAc && !Defined(s.ac[c.ta], c.ta, false)))
            return DecodeError::MissingTable;
    }
    return DecodeError::None;
}

}  // namespace

DecodeError ReadSegments(State& s, std::size_t& pos, bool& sawScan, bool& sawEoi) {
    sawScan = sawEoi = false;
    const std::uint8_t* d = s.data.data();
    const std::size_t size = s.data.size();
    for (int count = 0;; ++count) {
        if (count > kMaxSegments) return DecodeError::ScanLimit;
        if (pos >= size) return DecodeError::None;
        if (d[pos] != 0xFF) return DecodeError::BadMarker;
        while (pos < size && d[pos] == 0xFF) ++pos;
        if (pos >= size) return DecodeError::None;
        const std::uint8_t m = d[pos++];
        if (m == 0 || m == kSoi) return DecodeError::BadMarker;
        if (m == kEoi) {
            sawEoi = true;
            return DecodeError::None;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // stand-alone, nothing to do
        if (size - pos < 2) return DecodeError::Truncated;
        int len = U16(d + pos);
        if (len < 2) {
            if (!MayBeShort(m)) return DecodeError::BadSegment;
            len = 2;
        }
        if (size - pos < std::size_t(len)) return DecodeError::Truncated;
        const std::uint8_t* p = d + pos + 2;
        const std::size_t n = std::size_t(len) - 2;
        pos += std::size_t(len);
        DecodeError e = DecodeError::None;
        if (IsFrameMarker(m)) {
            e = ReadFrame(s, m, p, n);
        } else if (m == 0xC4) {
            e = ReadHuffman(s, p, n);
        } else if (m == 0xDB) {
            e = ReadQuant(s, p, n);
        } else if (m == 0xDD) {
            if (n != 2) return DecodeError::BadSegment;
            s.restartInterval = U16(p);
        } else if (m == 0xDE || m == 0xDF) {
            e = DecodeError::Hierarchical;
        } else if (m == 0xE0) {
            // Only a whole JFIF header counts: a bare identifier is some
            // other application's segment.
            if (n >= 14 && std::memcmp(p, "JFIF\0", 5) == 0) s.jfif = true;
        } else if (m == 0xEE) {
            if (n >= 12 && std::memcmp(p, "Adobe", 5) == 0) s.adobe = p[11];
        } else if (m == kSos) {
            e = ReadScanHeader(s, p, n);
            if (e == DecodeError::None) sawScan = true;
            return e;
        }
        if (e != DecodeError::None) return e;
    }
}

DecodeError SetUpFrame(State& s) {
    if (!s.limits.SizeFits(s.width, s.height)) return DecodeError::TooLarge;
    if (s.ncomp == 1) s.comp[0].h = s.comp[0].v = 1;  // one component: one block per MCU
    s.hmax = s.vmax = 1;
    for (int i = 0; i < s.ncomp; ++i) {
        s.hmax = std::max<int>(s.hmax, s.comp[i].h);
        s.vmax = std::max<int>(s.vmax, s.comp[i].v);
    }
    s.mcux = static_cast<int>((s.width + 8u * s.hmax - 1) / (8u * s.hmax));
    s.mcuy = static_cast<int>((s.height + 8u * s.vmax - 1) / (8u * s.vmax));
    for (int i = 0; i < s.ncomp; ++i) {
        Component& c = s.comp[i];
        c.bw = s.mcux * c.h;
        c.bh = s.mcuy * c.v;
        c.cw = static_cast<int>((std::uint64_t{s.width} * c.h + s.hmax - 1) / s.hmax);
        c.ch = static_cast<int>((std::uint64_t{s.height} * c.v + s.vmax - 1) / s.vmax);
        c.ringRows = 3 * c.v * 8;
        // Room for vector routines that read and write whole registers past the end.
        c.stride = static_cast<std::size_t>(c.bw) * 8 + 64;
    }
    return DecodeError::None;
}

DecodeError PickColour(State& s) {
    switch (s.ncomp) {
        case 1:
            s.colour = ColourModel::Grey;
            break;
        case 3:
            // JFIF allows nothing but YCbCr, whatever else the file says.
            if (s.jfif) {
                s.colour = ColourModel::YCbCr;
            } else if (s.adobe >= 0) {
                s.colour = s.adobe == 0 ? ColourModel::Rgb : ColourModel::YCbCr;
            } else if (s.comp[0].id == 'R' && s.comp[1].id == 'G' && s.comp[2].id == 'B') {
                s.colour = ColourModel::Rgb;
            } else {
                s.colour = ColourModel::YCbCr;
            }
            break;
        case 4:
            s.colour = s.adobe == 2 ? ColourModel::Ycck : ColourModel::Cmyk;
            break;
        default:
            return DecodeError::BadColour;
    }
    return DecodeError::None;
}

std::uint64_t State::WorkBytes() const {
    std::uint64_t n = sizeof(State);
    const std::uint64_t row = (std::uint64_t{width} + 128) & ~std::uint64_t{31};
    for (int i = 0; i < ncomp; ++i) {
        const Component& c = comp[i];
        n += std::uint64_t(c.ringRows) * c.stride + row;
        // The coefficients, and the DC ones apart, so that the scans of
        // them need not walk the whole picture's memory.
        if (!streaming) n += std::uint64_t(c.bw) * std::uint64_t(c.bh) * 65 * 2;
    }
    n += row * 2 * 2;  // the column sums of the triangle filter
    return n + 64;     // alignment
}

}  // namespace jpeg::detail
