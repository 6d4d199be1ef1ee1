// The compression binding: which zlib DLL each user takes, and the calls of
// its exports through a cCdeclCall instance with the real zlib signatures.
// DLL names are always tried as "zlib1.dll", then "zlib.dll", each by its
// plain name (the program's folder first). Natively both names stand for
// the linked system zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imaging/platform/cdecl_call.h"

namespace zlib_binding {

inline constexpr std::string_view kDllNames[] = {"zlib1.dll", "zlib.dll"};

// The first of the two names whose DLL exports `function`; empty when none.
std::string FindDllExporting(std::string_view function);

// True when "zlib1.dll", else "zlib.dll", exports "crc32" (cAlphaDIB's
// isZlibEnabled).
bool IsZlibEnabled();

// The PNG writer's choice: "compress2" in either DLL, else "compress".
struct CompressChoice {
    std::string dll;  // empty: no zlib
    bool useCompress2 = false;
};
CompressChoice ChooseCompressor();

// Each call loads the DLL into `call` on first use; a DLL or export that is
// missing gives the cCdeclCall error. `status` is zlib's result (0 = success).
struct Crc32Result {
    std::optional<CdeclError> error;
    std::uint32_t crc = 0;
};
// `initial` continues an earlier CRC (0 starts one).
Crc32Result Crc32(cCdeclCall& call, std::string_view dll, std::span<const std::uint8_t> bytes,
                  std::uint32_t initial = 0);

struct StatusResult {
    std::optional<CdeclError> error;
    std::int32_t status = -1;
    std::size_t produced = 0;  // bytes written to the destination
};
StatusResult Uncompress(cCdeclCall& call, std::string_view dll, std::span<std::uint8_t> dest,
                        std::span<const std::uint8_t> source);
// "compress2" at level 9, or "compress" when `choice.useCompress2` is False.
StatusResult Compress(cCdeclCall& call, const CompressChoice& choice, std::span<std::uint8_t> dest,
                      std::span<const std::uint8_t> source);

}  // namespace zlib_binding
