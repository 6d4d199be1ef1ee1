// Premultiplied colours back to straight ones, for the writers of formats
// that store straight alpha (PNG, GIF, TGA). The division rounds up:
// (c x 255 + a - 1) \ a is the one straight value that premultiplying again
// (straight x a \ 255, truncated, as every reader of the engine does) turns
// back into the stored component, so a picture survives any number of saves
// and loads unchanged.
#pragma once

#include <array>
#include <cstdint>

namespace straight_alpha {

// ceil(2^32 / a): for n below 2^16, (n x that) >> 32 is exactly n \ a, since
// n x (a x ceil(2^32 / a) - 2^32) stays below 2^32.
inline constexpr std::array<std::uint64_t, 256> kReciprocal = [] {
    std::array<std::uint64_t, 256> r{};
    for (std::uint64_t a = 1; a < 256; ++a) r[a] = ((std::uint64_t{1} << 32) + a - 1) / a;
    return r;
}();

// Straight colour of premultiplied component `c` under alpha `a` (1 to 255);
// false when the component exceeds its alpha (no byte would do).
inline bool Unpremultiply(std::uint8_t c, std::uint8_t a, std::uint8_t& out) {
    if (c > a || a == 0) return false;
    out = static_cast<std::uint8_t>(((c * 255u + a - 1) * kReciprocal[a]) >> 32);
    return true;
}

// The same for pixels that may break the premultiplied rule: a component
// above its alpha gives 255.
inline std::uint8_t StraightClamped(std::uint8_t c, std::uint8_t a) {
    std::uint8_t out = 255;
    return Unpremultiply(c, a, out) ? out : std::uint8_t{255};
}

}  // namespace straight_alpha
