// What a benchmark's code allocates through operator new: a program that
// links held_memory.cpp counts every such allocation (the image object's
// pixels come from calloc or malloc and are not counted).
#pragma once

#include <cstddef>

namespace bench {

// Bytes held through operator new now.
std::size_t HeldBytes();
// Starts a new peak from what is held now, and returns that.
std::size_t StartPeak();
// The most held at once since the last StartPeak.
std::size_t PeakBytes();

}  // namespace bench
