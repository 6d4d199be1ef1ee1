// Windows pixel storage: a DIB section, and memory DCs to select it into for
// GDI drawing.
#include <windows.h>

#include "imaging/platform/dib_storage.h"

namespace dib_storage {

Section Create(std::int32_t width, std::int32_t height, Contents) {
    if (width <= 0 || height <= 0) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;  // positive: bottom-up rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    bi.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    // No device context: with RGB colours the section needs none, and
    // asking for the screen's would connect a program that never draws to
    // the display (under Wine a good part of a tool's run).
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp == nullptr || bits == nullptr) {
        if (bmp) DeleteObject(bmp);
        return {};
    }
    // Not marked zeroed: the system does not promise it, so a caller that
    // wants zeros still clears them.
    return {bmp, static_cast<std::uint8_t*>(bits)};
}

void Destroy(Section& section) {
    if (section.handle) DeleteObject(static_cast<HBITMAP>(section.handle));
    section = {};
}

Dc CreateMemoryDc() {
    // A null DC stands for the screen's, without connecting to the display.
    return CreateCompatibleDC(nullptr);
}

void DeleteMemoryDc(Dc dc) {
    if (dc) DeleteDC(static_cast<HDC>(dc));
}

Handle Select(Dc dc, Handle object) {
    if (dc == nullptr || object == nullptr) return nullptr;
    return SelectObject(static_cast<HDC>(dc), static_cast<HGDIOBJ>(object));
}

SystemVersion QuerySystemVersion() {
    // The extended record first; systems that do not know it take the plain one.
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex))) {
        return {ex.dwPlatformId, ex.dwMajorVersion, ex.dwMinorVersion, ex.wServicePackMajor};
    }
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    if (GetVersionExW(&plain))
        return {plain.dwPlatformId, plain.dwMajorVersion, plain.dwMinorVersion, 0};
#pragma GCC diagnostic pop
    return {};
}

}  // namespace dib_storage
