// What the processor offers beyond the x86-64 baseline (SSE2), asked once.
// The pixel loops use SSE2 everywhere and wider code only where it is there.
#pragma once

namespace cpu {

enum class Level {
    Sse2,    // the x86-64 baseline
    Avx2,    // 256-bit integer vectors
    Avx512,  // AVX-512 F and BW: 512-bit vectors of bytes and words
};

// The widest level the processor has, its registers saved by the system,
// within the limit set by LimitTo.
Level Best();

// Lets tests run the narrower loops on any machine (Avx512 lifts the limit).
void LimitTo(Level level);

}  // namespace cpu
