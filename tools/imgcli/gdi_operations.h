// imgcli's operations that draw with GDI (text, regions). Natively they
// report that they need Windows.
#pragma once

#include <cstdint>
#include <string>

class cAlphaDIB;

namespace imgcli {

// Draws `text` at (x, y) in a `sizePx`-pixel Arial of `color` (0x00BBGGRR).
bool DrawTextOnto(cAlphaDIB& dib, const std::wstring& text, std::int32_t x, std::int32_t y,
                  std::int32_t color, std::int32_t sizePx, std::string& reason);

// Replaces the picture by its window region of `style`, opaque white inside
// and transparent outside.
bool RegionMask(cAlphaDIB& dib, std::int32_t style, std::string& reason);

}  // namespace imgcli
