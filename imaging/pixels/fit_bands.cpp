#include "imaging/pixels/fit_bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace fit {

namespace {

// The grid is kept small whatever the region's shape.
constexpr std::uint64_t kMaxGridPixels = 1u << 20;
// Three box passes of radius r spread by sqrt(r·(r + 1)); a grid pixel of
// about spread / 2.45 makes r about 2, enough for a smooth Gaussian.
constexpr double kGridPixelsToSpread = 2.45;

// The picture pixels under each grid pixel along one axis: those whose
// centres it holds (a box average, so that every picture pixel counts and
// fine detail does not alias into the bands), or the nearest one where it
// holds none (a picture enlarged).
struct Span {
    std::uint32_t start = 0, count = 0;
};

std::vector<Span> Spans(std::uint32_t n, std::uint32_t cells, double scale, double edge) {
    std::vector<Span> spans(cells);
    const double last = n - 1.0;
    const auto firstCentreIn =
        [&](double cell) {  // the first pixel j with (j + 1/2)·s + edge >= cell
            return std::clamp(std::ceil((cell - edge) / scale - 0.5), 0.0, static_cast<double>(n));
        };
    for (std::uint32_t c = 0; c < cells; ++c) {
        const double from = firstCentreIn(c), to = firstCentreIn(c + 1.0);
        if (to > from) {
            spans[c] = {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)};
        } else {
            const double nearest = std::clamp(std::floor((c + 0.5 - edge) / scale), 0.0, last);
            spans[c] = {static_cast<std::uint32_t>(nearest), 1};
        }
    }
    return spans;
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

}  // namespace

bool Bands::Build(const ConstPixels& picture, Size region) try {
    const double spread = Spread(region);
    double step = std::max(1.0, std::floor(spread / kGridPixelsToSpread));
    const auto cells = [&](std::uint32_t side) {
        return static_cast<std::uint32_t>(std::ceil(side / step));
    };
    while (std::uint64_t{cells(region.width)} * cells(region.height) > kMaxGridPixels) step *= 2;
    step_ = step;
    region_ = region;
    width_ = cells(region.width);
    height_ = cells(region.height);

    // The picture filling the region, centred, in grid pixels.
    const double w = picture.width, h = picture.height;
    const double scale = std::max(region.width / w, region.height / h) / step;
    const double left = (region.width / step - w * scale) / 2;
    const double top = (region.height / step - h * scale) / 2;
    const std::vector<Span> cols = Spans(picture.width, width_, scale, left);
    const std::vector<Span> rows = Spans(picture.height, height_, scale, top);

    grid_.assign(std::size_t{width_} * height_ * 4, 0);
    // Column sums of a grid row's picture rows; 32 bits hold 2^24 rows of
    // bytes, more than a side may have.
    std::vector<std::uint32_t> sums(std::size_t{picture.width} * 4);
    for (std::uint32_t y = 0; y < height_; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const Span& r = rows[y];
        for (std::uint32_t k = 0; k < r.count; ++k) {
            const std::uint8_t* src =
                picture.bits +
                (std::size_t{picture.height} - 1 - (r.start + k)) * picture.width * 4;
            for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += src[i];
        }
        float* out = grid_.data() + std::size_t{y} * width_ * 4;
        for (std::uint32_t x = 0; x < width_; ++x) {
            const Span& c = cols[x];
            std::uint64_t cell[4] = {0, 0, 0, 0};
            for (std::uint32_t k = 0; k < c.count; ++k)
                for (int ch = 0; ch < 4; ++ch) cell[ch] += sums[std::size_t{c.start + k} * 4 + ch];
            const double count = static_cast<double>(r.count) * c.count;
            for (int ch = 0; ch < 4; ++ch)
                out[x * 4 + ch] = static_cast<float>(static_cast<double>(cell[ch]) / count);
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

bool Bands::Columns() try {
    x0_.resize(region_.width);
    tx_.resize(region_.width);
    line_.resize(std::size_t{width_} * 4);
    for (std::uint32_t x = 0; x < region_.width; ++x) {
        // Grid pixel X's centre lies at (X + 1/2)·step region pixels.
        const double at = std::clamp((x + 0.5) / step_ - 0.5, 0.0, width_ - 1.0);
        const auto left =
            std::min(static_cast<std::int32_t>(at), static_cast<std::int32_t>(width_) - 2);
        x0_[x] = std::max(left, 0);
        tx_[x] = static_cast<float>(at - x0_[x]);
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void Bands::Start(std::int32_t yFromTop) {
    const std::int32_t y = std::min(yFromTop, static_cast<std::int32_t>(region_.height) - 1);
    const double at = std::clamp((y + 0.5) / step_ - 0.5, 0.0, height_ - 1.0);
    const std::int32_t y0 = std::max(
        0, std::min(static_cast<std::int32_t>(at), static_cast<std::int32_t>(height_) - 2));
    const std::int32_t y1 = std::min(y0 + 1, static_cast<std::int32_t>(height_) - 1);
    const auto ty = static_cast<float>(at - y0);
    const float* upper = grid_.data() + static_cast<std::size_t>(y0) * width_ * 4;
    const float* lower = grid_.data() + static_cast<std::size_t>(y1) * width_ * 4;
    for (std::size_t i = 0; i < line_.size(); ++i) {
        const float v = upper[i] + (lower[i] - upper[i]) * ty;
        line_[i] = i % 4 == 3 ? v : v * kDarken;
    }
}

void Bands::Row(std::int32_t from, std::int32_t end, std::uint8_t* out) const {
    const std::int32_t inside = std::min(end, static_cast<std::int32_t>(region_.width));
    const std::size_t right = width_ > 1 ? 4 : 0;
    for (std::int32_t x = from; x < inside; ++x) {
        const float* a =
            line_.data() + static_cast<std::size_t>(x0_[static_cast<std::size_t>(x)]) * 4;
        const float t = tx_[static_cast<std::size_t>(x)];
        std::uint8_t* px = out + static_cast<std::size_t>(x) * 4;
        // The values lie within 0 .. 255: averages of bytes.
        const auto byte = [&](int ch) {
            return static_cast<std::uint8_t>(a[ch] + (a[right + ch] - a[ch]) * t + 0.5f);
        };
        px[3] = byte(3);
        px[0] = std::min(byte(0), px[3]);
        px[1] = std::min(byte(1), px[3]);
        px[2] = std::min(byte(2), px[3]);
    }
    if (inside < end && inside > 0) {
        Row(inside - 1, inside, out);
        for (std::int32_t x = std::max(from, inside); x < end; ++x)
            std::memcpy(out + static_cast<std::size_t>(x) * 4,
                        out + static_cast<std::size_t>(inside - 1) * 4, 4);
    }
}

}  // namespace fit
