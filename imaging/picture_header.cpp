/*
 * Finds out a picture's format, size and orientation from its bytes, so that a caller can judge it
 * before loading it. ReadPath opens a file and passes it to ReadFile, which decides how many bytes
 * are needed and gives them to Read for probing. Read can also be called directly on data in
 * memory. The sizes in the header are the stored ones; the upright sizes are worked out from them
 * and the orientation on request.
 */
#include "imaging/picture_header.h"

#include <algorithm>
#include <string>

#include "imaging/codecs/exif_orientation.h"
#include "imaging/codecs/png_decode.h"
#include "imaging/pixels/orientation.h"
#include "imaging/platform/source_file.h"

namespace picture_header {
namespace {

// The signature and IHDR with room for a few empty chunks before it.
constexpr std::size_t kPngHeadBytes = 4096;

}  // namespace

// Both stored sides are passed because a quarter turn swaps them: 4000 x 3000 turned by 90 degrees
// is 3000 wide.
std::uint32_t Facts::UprightWidth() const {
    return pixels::UprightSize(header.width, header.height, orientation).width;
}

std::uint32_t Facts::UprightHeight() const {
    return pixels::UprightSize(header.width, header.height, orientation).height;
}

std::string Facts::OverLimitText() const {
    return std::string(codec::FormatName(header.format)) + ": " + header.reason;
}

Facts Read(std::span<const std::uint8_t> data, const codec::ProbeSettings& settings) {
    Facts facts;
    facts.header = codec::ProbePicture(data, settings);
    // JPEG, or what the platform may take (a TIFF through GDI+).
    if (facts.header.format == codec::PictureFormat::Jpeg ||
        facts.header.format == codec::PictureFormat::Unknown) {
        const auto orientation = exif::ReadOrientation(data);
        // Without an orientation in the data the default in Facts stays.
        if (orientation) facts.orientation = orientation->value;
    }
    return facts;
}

// `whole` is filled only when the file is not a PNG, so a caller that wants the bytes afterwards
// must not count on it.
bool ReadFile(SourceFile& file, const codec::ProbeSettings& settings, Facts& facts,
              std::vector<std::uint8_t>& whole) {
    const std::uint64_t size = file.Size();
    std::uint8_t head[kPngHeadBytes];
    // The minimum is taken in 64 bits and narrowed afterwards, so a huge file cannot wrap to a
    // small count. A file of 1000 bytes is read as 1000, not 4096.
    const std::size_t headBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof head));
    if (!file.ReadAt(0, head, headBytes)) return false;
    if (png::HasSignature({head, headBytes})) {
        facts = Read({head, headBytes}, settings);
        return true;
    }
    // Other formats may keep their size or orientation far into the file, so the head is not
    // enough.
    if (!file.ReadAll(whole)) return false;
    facts = Read(whole, settings);
    return true;
}

std::optional<Facts> ReadPath(std::wstring_view path, bool useWide) {
    const std::unique_ptr<SourceFile> file = SourceFile::Open(path, useWide);
    if (!file) return std::nullopt;
    Facts facts;
    std::vector<std::uint8_t> whole;
    // Default probe settings apply here. A file that cannot be opened and one that cannot be read
    // both give an empty result.
    if (!ReadFile(*file, {}, facts, whole)) return std::nullopt;
    return facts;
}

}  // namespace picture_header
