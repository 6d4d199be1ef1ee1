// A block of a progressive refinement scan of AC coefficients: the plain
// and the AVX2 routines' shared source, compiled for each. The includer
// defines PW_REFINE_TARGET (a target attribute, or nothing); the copy has
// internal linkage, so that each keeps the instructions of its own target
// and inlines what it passes in: the rank selection, and how correction
// bits reach the coefficients.
#include "imaging/codecs/jpeg_decode_internal.h"

namespace jpeg::detail {

namespace {

// Correction bits, one for each coefficient of `nz` in order, each adding
// p1 away from zero (where that bit is not set already).
PW_REFINE_TARGET inline void Correct(BitReader& br, std::uint64_t nz, std::int16_t* coef, int p1) {
    for (; nz != 0; nz &= nz - 1) {
        if (br.count == 0) br.Refill();
        const bool bit = (br.buf >> 63) != 0;
        br.Skip(1);
        std::int16_t& c = coef[__builtin_ctzll(nz)];
        const int v = c;
        const int away = v >= 0 ? p1 : -p1;
        const int apply = static_cast<int>(bit) & static_cast<int>((v & p1) == 0);
        c = static_cast<std::int16_t>(v + (away & -apply));
    }
}

PW_REFINE_TARGET inline std::uint64_t Span(int from, int to) {  // bits from ... to, both included
    return (~std::uint64_t{0} << from) & (~std::uint64_t{0} >> (63 - to));
}

// A refinement scan's block, zigzag order. The coefficients already non-zero
// are found from a mask of them (`nz`) rather than one by one; select(zeros,
// r) keeps of `zeros` the bits from the one of rank r up; fix(br, mask, n,
// coef, p1) takes the n correction bits of the coefficients of `mask`
// (Correct, or one that gathers them for the whole block).
template <class Select, class Fix>
PW_REFINE_TARGET inline bool RefineBlockWith(BitReader& br, const HuffTable& ac, int ss, int se,
                                             int al, int& eobrun, std::int16_t* coef,
                                             std::uint64_t nz, Select select, Fix& fix) {
    const int p1 = 1 << al;
    int k = ss;
    if (eobrun == 0) {
        while (k <= se) {
            if (br.count < 32) br.Refill();
            // A short code with its sign bit in one look-up where they fit.
            const std::int32_t f = ac.fastAc[br.Peek(kFastBits)];
            int r, v = 0;
            if ((f & 0x80) == 0 && f != 0) {
                const int value = f >> 16;
                if (value != 1 && value != -1) return false;  // more than one magnitude bit
                br.Skip(f & 0xFF);
                r = (f >> 8) & 0xFF;
                v = value > 0 ? p1 : -p1;
            } else {
                const int rs = SymbolOf(br, ac, f);
                if (rs < 0) return false;
                r = rs >> 4;
                const int size = rs & 15;
                if (size != 0) {
                    if (size != 1) return false;
                    v = br.Take(1) ? p1 : -p1;
                } else if (r != 15) {
                    eobrun = 1 << r;
                    if (r != 0) eobrun += static_cast<int>(br.Take(r));
                    break;
                }
            }
            // Past r coefficients still zero, to the next zero one.
            const std::uint64_t zeros = select(~nz & Span(k, se), r);
            if (zeros == 0) {
                if (k <= se) {
                    const std::uint64_t mask = nz & Span(k, se);
                    fix(br, mask, __builtin_popcountll(mask), coef, p1);
                }
                // Zeros to the band's end: a new value lands just past it,
                // as common decoders take it.
                if (v != 0) coef[se < 63 ? se + 1 : 63] = static_cast<std::int16_t>(v);
                k = se + 1;
                break;
            }
            // Of the coefficients passed, r were zero: the rest take a
            // correction bit each (a count without a popcount on the way
            // from one code to the next).
            const int z = __builtin_ctzll(zeros);
            if (z > k) fix(br, nz & Span(k, z - 1), z - k - r, coef, p1);
            if (v != 0) {
                coef[z] = static_cast<std::int16_t>(v);
                nz |= std::uint64_t{1} << z;
            }
            k = z + 1;
        }
    }
    if (eobrun > 0) {
        if (k <= se) {
            const std::uint64_t mask = nz & Span(k, se);
            fix(br, mask, __builtin_popcountll(mask), coef, p1);
        }
        --eobrun;
    }
    return true;
}

template <class Select, class Fix>
PW_REFINE_TARGET inline bool RefineBlock(BitReader& reader, const HuffTable& ac, int ss, int se,
                                         int al, int& eobrun, std::int16_t* coef, std::uint64_t nz,
                                         Select select, Fix& fix) {
    // The reader's state and the run in registers for the block rather
    // than in memory behind references that every store might reach.
    BitReader br = reader;
    int run = eobrun;
    const bool ok = RefineBlockWith(br, ac, ss, se, al, run, coef, nz, select, fix);
    reader = br;
    eobrun = run;
    return ok;
}

}  // namespace

}  // namespace jpeg::detail
