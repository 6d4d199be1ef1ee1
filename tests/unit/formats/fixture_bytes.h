// Building byte fixtures field by field, so a test states each header field
// the way the format description lists it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Each appender returns the builder itself, so fields chain into one expression, and the
// conversion operator lets a finished chain stand where a byte vector is expected. The conversion
// copies, so a named builder keeps its bytes and can go on growing.
class Bytes {
   public:
    Bytes& u8(uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Bytes& le16(uint32_t v) { return le(v, 2); }
    Bytes& le24(uint32_t v) { return le(v, 3); }
    Bytes& le32(uint32_t v) { return le(v, 4); }
    Bytes& be24(uint32_t v) { return be(v, 3); }
    Bytes& be32(uint32_t v) { return be(v, 4); }
    Bytes& str(std::string_view s) {
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& cstr(std::string_view s) { return str(s).u8(0); }
    Bytes& raw(const std::vector<uint8_t>& v) {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    Bytes& zeros(size_t n) {
        b_.resize(b_.size() + n, 0);
        return *this;
    }
    // Takes the total size wanted, not a number of bytes to add; a size below the current one cuts
    // bytes off.
    Bytes& padTo(size_t size) {
        b_.resize(size, 0);
        return *this;
    }
    size_t size() const { return b_.size(); }
    std::vector<uint8_t> done() const { return b_; }
    operator std::vector<uint8_t>() const { return b_; }

   private:
    // Low byte first, and bits above the n bytes are dropped: le24(0x20) appends 20 00 00.
    Bytes& le(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& be(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> b_;
};

inline std::vector<uint8_t> Text(std::string_view s) {
    return {s.begin(), s.end()};
}
