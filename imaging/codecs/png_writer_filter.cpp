// Row filtering of the PNG writer (PNG §9, filter method 0) and the
// adaptive choice: per row the filter whose sum of absolute differences
// between each byte and its predictor is lowest, ties going to the later
// filter. The row above the first one counts as zeros.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/codecs/png_writer_encode.h"

namespace png_write {

namespace {

// PNG §9.4: the neighbour nearest to left + above - upper left, ties going
// to left, then above.
inline std::uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

void ApplyFilter(std::uint8_t type, const std::uint8_t* row, const std::uint8_t* above,
                 std::size_t n, unsigned bpp, std::uint8_t* out) {
    switch (type) {
        case kSub:
            std::memcpy(out, row, std::min<std::size_t>(bpp, n));
            for (std::size_t i = bpp; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
            break;
        case kUp:
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            break;
        case kAverage:
            for (std::size_t i = 0; i < bpp && i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
            for (std::size_t i = bpp; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + above[i]) >> 1));
            break;
        case kPaeth:
            // With left and upper left 0, the predictor is the byte above.
            for (std::size_t i = 0; i < bpp && i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            for (std::size_t i = bpp; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] -
                                                   Paeth(row[i - bpp], above[i], above[i - bpp]));
            break;
        default:
            std::memcpy(out, row, n);
            break;
    }
}

// Running sums are checked against the best every kStride bytes: a sum only
// grows, so stopping a little later changes no choice.
constexpr std::size_t kStride = 64;

// Sum of |byte - predictor| for one filter, or a value above `best` as soon
// as the sum passes it.
std::size_t Cost(std::uint8_t type, const std::uint8_t* row, const std::uint8_t* above,
                 std::size_t n, unsigned bpp, std::size_t best) {
    std::size_t sum = 0;
    std::size_t i = 0;
    auto lead = [&](auto predict) {
        for (; i < bpp && i < n; ++i)
            sum += static_cast<std::size_t>(std::abs(row[i] - predict(i)));
    };
    auto body = [&](auto predict) {
        while (i < n) {
            const std::size_t end = std::min(n, i + kStride);
            for (; i < end; ++i) sum += static_cast<std::size_t>(std::abs(row[i] - predict(i)));
            if (sum > best) return;
        }
    };
    switch (type) {
        case kNone:
            body([](std::size_t) { return 0; });
            break;
        case kSub:
            lead([](std::size_t) { return 0; });
            body([&](std::size_t k) { return static_cast<int>(row[k - bpp]); });
            break;
        case kUp:
            body([&](std::size_t k) { return static_cast<int>(above[k]); });
            break;
        case kAverage:
            lead([&](std::size_t k) { return above[k] >> 1; });
            body([&](std::size_t k) { return (row[k - bpp] + above[k]) >> 1; });
            break;
        case kPaeth:
            lead([&](std::size_t k) { return static_cast<int>(above[k]); });
            body([&](std::size_t k) {
                return static_cast<int>(Paeth(row[k - bpp], above[k], above[k - bpp]));
            });
            break;
    }
    return sum;
}

}  // namespace

std::uint8_t ChooseAdaptiveFilter(const std::uint8_t* row, const std::uint8_t* above,
                                  std::size_t rowBytes, unsigned bpp) {
    std::uint8_t chosen = kNone;
    std::size_t best = rowBytes * 254;
    const std::uint8_t last = above == nullptr ? kSub : kPaeth;
    for (std::uint8_t type = kNone; type <= last; ++type) {
        std::size_t cost = Cost(type, row, above, rowBytes, bpp, best);
        if (cost == 0) cost = 1;
        if (cost <= best) {
            best = cost;
            chosen = type;
        }
    }
    return chosen;
}

void FilterRows(std::span<const std::uint8_t> rows, std::size_t rowBytes, std::size_t height,
                unsigned bpp, std::int32_t strategy, std::uint8_t* out) {
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    std::uint8_t fixed = bpp == 1 ? kNone : kPaeth;
    if (strategy >= 1 && strategy <= 5) fixed = static_cast<std::uint8_t>(strategy - 1);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + y * rowBytes;
        const std::uint8_t* above = y == 0 ? nullptr : row - rowBytes;
        const std::uint8_t type =
            strategy == 6 ? ChooseAdaptiveFilter(row, above, rowBytes, bpp) : fixed;
        *out++ = type;
        ApplyFilter(type, row, above != nullptr ? above : zeros.data(), rowBytes, bpp, out);
        out += rowBytes;
    }
}

}  // namespace png_write
