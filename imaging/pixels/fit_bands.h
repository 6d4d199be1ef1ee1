// Fit's bands: where a picture fitted whole leaves the region uncovered,
// the region shows the picture itself filling it, strongly blurred and
// slightly darkened (never a flat colour or black bars), as wallpaper
// setters do. The blur is made cheap: the picture is averaged down to a
// small grid (a few grid pixels to the blur's reach), blurred there by
// three box passes (close to a Gaussian) and drawn back up bilinearly.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/pixels/fit.h"

namespace fit {

class Bands {
   public:
    // Builds the grid for `picture` filling `region` (centred). False when
    // out of memory.
    bool Build(const ConstPixels& picture, Size region);

    // Prepares the columns of the region; false when out of memory.
    bool Columns();

    // Makes slot row `yFromTop` the current one (its grid rows blended);
    // Row then gives its band pixels.
    void Start(std::int32_t yFromTop);

    // The current row's band pixels, columns from .. end - 1, written at
    // out + 4 x column (the engine's BGRA premultiplied). Past the region
    // the band continues its edge.
    void Row(std::int32_t from, std::int32_t end, std::uint8_t* out) const;

    // The blur's spread (its standard deviation) in region pixels, and the
    // darkening, the colour's share kept.
    static double Spread(Size region) { return region.width / 20.0; }
    static constexpr float kDarken = 0.8f;

   private:
    Size region_;
    std::uint32_t width_ = 0, height_ = 0;  // the grid
    double step_ = 1;                       // region pixels to a grid pixel
    std::vector<float> grid_;               // width_ x height_ x 4, rows from the top
    std::vector<std::int32_t> x0_;          // per slot column: the grid column left of it
    std::vector<float> tx_;                 // and the right one's share
    std::vector<float> line_;               // the current row's grid row, darkened
};

}  // namespace fit
