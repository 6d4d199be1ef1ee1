// The WebP pictures the build made for the end-to-end tests
// (make-webp-pictures), and the reference decoder's RGBA of each, to hold
// what the engine reads from them against.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "tests/unit/codecs/test_paths.h"
#include "tools/driver/driver_win.h"

namespace webppics {

inline std::wstring Path(const std::string& name) {
    return testpaths::Wide(std::string(PW_WEBP_PICTURES) + "/" + name);
}

// The largest difference of any byte between the engine's premultiplied
// BGRA rows (bottom-up) and the reference's straight RGBA (a PAM, rows
// top-down) once premultiplied as the engine does; -1 when the sizes
// differ or the reference cannot be read.
inline int LargestDifference(const cAlphaDIB& dib, const std::string& pamName) {
    const std::optional<std::string> pam = driver::ReadFileBytes(Path(pamName));
    if (!pam) return -1;
    const std::size_t header = pam->find("ENDHDR\n");
    if (header == std::string::npos) return -1;
    const auto w = static_cast<std::size_t>(dib.Width()),
               h = static_cast<std::size_t>(dib.Height());
    const std::size_t start = header + 7;
    if (pam->size() - start != w * h * 4 || dib.BitsPointer() == nullptr) return -1;
    const auto* ref = reinterpret_cast<const std::uint8_t*>(pam->data() + start);
    int largest = 0;
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = dib.BitsPointer() + (h - 1 - y) * w * 4;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* r = ref + (y * w + x) * 4;
            const unsigned a = r[3];
            const unsigned want[4] = {(r[2] * a + 127) / 255, (r[1] * a + 127) / 255,
                                      (r[0] * a + 127) / 255, a};
            for (int c = 0; c < 4; ++c)
                largest = std::max(largest, std::abs(int(row[x * 4 + c]) - int(want[c])));
        }
    }
    return largest;
}

}  // namespace webppics
