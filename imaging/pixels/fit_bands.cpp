#include "imaging/pixels/fit_bands.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace fit {

namespace {

// The grid is kept small whatever the region's shape.
constexpr std::uint64_t kMaxGridPixels = 1u << 20;
// Three box passes of radius r spread by sqrt(r·(r + 1)); a grid pixel of
// about spread / 2.45 makes r about 2, enough for a smooth Gaussian.
constexpr double kGridPixelsToSpread = 2.45;

// A grid pixel's share of the picture's pixels along one axis: an area
// average, so that every picture pixel counts (no aliasing of fine detail
// into the bands).
struct Span {
    std::uint32_t start = 0, count = 0;
    std::size_t offset = 0;
};

void Spans(std::uint32_t n, std::uint32_t cells, double scale, double edge,
           std::vector<Span>& spans, std::vector<float>& weights) {
    spans.resize(cells);
    const double side = n;
    for (std::uint32_t c = 0; c < cells; ++c) {
        const double lo = std::clamp((c - edge) / scale, 0.0, side);
        const double hi = std::clamp((c + 1 - edge) / scale, 0.0, side);
        Span& s = spans[c];
        s.offset = weights.size();
        if (hi - lo < 1e-9) {  // past the picture: its edge pixel
            s.start = static_cast<std::uint32_t>(std::min(lo, side - 1));
            s.count = 1;
            weights.push_back(1);
            continue;
        }
        const auto first = static_cast<std::uint32_t>(std::floor(lo));
        const auto last = std::min(n, static_cast<std::uint32_t>(std::ceil(hi)));
        s.start = first;
        s.count = last - first;
        for (std::uint32_t j = first; j < last; ++j)
            weights.push_back(static_cast<float>(
                (std::min<double>(hi, j + 1) - std::max<double>(lo, j)) / (hi - lo)));
    }
}

// One box pass of radius r along a line of `count` pixels `stride` floats
// apart, the line's ends continued; `scratch` holds a copy of the line.
void BoxPass(float* line, std::uint32_t count, std::size_t stride, int r,
             std::vector<float>& scratch) {
    scratch.resize(std::size_t{count} * 4);
    for (std::uint32_t i = 0; i < count; ++i)
        for (int ch = 0; ch < 4; ++ch) scratch[i * 4 + ch] = line[i * stride + ch];
    const auto at = [&](std::int64_t i, int ch) {
        return scratch[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, count - 1)) * 4 +
                       static_cast<std::size_t>(ch)];
    };
    const float share = 1.0f / static_cast<float>(2 * r + 1);
    for (int ch = 0; ch < 4; ++ch) {
        float sum = 0;
        for (std::int64_t i = -r; i <= r; ++i) sum += at(i, ch);
        for (std::int64_t i = 0; i < count; ++i) {
            line[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(ch)] = sum * share;
            sum += at(i + r + 1, ch) - at(i - r, ch);
        }
    }
}

std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}

}  // namespace

