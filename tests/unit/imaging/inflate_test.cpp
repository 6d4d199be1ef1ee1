// The built-in inflater: hand-made streams for each of its own decisions, and
// zlib's output across levels and strategies for everything else; streaming
// (input in pieces, output through a sliding window) gives what one buffer
// gives.
#include "imaging/codecs/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/imaging/deflate_bits.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using deflate_bits::Writer;
using inflater::Error;

Bytes Repeat(std::uint8_t b, std::size_t n) {
    return Bytes(n, b);
}

// The stream cut into pieces of the given sizes, in turn (the last size
// repeats); each piece is a copy of its own, so a read past it is caught.
class Pieces final : public inflater::Input {
   public:
    // The sizes must not be empty, since size() - 1 would wrap, and the last one must not be 0,
    // since it repeats and pos would never advance. A 0 earlier in the list would make an empty
    // piece, which looks like the end of the input.
    Pieces(const Bytes& stream, std::vector<std::size_t> sizes) {
        std::size_t pos = 0, i = 0;
        while (pos < stream.size()) {
            // With sizes {8192, 1, 3, 65536} the pieces are 8192, 1 and 3 bytes long, then 65536
            // each until the rest is shorter and is taken whole.
            const std::size_t n =
                std::min(sizes[std::min(i++, sizes.size() - 1)], stream.size() - pos);
            pieces_.emplace_back(stream.begin() + pos, stream.begin() + pos + n);
            pos += n;
        }
    }
    // An empty span tells the decoder that the input has ended, and further calls keep returning
    // it. The spans point into pieces_, so they stay valid as long as this object does.
    std::span<const std::uint8_t> Next() override {
        if (next_ == pieces_.size()) return {};
        return pieces_[next_++];
    }

   private:
    std::vector<Bytes> pieces_;
    std::size_t next_ = 0;
};

