// Bounds-checked reading of little- and big-endian integers, shared by every
// decoder (the EA formats mix both; PNG is big-endian, BMP little-endian).
// Bounds are tested as `n > size - pos`, which cannot wrap. A read past the
// end yields 0 and sets a flag that stays set, so a parser can read a whole
// record and test once afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace util {

class ByteReader {
   public:
    explicit ByteReader(std::span<const uint8_t> data, size_t pos = 0)
        : data_(data), pos_(pos), failed_(pos > data.size()) {}

    uint8_t U8() { return Take(1) ? data_[pos_ - 1] : 0; }
    uint16_t U16LE() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U24LE() { return static_cast<uint32_t>(Le(3)); }
    uint32_t U32LE() { return static_cast<uint32_t>(Le(4)); }
    uint32_t U24BE() { return static_cast<uint32_t>(Be(3)); }
    uint32_t U32BE() { return static_cast<uint32_t>(Be(4)); }

    // The next n bytes, or an empty span (and the sticky flag) if fewer remain.
    std::span<const uint8_t> Bytes(size_t n) {
        if (!Take(n)) return {};
        return data_.subspan(pos_ - n, n);
    }
    void Skip(size_t n) { Take(n); }

    size_t Pos() const { return pos_; }
    size_t Remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    bool Failed() const { return failed_; }

   private:
    bool Take(size_t n) {
        if (failed_ || n > data_.size() - pos_) {
            failed_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }
    uint64_t Le(size_t n) {
        if (!Take(n)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t{data_[pos_ - n + i]} << (8 * i);
        return v;
    }
    uint64_t Be(size_t n) {
        if (!Take(n)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v = (v << 8) | data_[pos_ - n + i];
        return v;
    }

    std::span<const uint8_t> data_;
    size_t pos_;
    bool failed_;
};

// Appending integers to an output buffer, and patching them in place.
inline void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutBE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PatchLE(std::vector<uint8_t>& out, size_t pos, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PatchBE(std::vector<uint8_t>& out, size_t pos, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[pos + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

}  // namespace util
