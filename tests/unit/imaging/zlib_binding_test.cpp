// The compression binding and its caller object against the zlib the build
// finds: Debian's zlib1.dll beside the program under Wine, the linked system
// zlib natively.
#include "imaging/platform/zlib_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/inflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The nine ASCII digits without a terminating zero, the usual input for checking a CRC-32. Some
// calls below pass the length as a literal 9, so a change of this array must change those and the
// expected 0xCBF43926 too.
const Bytes kCheck = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(ZlibBinding, Zlib1IsUsedByEveryUser) {
    EXPECT_EQ(zlib_binding::FindDllExporting("crc32"), "zlib1.dll");
    EXPECT_EQ(zlib_binding::FindDllExporting("uncompress"), "zlib1.dll");
    const zlib_binding::CompressChoice choice = zlib_binding::ChooseCompressor();
    EXPECT_EQ(choice.dll, "zlib1.dll");
    EXPECT_TRUE(choice.useCompress2);
    // An export that no candidate DLL has gives an empty name, not an error.
    EXPECT_EQ(zlib_binding::FindDllExporting("no_such_export"), "");
    cAlphaDIB img;
    EXPECT_TRUE(img.isZlibEnabled());
}

TEST(ZlibBinding, Crc32CompressUncompress) {
    cCdeclCall call;
    const zlib_binding::Crc32Result crc = zlib_binding::Crc32(call, "zlib1.dll", kCheck);
    ASSERT_TRUE(!crc.error);
    EXPECT_EQ(crc.crc, 0xCBF43926u);  // the CRC-32 check value (PNG, ISO 3309)

    Bytes data;
    // The product is taken before the shift, and the cast keeps the low byte: i = 100 gives 10000
    // >> 5 = 312, stored as 56. The largest square, 19999 * 19999, still fits a 32-bit int.
    for (int i = 0; i < 20000; ++i) data.push_back(static_cast<std::uint8_t>(i * i >> 5));
    // Deflate can make data that does not compress slightly longer, so the buffer has room to
    // spare beyond the input's size.
    Bytes packed(data.size() + 1000);
    const auto c = zlib_binding::Compress(call, zlib_binding::ChooseCompressor(), packed, data);
    ASSERT_TRUE(!c.error);
    ASSERT_EQ(c.status, 0);
    // Cut to the length actually written, so that both decompressors below get the stream without
    // the unused tail.
    packed.resize(c.produced);
    // Checked before Uncompress, which goes through the same caller object.
    EXPECT_EQ(call.FunctionName(), "compress2");

    Bytes out(data.size());
    const auto u = zlib_binding::Uncompress(call, "zlib1.dll", out, packed);
    ASSERT_TRUE(!u.error);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.produced, data.size());
    EXPECT_EQ(out, data);
    // The built-in inflater reads zlib's level-9 output too.
    Bytes again(data.size());
    EXPECT_TRUE(inflater::InflateData(packed, again.data(), again.size()));
    EXPECT_EQ(again, data);

    // One byte short of the full output: the call must report a status other than 0 instead of
    // passing off a cut result as complete.
    Bytes tooSmall(data.size() - 1);
    EXPECT_NE(zlib_binding::Uncompress(call, "zlib1.dll", tooSmall, packed).status, 0);
}

TEST(CdeclCall, CallFuncWithAddressArguments) {
    cCdeclCall call;
    // crc32's arguments in order: the starting value 0, the buffer's address as an integer, and
    // the length. Only the bare address is passed, so the buffer must outlive the call.
    const std::intptr_t params[] = {0, reinterpret_cast<std::intptr_t>(kCheck.data()),
                                    static_cast<std::intptr_t>(kCheck.size())};
    const CdeclResult r = call.CallFunc("zlib1.dll", kReturnLong, "crc32", params);
    ASSERT_TRUE(r.ok());
    // The value has its top bit set and would be negative as a signed 32-bit number, hence the
    // cast before comparing.
    EXPECT_EQ(static_cast<std::uint32_t>(r.AsLong()), 0xCBF43926u);
}

