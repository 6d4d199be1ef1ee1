// How long the platform takes to decode a JPEG for the intake, by each of
// its two decoders, and the intake's other steps (medians of RUNS):
//   - the OLE picture object (the BMP reader's fallback, the loader's way),
//   - GDI+ (the loader's later fallback),
//   - the whole load as the intake does it (header, decode, EXIF turn),
//   - the fit to a 2048 x 768 slot's 1280 x 480 region, and the PNG of it.
// Run by hand under Wine: tests/e2e/measure-intake BUILD_DIR, or
//   wine build/windows/bin/bench_intake.exe PICTURE [RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/bmp_parser.h"
#include "imaging/gdiplus.h"
#include "imaging/pixels/fit.h"
#include "imaging/platform/source_file.h"
#include "util/scoped_win.h"

namespace {

double MedianSeconds(int runs, const std::function<bool()>& step, bool& ok) {
    std::vector<double> took;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ok = step() && ok;
        took.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(took.begin(), took.end());
    return took[took.size() / 2];
}

void Report(const char* what, int runs, const std::function<bool()>& step) {
    bool ok = true;
    const double s = MedianSeconds(runs, step, ok);
    std::printf("%-34s %8.3f s%s\n", what, s, ok ? "" : "  (failed)");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: bench_intake PICTURE [RUNS]\n");
        return 2;
    }
    const std::wstring path = argv[1];
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    const scoped::ComApartment com(COINIT_APARTMENTTHREADED);
    std::vector<std::uint8_t> bytes;
    {
        const auto file = SourceFile::Open(path, true);
        if (!file || !file->ReadAll(bytes)) {
            std::printf("cannot read the picture\n");
            return 1;
        }
    }
    cAlphaDIB image;
    Report("picture object (OLE)", runs,
           [&] { return bmp_platform::DecodeWithPlatform(bytes, 0, bytes.size(), image, 0); });
    const int oleWidth = image.Width(), oleHeight = image.Height();
    cGDIPlus bridge;
    Report("GDI+ (by file name)", runs, [&] { return bridge.LoadWithGdiPlus(path, {}, image, 0); });
    Report("GDI+ (from the bytes)", runs,
           [&] { return bridge.LoadWithGdiPlus({}, bytes, image, 0); });
    image.isGDIplusEnabled(true);
    image.ExifUpright(true);
    Report("the intake's load", runs,
           [&] { return image.LoadPicture_File(path, 256, 256, true, 32); });
    std::printf("sizes: picture object %dx%d, the load %dx%d\n", oleWidth, oleHeight, image.Width(),
                image.Height());
    cAlphaDIB slot;
    slot.InitializeDIB(2048, 768);
    const auto w = static_cast<std::uint32_t>(image.Width()),
               h = static_cast<std::uint32_t>(image.Height());
    Report("fit to 2048x768 (1280x480 used)", runs, [&] {
        return fit::FitToSlot({image.BitsPointer(), std::size_t{w} * h * 4, w, h}, {1280, 480},
                              {slot.BitsPointer(), std::size_t{2048} * 768 * 4, 2048, 768}) ==
               fit::Error::None;
    });
    std::vector<std::uint8_t> png;
    Report("the fitted picture as PNG", runs, [&] { return slot.SaveToStream_PNG(png); });
    return 0;
}
