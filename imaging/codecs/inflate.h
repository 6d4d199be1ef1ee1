// The built-in inflater: decodes a zlib stream (RFC 1950 around RFC 1951
// deflate data) either into one buffer of fixed capacity, or as a stream:
// input taken piece by piece (PNG's IDAT chunks, in place) and output handed
// on through a window that keeps only the history the matches may reach, so
// that a PNG decodes without its whole inflated data in memory.
//
// Its own choices, kept on purpose:
// - the two header bytes are skipped unchecked (no preset dictionary) and the
//   Adler-32 trailer is never read;
// - every Huffman code whose Kraft sum does not end at exactly zero is
//   refused, except one distance code of one bit (RFC 1951 3.2.7 allows it
//   and zlib accepts it);
// - distance symbols 30 and 31 stand for 32769 and 49153 plus 14 extra bits,
//   so a match may reach 65536 bytes back (the output start still bounds it);
// - the input is read in place and never past its end: a decode that needs a
//   bit beyond it fails;
// - the output is the decoder's to use up to its capacity: past the bytes
//   it produces it may leave up to kScratchBytes bytes of scratch (so that
//   a match is copied in whole blocks), and it never writes past the
//   capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace inflater {

enum class Error : std::uint8_t {
    None,
    InputOverrun,    // a bit beyond the end of the input was needed
    BadBlockType,    // block type 3
    StoredLength,    // a stored block's LEN is not the complement of its NLEN
    OutputOverrun,   // a write at or beyond the capacity
    BadCode,         // code lengths that over-subscribe or leave part of the code space
    BadRepeat,       // repeat code 16 with no previous length, or a repeat past the total
    InvalidSymbol,   // a bit pattern without a code, or length symbol 286 / 287
    DistanceTooFar,  // a match reaching before the start of the output
    Stopped,         // the receiver of the output refused it (its own error)
};

const char* ErrorName(Error e);

struct Result {
    Error error = Error::None;
    std::size_t produced = 0;  // bytes written from the start of the output
};

// Up to this many bytes past the produced ones may hold scratch after a
// decode into a buffer of fixed capacity.
inline constexpr std::size_t kScratchBytes = 32;

// Decodes the whole stream; on success `produced` bytes of `out` hold the data.
// Past them, up to kScratchBytes bytes of `out` may have changed; the rest is
// untouched.
Result Inflate(std::span<const std::uint8_t> zlibStream, std::span<std::uint8_t> out);

// The PNG reader's entry point: True when the final block ended without error.
bool InflateData(std::span<const std::uint8_t> input, std::uint8_t* output, std::size_t capacity);

// ---- streaming ----

// The farthest a match reaches back (distance symbol 31 with all extra bits).
inline constexpr std::size_t kHistoryBytes = 65536;
// The smallest window the streaming decoder works with.
inline constexpr std::size_t kMinWindowBytes = kHistoryBytes + 4096;

// The compressed data, piece after piece.
class Input {
   public:
    virtual ~Input() = default;
    // The next piece (valid until the next call), or an empty span at the end.
    virtual std::span<const std::uint8_t> Next() = 0;
};

// Where the inflated bytes go, in order, in pieces of any size.
class Output {
   public:
    virtual ~Output() = default;
    // False stops the decode (Error::Stopped).
    virtual bool Take(std::span<const std::uint8_t> bytes) = 0;
};

// Decodes the stream from `input`, handing every produced byte to `output`.
// `window` is scratch memory: at least kMinWindowBytes, or at least
// `capacity` (then nothing ever moves in it). Producing more than `capacity`
// bytes fails with OutputOverrun. `produced` counts the bytes handed on.
Result InflateStream(Input& input, Output& output, std::uint64_t capacity,
                     std::span<std::uint8_t> window);

}  // namespace inflater
