// FSH: the container reader and every pixel decoder on any input. A file
// that reads is written again and must read back with the same entries, and
// every picture that decoded must decode the same; a picture put into it must
// come back unchanged. The last input byte picks the size of that picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/fsh.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    fsh::Limits limits;
    limits.maxEntries = 1024;
    limits.maxLoadBytes = 4 << 20;
    limits.maxPixels = 1 << 18;
    limits.maxUnpackedBytes = 1 << 20;

    auto file = fsh::Read(in, limits);
    if (!file) return 0;

    std::vector<std::vector<uint8_t>> decoded;  // empty where decoding failed
    for (size_t i = 0; i < file->entries.size(); ++i) {
        auto picture = fsh::DecodeEntry(*file, i, limits);
        decoded.push_back(picture ? picture->bgra : std::vector<uint8_t>{});
        for (const auto& block : file->entries[i].blocks)
            if (fsh::Classify(block.Id()) == fsh::BlockKind::Palette)
                (void)fsh::DecodePalette(block);
    }

    auto out = fsh::Write(*file);
    FUZZ_CHECK(out.ok());
    auto back = fsh::Read(*out, limits);
    FUZZ_CHECK(back.ok());
    FUZZ_CHECK(back->entries.size() == file->entries.size());
    for (size_t i = 0; i < back->entries.size(); ++i) {
        FUZZ_CHECK(back->entries[i].name == file->entries[i].name);
        FUZZ_CHECK(back->entries[i].blocks.size() == file->entries[i].blocks.size());
        if (decoded[i].empty()) continue;
        auto again = fsh::DecodeEntry(*back, i, limits);
        FUZZ_CHECK(again.ok() && again->bgra == decoded[i]);
    }

    // Replace the first entry's picture (or add one) the way glazier does.
    const uint32_t w = 1 + (size ? data[size - 1] % 9 : 0), h = 1 + (size ? data[0] % 5 : 0);
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 29 + size);
    const fsh::Name name =
        file->entries.empty() ? fsh::Name{'1', ' ', ' ', ' '} : file->entries[0].name;
    FUZZ_CHECK(fsh::ReplacePicture(*file, name, {w, h, px}) == fsh::Error::Ok);
    auto edited = fsh::Write(*file);
    FUZZ_CHECK(edited.ok());
    auto reread = fsh::Read(*edited, limits);
    FUZZ_CHECK(reread.ok());
    auto index = fsh::FindEntry(*reread, name);
    FUZZ_CHECK(index.has_value());
    auto picture = fsh::DecodeEntry(*reread, *index, limits);
    FUZZ_CHECK(picture.ok() && picture->bgra == px);
    return 0;
}
