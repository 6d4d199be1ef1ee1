// cCdeclCall: DLL and function remembering, ordinals, errors and the call
// itself through a function pointer typed by argument count and result kind
// (on x86-64 every integer or pointer argument takes one register or stack
// slot of 8 bytes, so a pointer-sized slot carries any of them).
#include "imaging/platform/cdecl_call.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace {

// Runs a function known only at run time by turning an argument count and a result kind into a
// typed function pointer. CallFunc first has Resolve load the DLL and find the address, reusing
// what the instance remembers, while CallPointer starts from a given address. Both check the
// argument count before CallCommon, which picks the result type and goes through CallAny's table
// of callers, one per count. Failures come back as a CdeclError built from the table below, and a
// call that is made leaves the system's error code in lastError_.
struct ErrorText {
    const char* member;
    const char* description;
};
// The position in this table is the error number passed to MakeCdeclError, so reordering entries
// would change which text a number gets.
constexpr ErrorText kErrors[] = {
    {"CallFunc", "DLL failed load"},       {"CallFunc", "Function not found"},
    {"CallFunc", "Too many parameters"},   {"CallPointer", "Too many parameters"},
    {"CallCommon", "Unknown return type"}, {"CallbackCdecl", "Invalid parameter"},
    {"CallbackObj", "Invalid parameter"},  {"CallbackObj", "Ordinal not found"},
};

bool SameNoCase(std::string_view a, std::string_view b) {
    // The casts matter because std::tolower is undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "#n" names ordinal n (1..65535); 0 for a name.
std::uint16_t OrdinalOf(std::string_view name, bool& malformed) {
    malformed = false;
    if (name.empty() || name[0] != '#') return 0;
    unsigned value = 0;
    const char* first = name.data() + 1;
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // Requiring end == last rejects trailing text: "#12" gives 12, while "#", "#0", "#12a" and
    // "#65536" are malformed.
    if (ec != std::errc() || end != last || value == 0 || value > 0xFFFF) {
        malformed = true;
        return 0;
    }
    return static_cast<std::uint16_t>(value);
}

template <class R, std::size_t... I>
R CallWith(void* f, const std::intptr_t* a, std::index_sequence<I...>) {
    using Fn = R (*)(decltype(static_cast<void>(I), std::intptr_t{})...);
    return reinterpret_cast<Fn>(f)(a[I]...);
}

template <class R, std::size_t N>
R CallArity(void* f, const std::intptr_t* a) {
    return CallWith<R>(f, a, std::make_index_sequence<N>{});
}

template <class R, std::size_t... N>
constexpr auto MakeCallTable(std::index_sequence<N...>) {
    return std::array<R (*)(void*, const std::intptr_t*), sizeof...(N)>{&CallArity<R, N>...};
}

template <class R>
R CallAny(void* f, std::span<const std::intptr_t> params) {
    // The extra entry is for zero arguments. The lookup below has no bounds check, so callers must
    // have limited params to kMaxParams.
    static constexpr auto kTable =
        MakeCallTable<R>(std::make_index_sequence<cCdeclCall::kMaxParams + 1>{});
    return kTable[params.size()](f, params.data());
}

}  // namespace

CdeclError MakeCdeclError(std::uint32_t n) {
    // A number past the table borrows the last entry's text but keeps its own code: n = 9 still
    // yields 0x80040009.
    const ErrorText& t = kErrors[std::min<std::size_t>(n, std::size(kErrors) - 1)];
    return {0x80040000u + n, std::string("cCdeclCall.") + t.member, t.description};
}

cCdeclCall::~cCdeclCall() {
    dynamic_library::Free(module_);
}

void* cCdeclCall::Resolve(std::string_view strDLL, std::string_view strFunction,
                          std::optional<CdeclError>& error) {
    bool dllChanged = false;
    if (module_ == nullptr || !SameNoCase(strDLL, dllName_)) {
        // Loading before freeing means a failed load leaves the previous DLL, names and address
        // usable.
        dynamic_library::Module m =
            dynamic_library::Load(strDLL, dynamic_library::SystemIsUnicode());
        if (m == nullptr) {
            error = MakeCdeclError(0);
            return nullptr;
        }
        dynamic_library::Free(module_);
        module_ = m;
        dllName_ = std::string(strDLL);
        dllChanged = true;
        // The remembered address belonged to the DLL just freed.
        functionName_.clear();
        function_ = nullptr;
    }
    // Unlike the DLL name, the function name is compared with case, since export names are
    // case-sensitive.
    if (dllChanged || function_ == nullptr || strFunction != functionName_) {
        bool malformed = false;
        const std::uint16_t ordinal = OrdinalOf(strFunction, malformed);
        void* f = malformed ? nullptr : dynamic_library::Find(module_, strFunction, ordinal);
        if (f == nullptr) {
            // Forget the old function too: a later call by its name looks it up again.
            functionName_.clear();
            function_ = nullptr;
            error = MakeCdeclError(1);
            return nullptr;
        }
        functionName_ = std::string(strFunction);
        function_ = f;
    }
    return function_;
}

CdeclResult cCdeclCall::CallFunc(std::string_view strDLL, std::int32_t returnType,
                                 std::string_view strFunction,
                                 std::span<const std::intptr_t> paramLongs) {
    CdeclResult result;
    void* f = Resolve(strDLL, strFunction, result.error);
    if (f == nullptr) return result;
    // Checked after Resolve, so a missing DLL or function is reported ahead of too many arguments.
    if (paramLongs.size() > kMaxParams) {
        result.error = MakeCdeclError(2);
        return result;
    }
    return CallCommon(f, returnType, paramLongs);
}

CdeclResult cCdeclCall::CallPointer(void* function, std::int32_t returnType,
                                    std::span<const std::intptr_t> paramLongs) {
    if (paramLongs.size() > kMaxParams) return {{}, MakeCdeclError(3)};
    if (function == nullptr) return {{}, MakeCdeclError(1)};
    return CallCommon(function, returnType, paramLongs);
}

CdeclResult cCdeclCall::CallCommon(void* f, std::int32_t returnType,
                                   std::span<const std::intptr_t> params) {
    // With this range enforced, the switch's default case can only be kReturnNone.
    if (returnType < kReturnByte || returnType > kReturnNone) return {{}, MakeCdeclError(4)};
    CdeclResult result;
    // Clearing first keeps a code left by earlier work from being taken for this call's.
    dynamic_library::ClearLastError();
    switch (returnType) {
        case kReturnByte:
            // Only the low 8 bits count: 0x1FF becomes 255. The 16-bit case below is signed, so
            // 0xFFFF becomes -1.
            result.value = static_cast<std::uint8_t>(CallAny<std::intptr_t>(f, params));
            break;
        case kReturnInteger:
            result.value = static_cast<std::int16_t>(CallAny<std::intptr_t>(f, params));
            break;
        case kReturnLong:
            result.value = static_cast<std::int32_t>(CallAny<std::intptr_t>(f, params));
            break;
        case kReturnCurrency:
            result.value = Currency{CallAny<std::int64_t>(f, params)};
            break;
        case kReturnSingle:
            // Floating-point results return in a different register from integers, so they need
            // their own function type rather than a cast.
            result.value = CallAny<float>(f, params);
            break;
        case kReturnDouble:
            result.value = CallAny<double>(f, params);
            break;
        default:
            CallAny<void>(f, params);
            break;
    }
    // Read before anything else can overwrite it; calls rejected earlier leave the old lastError_
    // in place.
    lastError_ = dynamic_library::LastError();
    return result;
}