bool Bands::Build(const ConstPixels& picture, Size region) try {
    const double spread = Spread(region);
    double step = std::max(1.0, std::floor(spread / kGridPixelsToSpread));
    const auto cells = [&](std::uint32_t side) {
        return static_cast<std::uint32_t>(std::ceil(side / step));
    };
    while (std::uint64_t{cells(region.width)} * cells(region.height) > kMaxGridPixels) step *= 2;
    step_ = step;
    width_ = cells(region.width);
    height_ = cells(region.height);

    // The picture filling the region, centred, in grid pixels.
    const double w = picture.width, h = picture.height;
    const double scale = std::max(region.width / w, region.height / h) / step;
    const double left = (region.width / step - w * scale) / 2;
    const double top = (region.height / step - h * scale) / 2;
    std::vector<Span> cols, rows;
    std::vector<float> colWeights, rowWeights;
    Spans(picture.width, width_, scale, left, cols, colWeights);
    Spans(picture.height, height_, scale, top, rows, rowWeights);

    grid_.assign(std::size_t{width_} * height_ * 4, 0);
    std::vector<float> sums(std::size_t{picture.width} * 4);
    for (std::uint32_t y = 0; y < height_; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        const Span& r = rows[y];
        for (std::uint32_t k = 0; k < r.count; ++k) {
            const std::uint32_t fromTop = r.start + k;
            const std::uint8_t* src =
                picture.bits + (std::size_t{picture.height} - 1 - fromTop) * picture.width * 4;
            const float weight = rowWeights[r.offset + k];
            for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += weight * src[i];
        }
        float* out = grid_.data() + std::size_t{y} * width_ * 4;
        for (std::uint32_t x = 0; x < width_; ++x) {
            const Span& c = cols[x];
            for (std::uint32_t k = 0; k < c.count; ++k) {
                const float weight = colWeights[c.offset + k];
                const float* px = sums.data() + std::size_t{c.start + k} * 4;
                for (int ch = 0; ch < 4; ++ch) out[x * 4 + ch] += weight * px[ch];
            }
        }
    }

    // sqrt(r·(r + 1)) = the spread in grid pixels.
    const double inGrid = spread / step;
    const int radius =
        std::max(1, static_cast<int>(std::lround(std::sqrt(inGrid * inGrid + 0.25) - 0.5)));
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (std::uint32_t y = 0; y < height_; ++y)
            BoxPass(grid_.data() + std::size_t{y} * width_ * 4, width_, 4, radius, scratch);
        for (std::uint32_t x = 0; x < width_; ++x)
            BoxPass(grid_.data() + std::size_t{x} * 4, height_, std::size_t{width_} * 4, radius,
                    scratch);
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

bool Bands::Columns(std::uint32_t width) try {
    x0_.resize(width);
    tx_.resize(width);
    for (std::uint32_t x = 0; x < width; ++x) {
        // Grid pixel X's centre lies at (X + 1/2)·step region pixels.
        const double at = std::clamp((x + 0.5) / step_ - 0.5, 0.0, width_ - 1.0);
        const auto left =
            std::min(static_cast<std::int32_t>(at), static_cast<std::int32_t>(width_) - 2);
        x0_[x] = std::max(left, 0);
        tx_[x] = static_cast<std::uint16_t>(std::lround((at - x0_[x]) * 256));
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void Bands::Row(std::int32_t yFromTop, std::int32_t from, std::int32_t end,
                std::uint8_t* out) const {
    const double at = std::clamp((yFromTop + 0.5) / step_ - 0.5, 0.0, height_ - 1.0);
    const std::int32_t y0 = std::max(
        0, std::min(static_cast<std::int32_t>(at), static_cast<std::int32_t>(height_) - 2));
    const std::int32_t y1 = std::min(y0 + 1, static_cast<std::int32_t>(height_) - 1);
    const auto ty = static_cast<float>(at - y0);
    const float* upper = grid_.data() + static_cast<std::size_t>(y0) * width_ * 4;
    const float* lower = grid_.data() + static_cast<std::size_t>(y1) * width_ * 4;
    const std::size_t right = width_ > 1 ? 4 : 0;
    for (std::int32_t x = from; x < end; ++x) {
        const std::size_t i = static_cast<std::size_t>(x0_[static_cast<std::size_t>(x)]) * 4;
        const float tx = tx_[static_cast<std::size_t>(x)] / 256.0f;
        float v[4];
        for (int ch = 0; ch < 4; ++ch) {
            const float a = upper[i + ch] + (upper[i + right + ch] - upper[i + ch]) * tx;
            const float b = lower[i + ch] + (lower[i + right + ch] - lower[i + ch]) * tx;
            v[ch] = a + (b - a) * ty;
        }
        std::uint8_t* px = out + static_cast<std::size_t>(x) * 4;
        px[3] = Byte(v[3]);
        for (int ch = 0; ch < 3; ++ch) px[ch] = std::min(Byte(v[ch] * kDarken), px[3]);
    }
}

}  // namespace fit
