// How long placing the picture on the preview takes, for a phone's photo
// (4032 x 3024) in a 2048 x 768 slot's 1280 x 480 region, with the preview
// box at 96 and at 192 dpi (medians of RUNS):
//   - the reduced copy, made once when placing starts,
//   - one drag step: the placement moved and the preview drawn from the
//     reduced copy (what the player waits on while dragging),
//   - one wheel step alike,
//   - the full-size placement made when the drag ends (without the PNG).
// Run by hand under Wine: wine build/windows/bin/bench_placing.exe [RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/placed_preview_win.h"
#include "imaging/pixels/fit.h"
#include "util/scoped_win.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Milliseconds of each of `runs` calls; `step` gets the call's number.
std::vector<double> Time(int runs, const std::function<bool(int)>& step, bool& ok) {
    std::vector<double> took;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ok = step(i) && ok;
        took.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return took;
}

void Report(const char* what, const std::vector<double>& ms, bool ok) {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-40s median %7.2f ms, slowest %7.2f ms%s\n", what, Median(ms), sorted.back(),
                ok ? "" : "  (failed)");
}

// The preview as the window makes it: a 32-bit top-down DIB section.
HBITMAP PreviewSection(SIZE box) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = box.cx;
    bi.bmiHeader.biHeight = -box.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 101;
    const fit::Size picture{4032, 3024}, slot{2048, 768}, region{1280, 480};
    // Gradients and stripes, opaque: detail for the filter to work on.
    std::vector<std::uint8_t> photo(std::size_t{picture.width} * picture.height * 4);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            std::uint8_t* p = photo.data() + (std::size_t{y} * picture.width + x) * 4;
            p[0] = ((x / 16 + y / 24) % 2) ? 200 : 60;
            p[1] = static_cast<std::uint8_t>(y * 255 / picture.height);
            p[2] = static_cast<std::uint8_t>(x * 255 / picture.width);
            p[3] = 255;
        }
    const fit::ConstPixels original{photo.data(), photo.size(), picture.width, picture.height};

    for (const UINT dpi : {96u, 192u}) {
        const SIZE box{MulDiv(367, dpi, 96), MulDiv(183, dpi, 96)};
        const placed_preview::Frame frame{slot, region, box};
        std::printf("preview box %ld x %ld (%u dpi):\n", box.cx, box.cy, dpi);
        bool ok = true;
        placed_preview::Reduced reduced;
        Report("  reduced copy",
               Time(
                   std::max(3, runs / 20),
                   [&](int) { return placed_preview::Reduce(original, frame, 2, reduced); }, ok),
               ok);
        std::printf("  (%u x %u)\n", reduced.size.width, reduced.size.height);
        scoped::Bitmap preview(PreviewSection(box));
        std::vector<std::uint8_t> work;
        // A drag up and down the picture's room, a box pixel at a time.
        fit::Placement shown;
        ok = true;
        Report("  drag step (move, draw)",
               Time(
                   runs,
                   [&](int i) {
                       const double dy = (i % 80) - 40;
                       shown =
                           fit::Moved(picture, region, {}, 0, placed_preview::ToRegionY(frame, dy));
                       return placed_preview::Draw(reduced, frame, shown, preview.get(), work);
                   },
                   ok),
               ok);
        fit::Placement zoomed;
        ok = true;
        Report("  wheel step (zoom, draw)",
               Time(
                   runs,
                   [&](int i) {
                       const double factor = (i / 8) % 2 ? 0.8 : 1.25;
                       zoomed = fit::Zoomed(picture, region, zoomed, factor,
                                            placed_preview::ToRegionX(frame, 100),
                                            placed_preview::ToRegionY(frame, 60));
                       return placed_preview::Draw(reduced, frame, zoomed, preview.get(), work);
                   },
                   ok),
               ok);
        fit::Placement fitted;
        fitted.mode = fit::Mode::Fit;
        ok = true;
        Report("  drag step, fit with its bands",
               Time(
                   runs,
                   [&](int i) {
                       const double dx = (i % 80) - 40;
                       const fit::Placement p = fit::Moved(picture, region, fitted,
                                                           placed_preview::ToRegionX(frame, dx), 0);
                       return placed_preview::Draw(reduced, frame, p, preview.get(), work);
                   },
                   ok),
               ok);
    }
    std::vector<std::uint8_t> full(std::size_t{slot.width} * slot.height * 4);
    bool ok = true;
    Report("full-size placement at the drag's end",
           Time(
               5,
               [&](int) {
                   return fit::FitToSlot(original, region,
                                         {full.data(), full.size(), slot.width, slot.height},
                                         fit::Placement{}) == fit::Error::None;
               },
               ok),
           ok);
    return 0;
}
