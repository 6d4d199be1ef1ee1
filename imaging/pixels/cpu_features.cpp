// Processor features, asked of CPUID (and of the system's register saving)
// through the compiler's built-in check.
#include "imaging/pixels/cpu_features.h"

#include <algorithm>

namespace cpu {

namespace {

Level gLimit = Level::Avx512;

Level ProcessorLevel() {
    static const Level level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
            return Level::Avx512;
        if (__builtin_cpu_supports("avx2")) return Level::Avx2;
        return Level::Sse2;
    }();
    return level;
}

}  // namespace

Level Best() {
    return std::min(ProcessorLevel(), gLimit);
}

void LimitTo(Level level) {
    gLimit = level;
}

}  // namespace cpu
