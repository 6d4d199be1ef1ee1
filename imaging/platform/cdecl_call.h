// cCdeclCall: calls C-convention exports of a DLL found at run time by name
// (the engine's only use: zlib). The instance keeps the loaded DLL, the last
// DLL and function names and the last function's address, and frees the DLL
// when it ends. Calls go through typed function pointers; no code is
// generated at run time. Errors are returned, carrying the number, source
// and description that callers show.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "imaging/platform/dynamic_library.h"

struct CdeclError {
    std::uint32_t number = 0;  // 0x80040000 + n
    std::string source;        // "cCdeclCall." + member
    std::string description;
};

// Result kinds of CallFunc / CallPointer.
enum CdeclReturnType : std::int32_t {
    kReturnByte = 0,
    kReturnInteger = 1,   // 16-bit
    kReturnLong = 2,      // 32-bit: every zlib call of the engine
    kReturnCurrency = 3,  // 64-bit integer read as a fixed-point value with 4 decimals
    kReturnSingle = 4,
    kReturnDouble = 5,
    kReturnNone = 6,
};

struct Currency {
    std::int64_t scaled = 0;  // the value x 10000
};

using CdeclValue =
    std::variant<std::monostate, std::uint8_t, std::int16_t, std::int32_t, Currency, float, double>;

struct CdeclResult {
    CdeclValue value;
    std::optional<CdeclError> error;

    bool ok() const { return !error.has_value(); }
    std::int32_t AsLong() const {
        const std::int32_t* v = std::get_if<std::int32_t>(&value);
        return v ? *v : 0;
    }
};

class cCdeclCall {
   public:
    static constexpr std::size_t kMaxParams = 16;

    cCdeclCall() = default;
    ~cCdeclCall();
    cCdeclCall(const cCdeclCall&) = delete;
    cCdeclCall& operator=(const cCdeclCall&) = delete;

    // Calls strFunction of strDLL ("#n" names ordinal n) with up to 16
    // arguments. Arguments are pointer-sized: addresses are 64-bit here, and
    // a callee taking a 32-bit value reads the low half.
    CdeclResult CallFunc(std::string_view strDLL, std::int32_t returnType,
                         std::string_view strFunction, std::span<const std::intptr_t> paramLongs);
    // Calls a bare function address.
    CdeclResult CallPointer(void* function, std::int32_t returnType,
                            std::span<const std::intptr_t> paramLongs);

    // The system's last-error code taken right after the last call.
    std::uint32_t LastError() const { return lastError_; }

    // x86-64 has one C calling convention; the switch is kept for callers
    // that set it and changes nothing.
    bool FastCall() const { return fastCall_; }
    void FastCall(bool value) { fastCall_ = value; }

    const std::string& DllName() const { return dllName_; }
    const std::string& FunctionName() const { return functionName_; }

    // Steps 1 and 2 of CallFunc alone: loads the DLL and finds the function
    // with the same remembering rules; the address, or null and `error`.
    void* Resolve(std::string_view strDLL, std::string_view strFunction,
                  std::optional<CdeclError>& error);

    // Calls a typed function pointer (from Resolve) with the last-error
    // value cleared before and taken after.
    template <class R, class... P, class... A>
    R Invoke(R (*function)(P...), A... args) {
        dynamic_library::ClearLastError();
        if constexpr (std::is_void_v<R>) {
            function(static_cast<P>(args)...);
            lastError_ = dynamic_library::LastError();
        } else {
            R r = function(static_cast<P>(args)...);
            lastError_ = dynamic_library::LastError();
            return r;
        }
    }

   private:
    CdeclResult CallCommon(void* function, std::int32_t returnType,
                           std::span<const std::intptr_t> params);

    dynamic_library::Module module_ = nullptr;
    std::string dllName_;
    std::string functionName_;
    void* function_ = nullptr;
    std::uint32_t lastError_ = 0;
    bool fastCall_ = false;
};

// The errors of cCdeclCall, by n.
CdeclError MakeCdeclError(std::uint32_t n);