TEST(CdeclCall, RemembersTheDllAcrossLetterCase) {
    cCdeclCall call;
    const std::intptr_t params[] = {0, reinterpret_cast<std::intptr_t>(kCheck.data()), 9};
    ASSERT_TRUE(call.CallFunc("zlib1.dll", kReturnLong, "crc32", params).ok());
    ASSERT_TRUE(call.CallFunc("ZLIB1.DLL", kReturnLong, "crc32", params).ok());
    EXPECT_EQ(call.DllName(), "zlib1.dll") << "the same DLL in other letters is not loaded again";
    // Function names are case-sensitive: looked up again, and not found.
    const CdeclResult r = call.CallFunc("zlib1.dll", kReturnLong, "CRC32", params);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->number, 0x80040001u);
    EXPECT_EQ(r.error->source, "cCdeclCall.CallFunc");
    EXPECT_EQ(r.error->description, "Function not found");
    // The failed lookup must not spoil the object: the right spelling works again afterwards.
    EXPECT_TRUE(call.CallFunc("zlib1.dll", kReturnLong, "crc32", params).ok());
}

// One failing call and the error it must give; params is the number of arguments, all passed as
// zero.
struct ErrorCase {
    const char* name;
    const char* dll;
    const char* function;
    std::size_t params;
    std::int32_t returnType;
    std::uint32_t number;
    const char* source;
    const char* description;
};

TEST(CdeclCall, Errors) {
    const ErrorCase cases[] = {
        {"missing DLL", "no_such_library.dll", "crc32", 3, kReturnLong, 0x80040000u,
         "cCdeclCall.CallFunc", "DLL failed load"},
        {"missing function", "zlib1.dll", "no_such_export", 3, kReturnLong, 0x80040001u,
         "cCdeclCall.CallFunc", "Function not found"},
        {"17 parameters", "zlib1.dll", "crc32", 17, kReturnLong, 0x80040002u, "cCdeclCall.CallFunc",
         "Too many parameters"},
        {"unknown return type", "zlib1.dll", "crc32", 3, 7, 0x80040004u, "cCdeclCall.CallCommon",
         "Unknown return type"},
        {"negative return type", "zlib1.dll", "crc32", 3, -1, 0x80040004u, "cCdeclCall.CallCommon",
         "Unknown return type"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that no DLL or function remembered from the case before
        // can affect the result.
        cCdeclCall call;
        std::vector<std::intptr_t> params(c.params, 0);
        const CdeclResult r = call.CallFunc(c.dll, c.returnType, c.function, params);
        // Stops the test here if the call succeeded, since the lines below read through r.error.
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error->number, c.number) << c.name;
        EXPECT_EQ(r.error->source, c.source) << c.name;
        EXPECT_EQ(r.error->description, c.description) << c.name;
    }
    cCdeclCall call;
    std::vector<std::intptr_t> seventeen(17, 0);
    // Both the null address and the 17 arguments are wrong; number 0x80040003, not the 0x80040002
    // of too many parameters, shows that the null address is reported first.
    const CdeclResult p = call.CallPointer(nullptr, kReturnLong, seventeen);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error->number, 0x80040003u);
    EXPECT_EQ(p.error->source, "cCdeclCall.CallPointer");
}

// The upper edge of the limit: 16 pass here, while 17 fail in the cases above. Surplus arguments
// do no harm because in the C convention the caller removes them from the stack.
TEST(CdeclCall, SixteenParametersAreAccepted) {
    cCdeclCall call;
    // crc32 reads its first three and ignores the rest.
    std::vector<std::intptr_t> params(16, 0);
    params[1] = reinterpret_cast<std::intptr_t>(kCheck.data());
    params[2] = 9;
    const CdeclResult r = call.CallFunc("zlib1.dll", kReturnLong, "crc32", params);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(static_cast<std::uint32_t>(r.AsLong()), 0xCBF43926u);
}

TEST(CdeclCall, AFailedLookupAfterADllChangeForgetsTheOldFunction) {
    // The old address belonged to the DLL that the change freed.
#ifdef _WIN32
    const char* other = "kernel32.dll";
#else
    const char* other = "zlib.dll";
#endif
    cCdeclCall call;
    const std::intptr_t params[] = {0, reinterpret_cast<std::intptr_t>(kCheck.data()), 9};
    ASSERT_TRUE(call.CallFunc("zlib1.dll", kReturnLong, "crc32", params).ok());
    // The DLL loads but the lookup fails, so the object is left with the new DLL's name and an
    // empty function name.
    EXPECT_FALSE(call.CallFunc(other, kReturnLong, "no_such_export", params).ok());
    EXPECT_EQ(call.DllName(), other);
    EXPECT_EQ(call.FunctionName(), "");
}

}  // namespace
