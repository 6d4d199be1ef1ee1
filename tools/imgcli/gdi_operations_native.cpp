// The GDI operations in the portable build: not available.
#include "tools/imgcli/gdi_operations.h"

namespace imgcli {

bool DrawTextOnto(cAlphaDIB& /*dib*/, const std::wstring& /*text*/, std::int32_t /*x*/,
                  std::int32_t /*y*/, std::int32_t /*color*/, std::int32_t /*sizePx*/,
                  std::string& reason) {
    reason = "--text needs Windows";
    return false;
}

bool RegionMask(cAlphaDIB& /*dib*/, std::int32_t /*style*/, std::string& reason) {
    reason = "--region needs Windows";
    return false;
}

}  // namespace imgcli
