// cICOparser: reads Windows icon and cursor data into a cAlphaDIB. It checks
// the file, picks the entry that best matches a wanted size and depth, and
// decodes it: PNG entries through the PNG reader, bitmap entries with their
// colour bits and masks. Without a target image it only checks the data, so
// that the properties can be read. On Windows it also turns an icon or
// cursor handle into an image. One reader serves one load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/codec_limits.h"
#include "imaging/codecs/ico_decode.h"
#include "imaging/codecs/png_decode.h"

class cAlphaDIB;

class cICOparser {
   public:
    // `limits` bound PNG entries (by default the engine's ceiling of
    // 67108863 pixels); bitmap entries are at most 256 x 256.
    explicit cICOparser(const codec::Limits& limits = {}) : limits_(limits) {}
    cICOparser(const cICOparser&) = delete;
    cICOparser& operator=(const cICOparser&) = delete;

    // True when the `streamLength` bytes from `streamOffset` (0: to the end)
    // are an icon or cursor file, even when decoding then fails (`cHost`
    // then holds no picture). With `cHost` null only the check runs. The
    // properties read the caller's bytes, which must outlive them.
    bool LoadStream(std::span<const std::uint8_t> inStream, std::int32_t desiredWidth,
                    std::int32_t desiredHeight, cAlphaDIB* cHost, std::size_t streamOffset,
                    std::size_t streamLength, std::int32_t icoBitDepth, std::uintptr_t GlobalToken);

#ifdef _WIN32
    // An icon or cursor handle (HICON / HCURSOR) into `cHost`; True when the
    // image was filled.
    bool ConvertstdPicTo32bpp(void* Handle, cAlphaDIB& cHost);
#endif

    // The properties; Index is 1-based. Out of range: 0 (False).
    std::int32_t IconCount() const {
        return static_cast<std::int32_t>(info_.entries.size());
    }
    std::int32_t Width(std::int32_t Index) const;
    std::int32_t Height(std::int32_t Index) const;
    std::int32_t bitDepth(std::int32_t Index) const;
    bool IsIconPNG(std::int32_t Index) const;
    std::int32_t ColorCount(std::int32_t Index) const;
    std::int64_t ColorByteOffset(std::int32_t Index) const;
    // 1 icon, 2 cursor; after a handle conversion 1 icon, 0 cursor.
    std::int32_t IconType() const {
        return info_.type;
    }

    // Why the last LoadStream gave no picture (None after a success).
    ico::Error LastError() const {
        return lastError_;
    }
    // The PNG reader's reason when a PNG entry gave no picture.
    png::Error LastPngError() const {
        return pngError_;
    }

   private:
    const ico::Entry* EntryAt(std::int32_t Index) const;

    codec::Limits limits_;
    std::span<const std::uint8_t> view_;
    ico::Info info_;
    ico::Error lastError_ = ico::Error::None;
    png::Error pngError_ = png::Error::None;
};
