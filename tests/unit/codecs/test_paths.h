// File paths for the tests: the build passes Unix paths; under Wine the same
// file is "Z:" followed by the path with backslashes.
#pragma once

#include <string>

#include "util/text.h"

namespace testpaths {

inline std::string Native(std::string unixPath) {
#ifdef _WIN32
    for (char& c : unixPath) {
        if (c == '/') c = '\\';
    }
    return "Z:" + unixPath;
#else
    return unixPath;
#endif
}

inline std::wstring Wide(const std::string& unixPath) {
    return text::WideFromUtf8(Native(unixPath));
}

inline std::string Corpus(const std::string& sub) {
    return std::string(PW_SOURCE_DIR) + "/../shared/corpus/" + sub;
}

}  // namespace testpaths
