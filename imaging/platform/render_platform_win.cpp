// Render's Windows side: AlphaBlend from a picture lent as a DC, and the
// 24-bit copy of a device context's rectangle for the engine's own blend.
#include <windows.h>

#include "imaging/platform/render_platform.h"
#include "util/scoped_win.h"

namespace render_platform {

bool AlphaBlendDraw(dib_storage::Dc source, bool sourceHasAlpha, dib_storage::Dc target,
                    std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                    std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                    std::int32_t srcWidth, std::int32_t srcHeight, std::uint8_t constantAlpha,
                    bool halftone) {
    HDC dest = static_cast<HDC>(target);
    int previousMode = 0;
    // The mode belongs to the caller's DC, so the old one is kept and put back after the draw. A
    // return of 0 means the change failed and there is nothing to restore.
    if (halftone) previousMode = SetStretchBltMode(dest, HALFTONE);
    // The constant alpha scales the whole source, on top of any per-pixel alpha; 255 leaves the
    // per-pixel values as they are. AC_SRC_ALPHA expects colours already multiplied by their
    // alpha.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha,
                        static_cast<BYTE>(sourceHasAlpha ? AC_SRC_ALPHA : 0)};
    const BOOL ok = AlphaBlend(dest, destX, destY, destWidth, destHeight, static_cast<HDC>(source),
                               srcX, srcY, srcWidth, srcHeight, blend);
    if (halftone && previousMode != 0) SetStretchBltMode(dest, previousMode);
    return ok != FALSE;
}

bool BlendOntoDc(dib_storage::Dc dc, const render::Placement& p,
                 const std::function<void(const render::Target&)>& blend) {
    HDC target = static_cast<HDC>(dc);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const scoped::Bitmap section(CreateDIBSection(target, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section.get()) return false;
    const scoped::MemoryDc work(CreateCompatibleDC(target));
    if (!work.get()) return false;
    // Locals are destroyed in reverse order, so the selection ends before the DC and the bitmap
    // go; GDI does not delete a bitmap still selected into a DC.
    const scoped::Selection selected(work.get(), section.get());
    BitBlt(work.get(), 0, 0, p.width, p.height, target, p.destX, p.destY, SRCCOPY);
    // GDI may queue the copy, so it is flushed before `blend` touches the bits directly.
    GdiFlush();
    // DIB rows are padded to 4 bytes: a width of 5 gives 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes of which 15 hold pixels.
    const std::size_t stride = ((static_cast<std::size_t>(p.width) * 24 + 31) / 32) * 4;
    blend({static_cast<std::uint8_t*>(bits), p.width, p.height, stride, 3});
    return BitBlt(target, p.destX, p.destY, p.width, p.height, work.get(), 0, 0, SRCCOPY) != FALSE;
}

}  // namespace render_platform
