// Builds small JPEG marker sequences and TIFF / EXIF data for the tests of
// the frame header and orientation readers, and for their fuzzers' seeds:
// segments with their length fields, frame headers, and TIFF headers with
// an IFD0 of chosen entries in either byte order; and an encoder's JPEG
// turned by an EXIF orientation.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/codecs/byte_sink.h"

namespace jpegtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline const Bytes kSoi = {0xFF, 0xD8};
inline const Bytes kEoi = {0xFF, 0xD9};

// FF, the marker, the length (payload + 2, or `length` when given), the payload.
inline Bytes Segment(std::uint8_t marker, const Bytes& payload,
                     std::optional<std::uint16_t> length = std::nullopt) {
    const std::uint16_t n = length.value_or(static_cast<std::uint16_t>(payload.size() + 2));
    Bytes out(4 + payload.size());
    out[0] = 0xFF;
    out[1] = marker;
    out[2] = static_cast<std::uint8_t>(n >> 8);
    out[3] = static_cast<std::uint8_t>(n);
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

inline Bytes App0Jfif() {
    return Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
}
inline Bytes Comment(const std::string& text) {
    return Segment(0xFE, Text(text));
}
// A quantization table of 64 ones.
inline Bytes Dqt() {
    Bytes p(65, 1);
    p[0] = 0;
    return Segment(0xDB, p);
}
// A frame header: precision, height, width, and `components` of 1 x 1
// sampling on table 0.
inline Bytes Frame(std::uint8_t marker, std::uint8_t precision, std::uint16_t width,
                   std::uint16_t height, std::uint8_t components) {
    Bytes p(6 + 3 * std::size_t{components});
    p[0] = precision;
    p[1] = static_cast<std::uint8_t>(height >> 8);
    p[2] = static_cast<std::uint8_t>(height);
    p[3] = static_cast<std::uint8_t>(width >> 8);
    p[4] = static_cast<std::uint8_t>(width);
    p[5] = components;
    for (std::size_t c = 0; c < components; ++c) {
        p[6 + 3 * c] = static_cast<std::uint8_t>(c + 1);  // identifier
        p[7 + 3 * c] = 0x11;                              // sampling 1 x 1
    }
    return Segment(marker, p);
}
// A DC table of one code (length 1, symbol 0).
inline Bytes Dht() {
    Bytes p(17, 0);
    p[1] = 1;
    p.push_back(0);
    return Segment(0xC4, p);
}
// A scan header of one component and a few bytes of entropy-coded data.
inline Bytes Scan() {
    return Join({Segment(0xDA, {1, 1, 0, 0, 63, 0}), {0x12, 0xFF, 0x00, 0x34}});
}
// A whole small baseline file around the frame header `frame`.
inline Bytes File(const Bytes& frame, const Bytes& beforeFrame = {}) {
    return Join({kSoi, App0Jfif(), beforeFrame, Dqt(), frame, Dht(), Scan(), kEoi});
}

// ---- TIFF and EXIF ----

enum : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4 };
constexpr std::uint16_t kOrientation = 0x0112;

struct Entry {
    std::uint16_t tag = kOrientation;
    std::uint16_t type = kShort;
    std::uint32_t count = 1;
    std::uint32_t value = 1;  // left-justified in the value field, by type
    std::optional<std::array<std::uint8_t, 4>> raw = {};  // the value field as it stands
};

struct Tiff {
    bool bigEndian = false;
    std::vector<Entry> entries = {};
    std::optional<std::uint32_t> ifdOffset = {};  // default: right after the header
    std::uint32_t nextIfd = 0;
    bool withNextIfd = true;  // the 4-byte next-IFD offset after the entries
    std::size_t padding = 0;  // bytes between the header and IFD0
};

inline void Put(Bytes& out, bool bigEndian, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        const int shift = bigEndian ? 8 * (n - 1 - i) : 8 * i;
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

inline Bytes Build(const Tiff& t) {
    Bytes out = t.bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    Put(out, t.bigEndian, 42, 2);
    Put(out, t.bigEndian, t.ifdOffset.value_or(static_cast<std::uint32_t>(8 + t.padding)), 4);
    out.insert(out.end(), t.padding, 0);
    Put(out, t.bigEndian, static_cast<std::uint32_t>(t.entries.size()), 2);
    for (const Entry& e : t.entries) {
        Put(out, t.bigEndian, e.tag, 2);
        Put(out, t.bigEndian, e.type, 2);
        Put(out, t.bigEndian, e.count, 4);
        if (e.raw) {
            out.insert(out.end(), e.raw->begin(), e.raw->end());
            continue;
        }
        const int n = e.type == kByte ? 1 : e.type == kLong ? 4 : 2;
        Put(out, t.bigEndian, e.value, n);
        out.insert(out.end(), 4 - n, 0);
    }
    if (t.withNextIfd) Put(out, t.bigEndian, t.nextIfd, 4);
    return out;
}

// An APP1 segment of "Exif\0\0" and the TIFF data.
inline Bytes ExifApp1(const Bytes& tiff) {
    Bytes p = {'E', 'x', 'i', 'f', 0, 0};
    p.insert(p.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, p);
}
inline Bytes Oriented(std::uint32_t value, bool bigEndian = false) {
    return Build({.bigEndian = bigEndian, .entries = {{.value = value}}});
}

// What an encoder hands over.
struct KeptBytes final : codec::ByteSink {
    Bytes bytes;
    bool Write(std::span<const std::uint8_t> b) override {
        bytes.assign(b.begin(), b.end());
        return true;
    }
};

// A JPEG file with an APP1 "Exif" segment of the orientation right after
// its SOI.
inline Bytes Turned(const Bytes& jpeg, std::uint32_t orientation) {
    return Join({kSoi, ExifApp1(Oriented(orientation)), Bytes(jpeg.begin() + 2, jpeg.end())});
}

}  // namespace jpegtest
