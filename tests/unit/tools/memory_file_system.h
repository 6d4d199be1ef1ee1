// An in-memory file system for the tools' runs: names match ignoring letter
// case as on Windows, pictures are stored decoded, and writes can be made to
// fail so that a refused run can be shown to leave every file as it was.
#pragma once

#include <map>
#include <string>

#include "formats/ascii_case.h"
#include "tools/suite/file_system.h"

namespace suite_test {

class MemoryFileSystem : public suite::FileSystem {
   public:
    std::map<std::string, std::vector<uint8_t>> files;  // keys lower-cased
    std::map<std::string, fsh::Picture> pictures;       // keys lower-cased
    bool failWrites = false;
    int writes = 0;

    void Add(const std::string& name, std::vector<uint8_t> bytes) {
        files[formats::LowerAscii(name)] = std::move(bytes);
    }
    void AddPicture(const std::string& name, fsh::Picture picture) {
        pictures[formats::LowerAscii(name)] = std::move(picture);
    }
    const std::vector<uint8_t>& At(const std::string& name) const {
        return files.at(formats::LowerAscii(name));
    }
    bool Has(const std::string& name) const { return files.count(formats::LowerAscii(name)) != 0; }

    bool Exists(const std::string& path) override { return Has(path); }
    std::optional<std::vector<uint8_t>> Read(const std::string& path, std::string& why) override {
        const auto it = files.find(formats::LowerAscii(path));
        if (it == files.end()) {
            why = "no such file";
            return std::nullopt;
        }
        return it->second;
    }
    bool Replace(const std::string& path, std::span<const uint8_t> bytes,
                 std::string& why) override {
        if (failWrites) {
            why = "disk full";
            return false;
        }
        ++writes;
        files[formats::LowerAscii(path)].assign(bytes.begin(), bytes.end());
        return true;
    }
    std::optional<fsh::Picture> ReadPicture(const std::string& path, std::string& why) override {
        const auto it = pictures.find(formats::LowerAscii(path));
        if (it == pictures.end()) {
            why = "not a picture";
            return std::nullopt;
        }
        return it->second;
    }
};

}  // namespace suite_test
