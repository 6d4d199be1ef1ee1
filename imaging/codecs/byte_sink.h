// Where an encoder's file goes: handed over once, with every byte of it.
// The writer classes give their encoders one kind of sink (imaging's
// SaveTarget), the tests and fuzzers their own.
#pragma once

#include <cstdint>
#include <span>

namespace codec {

class ByteSink {
   public:
    virtual ~ByteSink() = default;
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace codec