class Collect final : public inflater::Output {
   public:
    // The default limit can never be passed, so such a collector accepts everything.
    explicit Collect(std::size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
    bool Take(std::span<const std::uint8_t> bytes) override {
        // The bytes are copied because the decoder reuses its window for later output. They are
        // added before the limit is tested, so got also holds the piece that is refused.
        got.insert(got.end(), bytes.begin(), bytes.end());
        return got.size() <= stopAfter_;
    }
    Bytes got;

   private:
    std::size_t stopAfter_;
};

struct Streamed {
    inflater::Result result;
    Bytes output;
};

// The stream decoded in pieces through a window of `windowBytes`.
Streamed InflateInPieces(const Bytes& stream, std::vector<std::size_t> pieceSizes,
                         std::uint64_t capacity,
                         std::size_t windowBytes = inflater::kMinWindowBytes) {
    Pieces in(stream, std::move(pieceSizes));
    Collect out;
    // The window is the decoder's working memory, separate from the collected output. At the
    // default minimum size, longer outputs have to pass through it in several rounds.
    Bytes window(windowBytes);
    Streamed s;
    s.result = inflater::InflateStream(in, out, capacity, window);
    s.output = std::move(out.got);
    return s;
}

// Dynamic code lengths: literals 'A' and 'B' and end of block, with the given
// lengths; the literal/length alphabet is 257 long (no length codes).
Bytes LitLens(std::uint8_t a, std::uint8_t b, std::uint8_t eob) {
    // A length of 0 leaves a symbol without a code. Whether the rest form a complete code depends
    // on the sum of 1 / 2^length: lengths 1, 2, 2 give 1/2 + 1/4 + 1/4 = 1, while 2, 2, 2 reach
    // only 3/4 and 1, 1, 2 come to 5/4.
    Bytes l(257, 0);
    l['A'] = a;
    l['B'] = b;
    l[256] = eob;
    return l;
}
// Literal/length lengths with length symbol 257 (length 3) as well.
Bytes LitLensWithMatch() {
    // These lengths are complete too. Codes are handed out by length and then by symbol, so 'A' is
    // 0, end of block is 10 and symbol 257 is 11.
    Bytes l(258, 0);
    l['A'] = 1;
    l[256] = 2;
    l[257] = 2;
    return l;
}

struct Case {
    const char* name;
    // The stream is a function, so it is built when its case runs and not while the table is being
    // initialised.
    std::function<Bytes()> stream;
    std::size_t capacity;
    Error want;
    // For a failing case this stays empty and is not compared.
    Bytes output;  // expected output on success
};

const Case kCases[] = {
    {"one stored block",
     [] {
         Writer w;
         w.Stored(true, {1, 2, 3, 4, 5});
         return w.Take();
     },
     5,
     Error::None,
     {1, 2, 3, 4, 5}},
    {"empty stored block",
     [] {
         Writer w;
         w.Stored(true, {});
         return w.Take();
     },
     0,
     Error::None,
     {}},
    {"stored block after bits of a fixed block",
     [] {
         Writer w;
         w.Header(false, 1);
         // The fixed block takes 3 + 8 + 7 = 18 bits and the next block header brings it to 21. A
         // stored block's length starts on a byte boundary, so the decoder has to skip the last 3
         // bits of that byte and lose none of the whole bytes it has already read ahead.
         w.FixedLiterals({7});
         w.EndOfBlock();
         w.Stored(true, {8, 9});
         return w.Take();
     },
     3,
     Error::None,
     {7, 8, 9}},
    {"stored NLEN not the complement of LEN",
     [] {
         Writer w;
         // The last argument spoils the complement, while the length and the data themselves are
         // in order.
         w.Stored(true, {1, 2, 3}, false);
         return w.Take();
     },
     3,
     Error::StoredLength,
     {}},
    {"stored block longer than the input",
     [] {
         Writer w;
         w.Stored(true, {1, 2, 3});
         Bytes s = w.Take();
         // LEN still says 3, but only two data bytes are left.
         s.pop_back();
         return s;
     },
     3,
     Error::InputOverrun,
     {}},
    {"stored block header cut short",
     [] {
         Writer w;
         w.Stored(true, {1, 2, 3});
         Bytes s = w.Take();
         // Five bytes keep the two header bytes, the byte with the block header and LEN, and cut
         // off NLEN.
         s.resize(5);
         return s;
     },
     3,
     Error::InputOverrun,
     {}},
    {"stored block larger than the capacity",
     [] {
         Writer w;
         w.Stored(true, {1, 2, 3});
         return w.Take();
     },
     2,
     Error::OutputOverrun,
     {}},
    {"block type 3 first",
     [] {
         Writer w;
         // Deflate reserves block type 3, so it has no meaning a decoder could follow.
         w.Header(true, 3);
         return w.Take();
     },
     4,
     Error::BadBlockType,
     {}},
    {"block type 3 after a good block",
     [] {
         Writer w;
         w.Stored(false, {1});
         w.Header(true, 3);
         // The extra bits leave input after the bad type, so the failure cannot be put down to the
         // stream ending.
         w.Bits(0, 16);
         return w.Take();
     },
     4,
     Error::BadBlockType,
     {}},
    {"two fixed blocks",
     [] {
         Writer w;
         w.Header(false, 1);
         w.FixedLiterals({'a', 'b'});
         w.EndOfBlock();
         w.Header(true, 1);
         // Literals from 144 up have nine-bit codes in the fixed alphabet and the lower ones
         // eight, so 200 exercises the longer form.
         w.FixedLiterals({'c', 200});
         w.EndOfBlock();
         return w.Take();
     },
     4,
     Error::None,
     {'a', 'b', 'c', 200}},
    {"distance 1 length 10 after 65",
     [] {
         Writer w;
         w.Header(true, 1);
         w.FixedLiterals({65});
         // At distance 1 the match reads bytes it has just written, so a single 65 grows into 11.
         // Copying the source as one block would pick up bytes not yet produced.
         w.FixedShortMatch(10, 1);
         w.EndOfBlock();
         return w.Take();
     },
     11, Error::None, Repeat(65, 11)},
    {"overlapping match of period 3",
     [] {
         Writer w;
         w.Header(true, 1);
         w.FixedLiterals({1, 2, 3});
         // The match is longer than its distance, so the three bytes repeat and the copy ends
         // inside a period: 3 + 10 = 13 bytes, the last one a 1.
         w.FixedShortMatch(10, 3);
         w.EndOfBlock();
         return w.Take();
     },
     13,
     Error::None,
     {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1}},
    {"distance reaching before the output",
     [] {
         Writer w;
         w.Header(true, 1);
         w.FixedLiterals({1, 2});
         // Two bytes have been produced, so a distance of 3 points one byte before the start.
         w.FixedShortMatch(3, 3);
         w.EndOfBlock();
         return w.Take();
     },
     16,
     Error::DistanceTooFar,
     {}},
    {"match as the very first symbol",
     [] {
         Writer w;
         w.Header(true, 1);
         // With nothing produced yet, even the shortest distance is too long.
         w.FixedShortMatch(3, 1);
         w.EndOfBlock();
         return w.Take();
     },
     16,
     Error::DistanceTooFar,
     {}},
    {"length symbol 286",
     [] {
         Writer w;
         w.Header(true, 1);
         // The fixed code has a bit pattern for 286, but deflate gives it no length. The distance
         // and the end of block after it keep the input from running out first.
         w.FixedSymbol(286);
         w.FixedDistance(0);
         w.EndOfBlock();
         return w.Take();
     },
     300,
     Error::InvalidSymbol,
     {}},
    {"more output than the capacity",
     [] {
         Writer w;
         w.Header(true, 1);
         w.FixedLiterals({65});
         // The literal and the match need 1 + 10 = 11 bytes, one more than the capacity, so the
         // limit falls inside the match.
         w.FixedShortMatch(10, 1);
         w.EndOfBlock();
         return w.Take();
     },
     10,
     Error::OutputOverrun,
     {}},
    {"less output than the capacity",
     [] {
         Writer w;
         w.Header(true, 1);
         // The capacity is an upper limit and not the expected size: three bytes in a room of
         // eight are a success.
         w.FixedLiterals({1, 2, 3});
         w.EndOfBlock();
         return w.Take();
     },
     8,
     Error::None,
     {1, 2, 3}},
    {"header bytes not checked",
     [] {
         Writer w;
         w.Header(true, 1);
         w.FixedLiterals({5});
         w.EndOfBlock();
         Bytes s = w.Take();
         s[0] = 0xFF;  // not a deflate method, bad check bits, dictionary flag
         s[1] = 0xFF;
         return s;
     },
     1,
     Error::None,
     {5}},
    {"only the header",
     [] {
         return Bytes{0x78, 0x9C};
     },
     1,
     Error::InputOverrun,
     {}},
    {"one byte", [] { return Bytes{0x78}; }, 1, Error::InputOverrun, {}},
    {"nothing", [] { return Bytes{}; }, 1, Error::InputOverrun, {}},
    {"no final block",
     [] {
         Writer w;
         // The block itself is good, but it is not marked as final, so the decoder looks for
         // another one and finds the input at its end.
         w.Stored(false, {1});
         return w.Take();
     },
     4,
     Error::InputOverrun,
     {}},
    {"dynamic: first code-length symbol 16",
     [] {
         Writer w;
         // Symbol 16 repeats the previous code length, and at the first position there is none to
         // repeat.
         w.DynamicHeader(true, LitLens(1, 2, 2), {1}, true);
         return w.Take();
     },
     4,
     Error::BadRepeat,
     {}},
    {"dynamic: complete codes",
     [] {
         Writer w;
         w.DynamicHeader(true, LitLens(1, 2, 2), {1, 1});
         // A = 0, B = 10, end = 11
         w.Code(0, 1);
         // Code takes the value and then its number of bits, so 2 in two bits is the pattern 10,
         // which is B.
         w.Code(2, 2);
         w.Code(0, 1);
         w.Code(3, 2);
         return w.Take();
     },
     3,
     Error::None,
     {'A', 'B', 'A'}},
    {"dynamic: incomplete literal/length code",
     [] {
         Writer w;
         // Three codes of two bits leave the pattern 11 without a symbol. The table is refused
         // before any data is decoded, and the zero bits after it only keep the input long enough.
         w.DynamicHeader(true, LitLens(2, 2, 2), {1, 1});
         w.Bits(0, 16);
         return w.Take();
     },
     3,
     Error::BadCode,
     {}},
    {"dynamic: over-subscribed literal/length code",
     [] {
         Writer w;
         // Two one-bit codes already use up every pattern, so nothing is left for the two-bit one.
         w.DynamicHeader(true, LitLens(1, 1, 2), {1, 1});
         w.Bits(0, 16);
         return w.Take();
     },
     3,
     Error::BadCode,
     {}},
    {"dynamic: one one-bit distance code is accepted",
     [] {
         Writer w;
         // A lone distance code of one bit is incomplete, since half of its patterns are unused,
         // yet it is allowed as an exception.
         w.DynamicHeader(true, LitLensWithMatch(), {1});
         // A = 0, end = 10, length 3 = 11; distance symbol 0 = 0
         w.Code(0, 1);
         // One 'A' and a match of length 3 at distance 1 make the four bytes expected.
         w.Code(3, 2);
         w.Code(0, 1);
         w.Code(2, 2);
         return w.Take();
     },
     4, Error::None, Repeat('A', 4)},
    {"dynamic: the unused half of a one-bit distance code",
     [] {
         Writer w;
         w.DynamicHeader(true, LitLensWithMatch(), {1});
         w.Code(0, 1);
         w.Code(3, 2);
         // The only distance code is 0, so a 1 bit belongs to no symbol. The table is accepted,
         // and the error appears only when the unused pattern is read.
         w.Code(1, 1);
         w.Code(2, 2);
         return w.Take();
     },
     4,
     Error::InvalidSymbol,
     {}},
    {"dynamic: incomplete distance code of two symbols",
     [] {
         Writer w;
         // Two codes of two bits fill half of the code space. The exception for incomplete codes
         // covers a single one-bit code only.
         w.DynamicHeader(true, LitLensWithMatch(), {2, 2});
         w.Bits(0, 16);
         return w.Take();
     },
     4,
     Error::BadCode,
     {}},
    {"dynamic: no distance code at all",
     [] {
         Writer w;
         // The only distance length is 0. The table is refused even though the data is just an 'A'
         // and an end of block and would never use a distance.
         w.DynamicHeader(true, LitLens(1, 2, 2), {0});
         w.Code(0, 1);
         w.Code(3, 2);
         return w.Take();
     },
     4,
     Error::BadCode,
     {}},
};

class InflateCases : public ::testing::TestWithParam<Case> {};

TEST_P(InflateCases, DecodesAsDecided) {
    const Case& c = GetParam();
    const Bytes stream = c.stream();
    // The output sits between guard bytes; past what is produced and its
    // scratch, the output keeps its old contents.
    constexpr std::size_t kGuard = 16;
    // The capacity is surrounded by 16 marked bytes on each side, so a write outside it shows up
    // as a changed byte.
    Bytes buffer(c.capacity + 2 * kGuard, 0xA5);
    const inflater::Result r = inflater::Inflate(stream, {buffer.data() + kGuard, c.capacity});
    // Comparing names instead of enum values makes a failure readable.
    EXPECT_EQ(inflater::ErrorName(r.error), std::string(inflater::ErrorName(c.want)));
    // The second entry point decodes into the same buffer and has to report success exactly when
    // the case expects no error.
    EXPECT_EQ(inflater::InflateData(stream, buffer.data() + kGuard, c.capacity),
              c.want == Error::None);
    // The guards are checked after both calls, and for failing streams as well, since a decode
    // that stops with an error must also keep to its buffer.
    for (std::size_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(buffer[i], 0xA5);
        ASSERT_EQ(buffer[kGuard + c.capacity + i], 0xA5);
    }
    if (c.want == Error::None) {
        ASSERT_EQ(r.produced, c.output.size());
        EXPECT_EQ(Bytes(buffer.begin() + kGuard, buffer.begin() + kGuard + r.produced), c.output);
        // The decoder may scribble over up to kScratchBytes beyond what it produced, as long as it
        // stays within the capacity. When the capacity is smaller than that, the loop has nothing
        // to check.
        for (std::size_t i = kGuard + r.produced + inflater::kScratchBytes; i < kGuard + c.capacity;
             ++i)
            ASSERT_EQ(buffer[i], 0xA5);
    }
    // Streamed in one piece and byte by byte: the same answer.
    for (std::size_t piece : {stream.size() + 1, std::size_t{1}}) {
        // A size one above the stream's length yields the whole stream as one piece. Single bytes
        // make each code and length field that is longer than a byte cross from one piece to the
        // next.
        const Streamed st = InflateInPieces(stream, {piece}, c.capacity);
        EXPECT_EQ(inflater::ErrorName(st.result.error), std::string(inflater::ErrorName(c.want)))
            << "pieces of " << piece;
        if (c.want == Error::None) {
            EXPECT_EQ(st.output, c.output) << "pieces of " << piece;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, InflateCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can have.
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return n;
                         });

TEST(Inflate, DistanceSymbols30And31ReachPast32K) {
    // 40000 stored bytes, then a fixed block whose match uses distance symbol
    // 30 (32769, 14 extra bits 0) and then symbol 31 (49153 + extra 1 is too
    // far for 40003 bytes of output).
    Bytes data(40000);
    // The i / 251 term breaks the pattern: i * 7 alone repeats every 256 bytes, and a copy from a
    // distance wrong by a multiple of 256 would look right.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    Writer w;
    w.Stored(false, Bytes(data.begin(), data.begin() + 20000));
    w.Stored(false, Bytes(data.begin() + 20000, data.end()));
    w.Header(true, 1);
    w.FixedSymbol(257);  // length 3
    // Plain deflate does not use distance symbols 30 and 31. Deflate64 gives them 14 extra bits,
    // and the decoder is expected to read them that way.
    w.FixedDistance(30);
    w.Bits(0, 14);
    w.EndOfBlock();
    Bytes out(40003);
    inflater::Result r = inflater::Inflate(w.Take(), out);
    ASSERT_EQ(r.error, Error::None);
    ASSERT_EQ(r.produced, 40003u);
    // The copy starts at 40000 - 32769 = 7231.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out[40000 + i], data[40000 - 32769 + i]);

    Writer far;
    // Only 20000 bytes stand before this match, far fewer than the 49153 + 1 = 49154 it asks for.
    far.Stored(false, Bytes(data.begin(), data.begin() + 20000));
    far.Header(true, 1);
    far.FixedSymbol(257);
    far.FixedDistance(31);
    far.Bits(1, 14);
    far.EndOfBlock();
    EXPECT_EQ(inflater::Inflate(far.Take(), out).error, Error::DistanceTooFar);
}

TEST(InflateStream, MatchesReach64KBackAcrossSlidesOfTheWindow) {
    // 200000 stored bytes go through the smallest window several times; then
    // distance symbol 31 with all extra bits set reaches 65536 back.
    Bytes data(200000);
    // The data must not repeat regularly, or a wrong position in the window could still deliver
    // the right bytes.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    Writer w;
    // A stored block's length has 16 bits and cannot exceed 65535, so the data is split into four
    // blocks of 50000.
    for (std::size_t at = 0; at < data.size(); at += 50000)
        w.Stored(false, Bytes(data.begin() + at, data.begin() + at + 50000));
    w.Header(true, 1);
    w.FixedSymbol(285);  // length 258
    w.FixedDistance(31);
    w.Bits(16383, 14);  // 49153 + 16383 = 65536
    w.EndOfBlock();
    const Bytes stream = w.Take();
    Bytes flat(data.size() + 258);
    const inflater::Result r = inflater::Inflate(stream, flat);
    ASSERT_EQ(r.error, Error::None) << inflater::ErrorName(r.error);
    // The expected bytes start at 200000 - 65536 = 134464.
    for (std::size_t i = 0; i < 258; ++i) ASSERT_EQ(flat[200000 + i], data[200000 - 65536 + i]);
    for (std::size_t piece : {std::size_t{1}, std::size_t{8192}, stream.size()}) {
        // The window has its minimum size here, so the last 65536 bytes must survive each time its
        // contents are moved. If too little were kept, the match would copy the wrong bytes.
        const Streamed st = InflateInPieces(stream, {piece}, flat.size());
        ASSERT_EQ(st.result.error, Error::None) << piece;
        EXPECT_EQ(st.result.produced, flat.size());
        EXPECT_EQ(st.output, flat) << piece;
    }
}

TEST(InflateStream, ARefusedPieceStopsTheDecode) {
    Writer w;
    w.Stored(false, Bytes(50000, 3));
    w.Stored(true, Bytes(50000, 4));
    Pieces in(w.Take(), {7});
    // The two blocks hold 100000 bytes, so the collector refuses somewhere in the second one.
    Collect out(70000);
    Bytes window(inflater::kMinWindowBytes);
    // The capacity is exactly the full output, which rules out an overrun as the reason for
    // stopping.
    EXPECT_EQ(inflater::InflateStream(in, out, 100000, window).error, Error::Stopped);
    // A window smaller than both the minimum and the capacity is refused.
    Pieces again(Bytes{0x78, 0x9C}, {1});
    Bytes small(100);
    EXPECT_NE(inflater::InflateStream(again, out, 1000, small).error, Error::None);
}

// ---- zlib's output ----

Bytes Compress(const Bytes& data, int level, int strategy, bool withTrailer = true) {
    z_stream z{};
    // Window bits of 15 select a 32K window and the zlib wrapper, that is a two-byte header and a
    // four-byte Adler-32 trailer around the deflate data.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 9, strategy), Z_OK);
    // deflateBound gives the largest size the output can have, so a single deflate call with
    // Z_FINISH is enough to reach Z_STREAM_END.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    // zlib's next_in is not const by default, but deflate only reads from it.
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    // The last four bytes are the checksum, so the deflate data itself stays whole.
    if (!withTrailer) out.resize(out.size() - 4);
    return out;
}

Bytes PhotoRows(std::size_t width, std::size_t height) {
    // Smooth gradients with a little noise, each row led by a PNG filter byte.
    std::mt19937 rng(7);
    Bytes out;
    for (std::size_t y = 0; y < height; ++y) {
        // A row has 1 + 3 * width bytes, so 300 x 200 gives 200 * 901 = 180200 in all.
        out.push_back(static_cast<std::uint8_t>(y % 5));
        for (std::size_t x = 0; x < width; ++x) {
            out.push_back(static_cast<std::uint8_t>(x / 3 + y + rng() % 4));
            out.push_back(static_cast<std::uint8_t>(x * y / 97 + rng() % 3));
            out.push_back(static_cast<std::uint8_t>(200 - y / 2 + rng() % 5));
        }
    }
    return out;
}

std::vector<std::pair<const char*, Bytes>> Inputs() {
    // The seed is fixed and the raw generator values are used, so the inputs are the same on every
    // run and a failure can be repeated.
    std::mt19937 rng(1);
    Bytes random(300000);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());
    std::string text;
    const char* words[] = {"background ", "slot ", "picture ", "the ",
                           "of ",         "game ", "menu\r\n", "PNG "};
    while (text.size() < 200000) text += words[rng() % 8];
    Bytes repetitive;
    while (repetitive.size() < 500000) {
        // Long runs of three values lead to matches at distance 1 that are far longer than their
        // distance.
        const std::size_t run = 1 + rng() % 400;
        const std::uint8_t v = static_cast<std::uint8_t>(rng() % 3);
        repetitive.insert(repetitive.end(), run, v);
        // Each step copies the byte 2 to 7 places back, which mixes short periods into the runs.
        // The size test keeps the index in range, as the first run can be a single byte.
        for (unsigned period = 2; period < 8 && repetitive.size() > 16; ++period) {
            repetitive.push_back(repetitive[repetitive.size() - period]);
        }
    }
    // Compressible and incompressible stretches, so that stored blocks
    // follow Huffman blocks in the middle of large streams.
    Bytes mixed;
    // Text and random parts alternate, 3 * 50000 + 3 * 70000 = 360000 bytes.
    for (int part = 0; part < 6; ++part) {
        if (part % 2) {
            mixed.insert(mixed.end(), random.begin(), random.begin() + 70000);
        } else {
            mixed.insert(mixed.end(), text.begin(), text.begin() + 50000);
        }
    }
    // The order matters: the test with damaged streams skips the first three entries by index, so
    // a new entry at the front would change what it uses.
    return {
        {"empty", {}},
        {"mixed", mixed},
        {"tiny", {42}},
        {"short", {1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"random", random},
        {"text", Bytes(text.begin(), text.end())},
        {"repetitive", repetitive},
        {"zeros", Bytes(1 << 20, 0)},
        {"photo rows", PhotoRows(300, 200)},
    };
}

TEST(InflateAgainstZlib, SameBytesAtEveryLevelAndStrategy) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const auto& [name, data] : Inputs()) {
        // Level 0 makes zlib emit stored blocks only, while the others go from its fastest to its
        // most thorough search.
        for (int level : {0, 1, 6, 9}) {
            for (int strategy : strategies) {
                SCOPED_TRACE(std::string(name) + " level " + std::to_string(level) + " strategy " +
                             std::to_string(strategy));
                const Bytes z = Compress(data, level, strategy);
                // Room to spare and more input after the stream, so that it
                // ends inside the fast loop's reach: past the output and its
                // scratch, the buffer stays as it was.
                Bytes followed = z;
                followed.resize(z.size() + 64, 0x77);
                // The 400 spare bytes must be more than kScratchBytes, or the count further down
                // would have nothing to look at.
                Bytes out(data.size() + 400, 0xEE);
                const inflater::Result r = inflater::Inflate(followed, out);
                ASSERT_EQ(r.error, Error::None) << inflater::ErrorName(r.error);
                ASSERT_EQ(r.produced, data.size());
                ASSERT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
                // All bytes beyond the scratch area must still be 0xEE. A single one overwritten
                // makes the count too small.
                ASSERT_EQ(std::count(out.begin() + data.size() + inflater::kScratchBytes, out.end(),
                                     0xEE),
                          400 - static_cast<std::ptrdiff_t>(inflater::kScratchBytes));
                // Exactly the capacity, and without the Adler-32 trailer.
                Bytes exact(data.size());
                // Here there is no spare room for scratch, so the decoder has to finish the last
                // bytes without writing past the data.
                EXPECT_TRUE(inflater::InflateData(z, exact.data(), exact.size()));
                EXPECT_EQ(exact, data);
                // Success without the trailer shows that the checksum is not needed to accept a
                // stream.
                EXPECT_TRUE(inflater::InflateData(Compress(data, level, strategy, false),
                                                  exact.data(), exact.size()));
                // An empty input has no smaller capacity to try, and size() - 1 would wrap around.
                if (!data.empty()) {
                    Bytes shorter(data.size() - 1);
                    EXPECT_FALSE(inflater::InflateData(z, shorter.data(), shorter.size()));
                }
                // Streamed in IDAT-like pieces through the smallest window.
                const Streamed st = InflateInPieces(z, {8192, 1, 3, 65536}, data.size());
                ASSERT_EQ(st.result.error, Error::None) << inflater::ErrorName(st.result.error);
                ASSERT_EQ(st.output, data);
                if (!data.empty()) {
                    // One byte too little must be reported as a full output, not as a damaged
                    // stream.
                    EXPECT_EQ(InflateInPieces(z, {8192}, data.size() - 1).result.error,
                              Error::OutputOverrun);
                }
            }
        }
    }
}

