// Small pictures for the engine's tests: pixels given top row first as
// 0xAARRGGBB values (premultiplied), read and written the same way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/alpha_dib.h"

namespace pictures {

using Pixels = std::vector<std::uint32_t>;

inline void Fill(cAlphaDIB& dib, int w, int h, const Pixels& px, std::int32_t alpha = GradedAlpha) {
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    for (int y = 0; y < h; ++y)
        std::memcpy(dib.BitsPointer() + static_cast<std::size_t>(h - 1 - y) * w * 4,
                    &px[static_cast<std::size_t>(y) * w], static_cast<std::size_t>(w) * 4);
    dib.Alpha(alpha);
}

inline std::uint32_t Px(const cAlphaDIB& dib, int x, int y) {
    std::uint32_t v;
    std::memcpy(
        &v,
        dib.BitsPointer() + (static_cast<std::size_t>(dib.Height() - 1 - y) * dib.Width() + x) * 4,
        4);
    return v;
}

inline void SetPx(cAlphaDIB& dib, int x, int y, std::uint32_t v) {
    std::memcpy(
        dib.BitsPointer() + (static_cast<std::size_t>(dib.Height() - 1 - y) * dib.Width() + x) * 4,
        &v, 4);
}

inline Pixels All(const cAlphaDIB& dib) {
    Pixels out;
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x) out.push_back(Px(dib, x, y));
    return out;
}

// A picture of distinct pixels, some of them partly or fully transparent.
inline Pixels Varied(int w, int h) {
    Pixels px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = (x + y) % 5 == 4 ? 0 : (x * 3 + y) % 4 == 3 ? 128 : 255;
            const std::uint32_t r = (x * 37 + y * 11) % 256 * a / 255;
            const std::uint32_t g = (x * 5 + y * 53) % 256 * a / 255;
            const std::uint32_t b = (x * 91 + y * 7 + 13) % 256 * a / 255;
            px.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return px;
}

}  // namespace pictures
