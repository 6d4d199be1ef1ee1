// A 32-bit DIB section selected into a memory DC and filled with one value:
// the target the drawing tests draw onto and read back from.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "util/scoped_win.h"

namespace test_win {

class DcSurface {
   public:
    DcSurface(int width, int height, std::uint32_t fill) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap_ = scoped::Bitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0));
        bits = static_cast<std::uint32_t*>(p);
        for (int i = 0; bits != nullptr && i < w * h; ++i) bits[i] = fill;
        dc_ = scoped::MemoryDc(CreateCompatibleDC(nullptr));
        selection_.emplace(dc_.get(), bitmap_.get());
        dc = dc_.get();
    }
    // The 32-bit value at (x, y) from the top.
    std::uint32_t At(int x, int y) const {
        GdiFlush();
        return bits[(h - 1 - y) * w + x];
    }
    // Its red, green and blue only.
    std::uint32_t Rgb(int x, int y) const { return At(x, y) & 0xFFFFFF; }

    int w, h;
    HDC dc = nullptr;
    std::uint32_t* bits = nullptr;

   private:
    // Released in reverse: the selection undone, the DC, then the bitmap.
    scoped::Bitmap bitmap_;
    scoped::MemoryDc dc_;
    std::optional<scoped::Selection> selection_;
};

}  // namespace test_win
