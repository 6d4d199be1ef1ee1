// imgcli convert's picture operations (--grey, --resize, --tile, ...): read
// from the command line first, all of them, then applied in the order given
// to the loaded picture before it is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class cAlphaDIB;

namespace fit {
struct Placement;
}

namespace imgcli {

// One operation; false and a one-line reason when it could not be done.
using Operation = std::function<bool(cAlphaDIB& dib, std::string& reason)>;

enum class Parsed { Operation, NotAnOperation, BadValue };

// Reads operations one option at a time. Settings such as --text-color hold
// for the operations after them.
class OperationReader {
   public:
    // Reads the option at args[i] (and its value, moving i past it). On
    // BadValue `message` holds the one-line error.
    Parsed Read(const std::vector<std::wstring>& args, std::size_t& i,
                std::vector<Operation>& operations, std::string& message);

   private:
    std::int32_t textX_ = 0, textY_ = 0;
    std::int32_t textColor_ = 0;  // 0x00BBGGRR
    std::int32_t textSize_ = 16;  // pixels
    // The placement of the --fit just read, while --at and --zoom may
    // follow it; the operation holds it too.
    std::shared_ptr<fit::Placement> placed_;
};

// "RRGGBB" as a colour 0x00BBGGRR; false for anything else.
bool ParseColor(const std::wstring& text, std::int32_t& color);

// The operations' part of `imgcli --help`.
extern const char kOperationsHelp[];

}  // namespace imgcli
