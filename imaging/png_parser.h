// cPNGparser: reads one PNG into a cAlphaDIB. It answers two questions: is
// this a PNG (the result), and could it be decoded (whether the image holds a
// picture afterwards). GDI+ is tried first; otherwise the reader walks the
// chunks itself, inflates with zlib's uncompress through the compression
// binding and, where zlib is missing or refuses the data, with the built-in
// inflater. One reader serves one load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imaging/codecs/png_decode.h"
#include "imaging/platform/cdecl_call.h"

class cAlphaDIB;
class SourceFile;

class cPNGparser {
   public:
    // Search: zlib is looked up as "zlib1.dll", then "zlib.dll" (exporting
    // "uncompress"). None: the reader behaves as on a system without zlib (no
    // CRC is checked, the built-in inflater decodes).
    enum class ZlibLookup : std::uint8_t { Search, None };

    // `limits` bound what a decode may make; by default the image object's
    // ceiling of 67108863 pixels.
    explicit cPNGparser(ZlibLookup lookup = ZlibLookup::Search, const codec::Limits& limits = {})
        : lookup_(lookup), limits_(limits) {}
    cPNGparser(const cPNGparser&) = delete;
    cPNGparser& operator=(const cPNGparser&) = delete;

    // `file` is open for reading; the reader moves its position freely.
    bool LoadFile(SourceFile& file, std::wstring_view fileName, cAlphaDIB& dibClass,
                  std::uintptr_t globalToken);
    // The `streamLength` bytes from element `streamOffset` of `stream`, read in
    // place. A range that runs past the array is not a PNG.
    bool LoadStream(std::span<const std::uint8_t> stream, cAlphaDIB& dibClass,
                    std::size_t streamOffset, std::size_t streamLength, std::uintptr_t globalToken);

    // An error the compression binding raised during the last call: the call
    // then ended without an answer and the caller reports the error.
    const std::optional<CdeclError>& RaisedError() const { return raised_; }
    // Why the last decode gave no picture (None after a success).
    png::Error LastError() const { return lastError_; }
    // The zlib library used by the last decode; empty without zlib.
    const std::string& ZlibName() const { return zlibDll_; }

   private:
    bool Decode(png::ChunkSource& source, cAlphaDIB& dib);
    png::Error DecodeInto(png::ChunkSource& source, cAlphaDIB& dib);

    ZlibLookup lookup_;
    codec::Limits limits_;
    cCdeclCall zlib_;
    std::string zlibDll_;
    std::optional<CdeclError> raised_;
    png::Error lastError_ = png::Error::None;
};
