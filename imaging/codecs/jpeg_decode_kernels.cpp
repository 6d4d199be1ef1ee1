// Which of the JPEG reader's routines run: the best the processor has,
// unless a caller (the tests) pins another.
#include <atomic>

#include "imaging/codecs/jpeg_decode_internal.h"

namespace jpeg {

namespace detail {

namespace {

constexpr KernelSet kPlain = {IdctPlain, IdctPairPlain, YccPlain,     GreyPlain,
                              H2v1Plain, H2v2Plain,     NonzeroPlain, AcRefinePlain};
#if defined(__x86_64__)
constexpr KernelSet kSse2 = {IdctSse2,  IdctPairSse2, YccPlain,     GreyPlain,
                             H2v1Plain, H2v2Plain,    NonzeroPlain, AcRefinePlain};
constexpr KernelSet kAvx2 = {Idct16Avx2, IdctPairAvx2, YccAvx2,     GreyAvx2,
                             H2v1Avx2,   H2v2Avx2,     NonzeroAvx2, AcRefineAvx2};
#endif

Kernels Detect() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    // Every processor with AVX2 has BMI2 too, but a virtual one may say otherwise.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) return Kernels::Avx2;
    return Kernels::Sse2;
#else
    return Kernels::Plain;
#endif
}

std::atomic<int> g_active{-1};

Kernels Current() {
    int k = g_active.load(std::memory_order_relaxed);
    if (k < 0) {
        k = static_cast<int>(Detect());
        g_active.store(k, std::memory_order_relaxed);
    }
    return static_cast<Kernels>(k);
}

}  // namespace

const KernelSet& Active() {
#if defined(__x86_64__)
    switch (Current()) {
        case Kernels::Avx2:
            return kAvx2;
        case Kernels::Sse2:
            return kSse2;
        case Kernels::Plain:
            break;
    }
#endif
    return kPlain;
}

}  // namespace detail

Kernels BestKernels() {
    return detail::Detect();
}
Kernels ActiveKernels() {
    return detail::Current();
}

void UseKernels(Kernels k) {
    const Kernels best = BestKernels();
    if (static_cast<int>(k) > static_cast<int>(best)) k = best;
    detail::g_active.store(static_cast<int>(k), std::memory_order_relaxed);
}

}  // namespace jpeg