TEST(InflateAgainstZlib, EveryCutBeforeTheTrailerFails) {
    Bytes data;
    // The remainder is taken first and then combined with i / 37, which keeps the 251-byte cycle
    // from repeating exactly.
    for (int i = 0; i < 3000; ++i) data.push_back(static_cast<std::uint8_t>(i % 251 ^ (i / 37)));
    for (int level : {0, 1, 9}) {
        const Bytes z = Compress(data, level, Z_DEFAULT_STRATEGY);
        Bytes out(data.size());
        // The cut runs from 0 to z.size() - 5, so at least the last byte of the deflate data is
        // always missing. The sum is compared because z.size() - 4 in unsigned arithmetic could
        // wrap.
        for (std::size_t cut = 0; cut + 4 < z.size(); ++cut) {
            // A copy of exactly `cut` bytes, so a read past it is caught.
            const Bytes part(z.begin(), z.begin() + cut);
            ASSERT_FALSE(inflater::InflateData(part, out.data(), out.size()))
                << "level " << level << " cut " << cut;
        }
        // With just the trailer removed the decode succeeds, which shows that the loop stopped
        // exactly at the boundary.
        EXPECT_TRUE(inflater::InflateData(Bytes(z.begin(), z.end() - 4), out.data(), out.size()));
    }
}

