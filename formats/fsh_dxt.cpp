// S3TC decoding as the DirectX block compression formats define it: DXT1
// switches to three colours plus transparent black when colour0 <= colour1;
// DXT3 and DXT5 always use the four-colour mode.
#include "formats/fsh_dxt.h"

#include "formats/fsh.h"

namespace fsh {

namespace {

// Decodes DXT levels block by block. DecodeDxtLevel finds each 4x4 block by its row and column,
// and ColourBlock fills 16 texels from it. For the two formats with an alpha half, ExplicitAlpha
// or InterpolatedAlpha then overwrites the alpha of those texels, so it has to run after
// ColourBlock. Only texels inside the image are copied out. No state outlives a call.
struct Bgra {
    uint8_t b, g, r, a;
};

Bgra Expand565(uint16_t c) {
    const uint8_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return {static_cast<uint8_t>((b << 3) | (b >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
            static_cast<uint8_t>((r << 3) | (r >> 2)), 255};
}

uint8_t Mix(uint8_t a, uint8_t b, int wa, int wb) {
    // Adding half of the weight sum before dividing rounds to nearest: 255 and 0 weighted 2:1 give
    // (510 + 1) / 3 = 170.
    return static_cast<uint8_t>((a * wa + b * wb + (wa + wb) / 2) / (wa + wb));
}

Bgra MixColour(Bgra x, Bgra y, int wx, int wy) {
    return {Mix(x.b, y.b, wx, wy), Mix(x.g, y.g, wx, wy), Mix(x.r, y.r, wx, wy), 255};
}

// The 16 texels of a colour block, row by row.
void ColourBlock(const uint8_t* p, bool allowTransparent, Bgra out[16]) {
    const uint16_t c0 = p[0] | (p[1] << 8), c1 = p[2] | (p[3] << 8);
    Bgra palette[4];
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    // The raw 16-bit values are compared, not the expanded colours, because their order is how a
    // DXT1 block selects its mode.
    if (c0 > c1 || !allowTransparent) {
        palette[2] = MixColour(palette[0], palette[1], 2, 1);
        palette[3] = MixColour(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = MixColour(palette[0], palette[1], 1, 1);
        palette[3] = {0, 0, 0, 0};
    }
    // p[7] is widened first because shifting it by 24 as an int could reach the sign bit. Texel 0
    // takes the lowest two bits.
    const uint32_t bits = p[4] | (p[5] << 8) | (p[6] << 16) | (uint32_t{p[7]} << 24);
    for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

void ExplicitAlpha(const uint8_t* p, Bgra texels[16]) {
    for (int i = 0; i < 16; ++i) {
        // The low nibble comes first: a byte 0xA3 gives 3 * 17 = 51 to the left texel and 10 * 17
        // = 170 to the next.
        const uint8_t nibble = (p[i / 2] >> (4 * (i & 1))) & 0x0F;
        texels[i].a = static_cast<uint8_t>(nibble * 17);
    }
}

void InterpolatedAlpha(const uint8_t* p, Bgra texels[16]) {
    const uint8_t a0 = p[0], a1 = p[1];
    uint8_t table[8] = {a0, a1};
    // The order of the endpoints picks the table. 200 and 60 give six steps between them, the
    // first (1200 + 60 + 3) / 7 = 180; 50 and 200 give four, 80 to 170, plus fixed 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) table[i + 1] = Mix(a0, a1, 7 - i, i);
    } else {
        for (int i = 1; i < 5; ++i) table[i + 1] = Mix(a0, a1, 5 - i, i);
        table[6] = 0;
        table[7] = 255;
    }
    // The 48 index bits are joined first because a 3-bit index can straddle bytes: texel 2 uses
    // bits 6 to 8.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t{p[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i) texels[i].a = table[(bits >> (3 * i)) & 7];
}

}  // namespace

void DecodeDxtLevel(uint8_t code, uint32_t width, uint32_t height, std::span<const uint8_t> data,
                    std::span<uint8_t> bgra) {
    const size_t blockBytes = code == kDxt1 ? 8 : 16;
    const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* p = data.data() + (size_t{by} * blocksWide + bx) * blockBytes;
            Bgra texels[16];
            if (code == kDxt1) {
                ColourBlock(p, true, texels);
            } else {
                ColourBlock(p + 8, false, texels);
                if (code == kDxt3)
                    ExplicitAlpha(p, texels);
                else
                    InterpolatedAlpha(p, texels);
            }
            // Blocks on the right and bottom edge may stick out of the image.
            for (uint32_t ty = 0; ty < 4 && by * 4 + ty < height; ++ty) {
                for (uint32_t tx = 0; tx < 4 && bx * 4 + tx < width; ++tx) {
                    const Bgra t = texels[ty * 4 + tx];
                    uint8_t* q = bgra.data() + ((size_t{by} * 4 + ty) * width + bx * 4 + tx) * 4;
                    q[0] = t.b;
                    q[1] = t.g;
                    q[2] = t.r;
                    q[3] = t.a;
                }
            }
        }
    }
}

}  // namespace fsh
