// Pictures of other sizes than the slot's for the end-to-end tests of the
// fit, made with the engine: a phone-sized JPEG (the engine's own JPEG
// writer, an EXIF APP1 added after SOI), its twin stored on its side with
// orientation 6, a GIF, a PNG smaller than the slot's used region; and the
// slot picture they should give, worked out in the test process.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/jpeg_encode.h"
#include "imaging/pixels/fit.h"
#include "tests/unit/codecs/jpeg_builder.h"
#include "tools/driver/driver_win.h"

namespace fitpics {

using Bytes = std::vector<std::uint8_t>;

// The demo's 2048 x 768 slots show their 1280 x 480 top-left part.
constexpr std::uint32_t kSlotWidth = 2048, kSlotHeight = 768;
constexpr fit::Size kRegion{1280, 480};

// A detailed opaque picture: gradients, stripes and a mark in one corner
// that tells which way is up.
inline std::uint32_t Colour(int x, int y, int w, int h) {
    std::uint32_t r = static_cast<std::uint32_t>(x * 255 / w);
    std::uint32_t g = static_cast<std::uint32_t>(y * 255 / h);
    std::uint32_t b = ((x / 16 + y / 24) % 2) ? 200 : 60;
    if (x < w / 5 && y < h / 5) r = g = b = 250;  // top left
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// w x h upright; `sideways` stores it turned a quarter counter-clockwise
// (h x w), as a phone held on its side does, to be turned back by EXIF 6.
inline bool Draw(cAlphaDIB& dib, int w, int h, bool sideways = false) {
    const int sw = sideways ? h : w, sh = sideways ? w : h;
    if (!dib.InitializeDIB(sw, sh)) return false;
    for (int sy = 0; sy < sh; ++sy) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(dib.BitsPointer() + std::size_t(sh - 1 - sy) * sw * 4);
        for (int sx = 0; sx < sw; ++sx)
            row[sx] = sideways ? Colour(sh - 1 - sy, sx, w, h) : Colour(sx, sy, w, h);
    }
    dib.Alpha(NoAlpha);
    return true;
}

// The engine's JPEG writer, with an EXIF orientation when not 0.
inline bool WriteJpeg(const std::wstring& path, cAlphaDIB& dib, std::uint32_t orientation) {
    jpegtest::KeptBytes sink;
    const codec::PixelSpan pixels{dib.BitsPointer(), std::size_t(dib.Width()) * dib.Height() * 4,
                                  static_cast<std::uint32_t>(dib.Width()),
                                  static_cast<std::uint32_t>(dib.Height())};
    if (jpeg::Encode(pixels, {.quality = 90}, sink) != jpeg::Error::None) return false;
    const Bytes file = orientation != 0 ? jpegtest::Turned(sink.bytes, orientation) : sink.bytes;
    return driver::WriteFileBytes(path, std::string(file.begin(), file.end()));
}

// While it lives, Pennaway runs on a Windows whose picture object and GDI+
// read no JPEG: Wine's imaging codecs and GDI+ are switched off for
// Pennaway.exe alone (Wine's per-program DLL settings in the registry), so
// only the engine's own reader can read one.
class WithoutPlatformJpeg {
   public:
    WithoutPlatformJpeg() {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        // An empty setting: the DLL is not loaded at all.
        for (const wchar_t* dll : {L"windowscodecs", L"gdiplus"})
            RegSetValueExW(key, dll, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                           sizeof(wchar_t));
        RegCloseKey(key);
    }
    ~WithoutPlatformJpeg() { RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey); }
    WithoutPlatformJpeg(const WithoutPlatformJpeg&) = delete;
    WithoutPlatformJpeg& operator=(const WithoutPlatformJpeg&) = delete;

   private:
    static constexpr const wchar_t* kAppKey = L"Software\\Wine\\AppDefaults\\Pennaway.exe";
    static constexpr const wchar_t* kKey =
        L"Software\\Wine\\AppDefaults\\Pennaway.exe\\DllOverrides";
};

// A small arithmetic-coded JPEG by cjpeg (24 x 16, a fuzz seed): the
// engine's reader refuses it, Wine's picture object reads it.
inline std::wstring ArithmeticJpeg() {
    std::wstring path = L"Z:" PW_SOURCE_DIR "/tests/fuzz/corpus/jpeg/arithmetic.jpg";
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// The phone's picture (4032 x 3024 upright) as a JPEG, on its side or not.
inline bool PhoneJpeg(const std::wstring& path, bool sideways) {
    cAlphaDIB dib;
    return Draw(dib, 4032, 3024, sideways) && WriteJpeg(path, dib, sideways ? 6 : 1);
}

// The picture as the engine reads it for the intake, fitted to the slot by
// the fit routine as `placement` says: what the stored picture must hold.
inline std::vector<std::uint8_t> ExpectedSlot(const std::wstring& path,
                                              const fit::Placement& placement = {}) {
    cAlphaDIB dib;
    dib.ExifUpright(true);
    if (!dib.LoadPicture_File(path, 256, 256, false, 32)) return {};
    std::vector<std::uint8_t> slot(std::size_t{kSlotWidth} * kSlotHeight * 4);
    const auto w = static_cast<std::uint32_t>(dib.Width()),
               h = static_cast<std::uint32_t>(dib.Height());
    if (fit::FitToSlot({dib.BitsPointer(), std::size_t{w} * h * 4, w, h}, kRegion,
                       {slot.data(), slot.size(), kSlotWidth, kSlotHeight},
                       placement) != fit::Error::None)
        return {};
    return slot;
}

// The premultiplied pixels of a picture file as the engine reads it.
inline std::vector<std::uint8_t> Pixels(const std::wstring& path) {
    cAlphaDIB dib;
    if (!dib.LoadPicture_File(path, 256, 256, false, 32) || !dib.BitsPointer()) return {};
    return {dib.BitsPointer(), dib.BitsPointer() + std::size_t(dib.Width()) * dib.Height() * 4};
}

// Peak signal-to-noise ratio of two same-sized pixel buffers, in dB.
inline double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// A PNG whose header names w x h over a few bytes of image data: a reader
// that got past the header would find it damaged, so what is said of it
// comes from the header.
inline std::string PngNamingItsSize(std::uint32_t w, std::uint32_t h, std::uint8_t colourType) {
    cAlphaDIB dib;
    std::vector<std::uint8_t> png;
    if (!dib.InitializeDIB(1, 1) || !dib.SaveToStream_PNG(png) || png.size() < 33) return {};
    // The engine's 1 x 1 PNG with its IHDR's size and colour type changed
    // (its CRC is not looked at before the size).
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    png[24] = 8;
    png[25] = colourType;
    return std::string(png.begin(), png.end());
}

}  // namespace fitpics