TEST(InflateAgainstZlib, DamagedStreamsStayInsideTheirBuffers) {
    std::mt19937 rng(99);
    const auto inputs = Inputs();
    for (int round = 0; round < 3000; ++round) {
        // Skipping the first three leaves six of the nine inputs, taken in turn from "short"
        // onwards.
        const Bytes& data = inputs[3 + round % (inputs.size() - 3)].second;
        // A prefix of 1 to 5000 bytes keeps 3000 rounds quick.
        const Bytes src(data.begin(),
                        data.begin() + std::min<std::size_t>(data.size(), 1 + rng() % 5000));
        // Odd rounds use zlib's own choice of block type and even rounds the fixed code, so both
        // kinds of block are damaged.
        Bytes z = Compress(src, 1 + static_cast<int>(rng() % 9),
                           round % 2 ? Z_DEFAULT_STRATEGY : Z_FIXED);
        // Up to four bits are flipped beyond the two header bytes, which the decoder does not
        // check. Two flips can cancel out or hit only the checksum, so a damaged stream may still
        // decode.
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f)
            z[2 + rng() % (z.size() - 2)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        // The new size lies between 2 and the old one, since 2 + (size - 2) is the largest result,
        // so the stream is never lengthened.
        if (rng() % 2) z.resize(2 + rng() % (z.size() - 1));
        // Two rounds in three leave 0 to 7 spare bytes, where the decoder works close to the end
        // of its buffer. The third leaves up to 599.
        const std::size_t capacity = src.size() + rng() % (round % 3 ? 8 : 600);
        Bytes out(capacity + 32, 0x5A);
        // The output starts 16 bytes into the buffer, with guard bytes before and after it.
        const inflater::Result r = inflater::Inflate(z, {out.data() + 16, capacity});
        for (std::size_t i = 0; i < 16; ++i) {
            ASSERT_EQ(out[i], 0x5A);
            ASSERT_EQ(out[16 + capacity + i], 0x5A);
        }
        // A stream with flipped bits can decode without an error to other data, so the result is
        // not compared with src, only kept within its limits.
        if (r.error == Error::None) {
            ASSERT_LE(r.produced, capacity);
            for (std::size_t i = 16 + r.produced + inflater::kScratchBytes; i < 16 + capacity; ++i)
                ASSERT_EQ(out[i], 0x5A);
        }
        // Streamed in random pieces: the same verdict and the same bytes.
        const Streamed st = InflateInPieces(z, {1 + rng() % 64, 1 + rng() % 3000}, capacity);
        // The same error is required, not just a failure in both, so the streaming decoder must
        // meet the damage at the same decision.
        ASSERT_EQ(st.result.error, r.error) << "round " << round;
        // After an error the bytes are not compared; only a complete output is required to match.
        if (r.error == Error::None) {
            ASSERT_EQ(st.output, Bytes(out.begin() + 16, out.begin() + 16 + r.produced));
        }
    }
}

}  // namespace
