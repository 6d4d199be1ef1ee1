// pw_demo_data CATALOGUE_DIR OUT_DIR: writes the demo install's generated
// files below OUT_DIR (game root layout) and, for the pictures that must be
// PNG, PAM files below OUT_DIR/../demo-pam with a list of what each becomes
// (sample pictures for the slots go to OUT_DIR/../demo-samples).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/demo_data/demo_data.h"

namespace fs = std::filesystem;

static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static bool Spill(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pw_demo_data CATALOGUE_DIR OUT_DIR\n");
        return 2;
    }
    const fs::path catalogue = argv[1], out = argv[2];
    const auto slots =
        demo_data::ParseCatalogue(Slurp(catalogue / "data.ini"), Slurp(catalogue / "name.ini"));
    if (slots.empty()) {
        std::fprintf(stderr, "pw_demo_data: no slots in %s\n", argv[1]);
        return 1;
    }
    const demo_data::Output data = demo_data::MakeDemoData(slots);
    for (const auto& file : data.files)
        if (!Spill(out / file.path, file.bytes)) return 1;
    const fs::path pam = out.parent_path() / "demo-pam";
    fs::create_directories(pam);
    std::ofstream list(pam / "list.txt");
    int n = 0;
    for (const auto& [target, image] : data.pngs) {
        const std::string name = std::to_string(n++) + ".pam";
        if (!Spill(pam / name, demo_data::ToPam(image))) return 1;
        // Sample pictures for the slots lie beside the install, not in it.
        const fs::path where = target.starts_with("samples/")
                                   ? out.parent_path() / "demo-samples" / target.substr(8)
                                   : out / target;
        list << fs::absolute(pam / name).string() << ' ' << fs::absolute(where).string() << '\n';
    }
    return list ? 0 : 1;
}
