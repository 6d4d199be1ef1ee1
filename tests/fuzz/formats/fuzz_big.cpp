// BIG: the directory reader on any input; every accepted archive is written
// again and must read back with the same names and data. The nested picture
// search runs on the same input.
#include <cstddef>
#include <cstdint>

#include "formats/big.h"
#include "formats/nested.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    big::Limits limits;
    limits.maxEntries = 4096;
    limits.maxLoadBytes = 4 << 20;

    auto dir = big::ReadDirectory(in, limits);
    if (dir) {
        unsigned sum = 0;
        for (const auto& e : dir->entries) {
            const auto bytes = big::EntryData(in, e);
            FUZZ_CHECK(bytes.size() == e.size);
            for (uint8_t b : bytes) sum += b;
        }
        (void)sum;
    }

    auto archive = big::Load(in, limits);
    FUZZ_CHECK(archive.ok() == dir.ok() || archive.error() == big::Error::TooLarge);
    if (archive) {
        // An edit like the tools make, named from the first entry if any.
        if (!archive->members.empty() && size % 3 == 0)
            big::Remove(*archive, archive->members.front().name);
        if (size % 5 == 0) big::Put(*archive, "data/new.fsh", {1, 2, 3});

        auto out = big::Write(*archive);
        FUZZ_CHECK(out.ok());
        auto back = big::ReadDirectory(*out, limits);
        FUZZ_CHECK(back.ok());
        FUZZ_CHECK(back->entries.size() == archive->members.size());
        FUZZ_CHECK(back->magic == archive->magic);
        for (size_t i = 0; i < back->entries.size(); ++i) {
            FUZZ_CHECK(back->entries[i].name == archive->members[i].name);
            const auto bytes = big::EntryData(*out, back->entries[i]);
            const auto& want = archive->members[i].data;
            FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), want.begin(), want.end()));
            FUZZ_CHECK(back->entries[i].offset % archive->alignment == 0);
        }
    }

    nested::Limits nestedLimits;
    nestedLimits.maxDepth = 4;
    nestedLimits.maxUnpackedBytes = 1 << 20;
    nestedLimits.maxTotalBytes = 16 << 20;
    nestedLimits.fsh.maxPixels = 1 << 18;
    nestedLimits.fsh.maxLoadBytes = 4 << 20;
    nestedLimits.fsh.maxUnpackedBytes = 1 << 20;
    (void)nested::FindFirstPicture(in, nestedLimits);
    return 0;
}
