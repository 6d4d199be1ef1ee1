// The zlib search order with real DLLs: this program is built three times,
// each copy in a folder of its own (see zlib_search.cmake). It uses no
// window or GDI function, so that Wine loads no user32 (and no zlib1.dll
// with it) into the runs that must not have one.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "imaging/codecs/inflate.h"
#include "imaging/platform/dynamic_library.h"
#include "imaging/platform/zlib_binding.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[maybe_unused]] Bytes Sample() {
    Bytes data;
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<std::uint8_t>((i / 7) ^ (i % 13)));
    return data;
}

#if defined(PW_ZLIB_SCENARIO_ZLIB_ONLY)

TEST(ZlibSearch, OnlyZlibDllWithoutCompress2) {
    const zlib_binding::CompressChoice choice = zlib_binding::ChooseCompressor();
    EXPECT_EQ(choice.dll, "zlib.dll");
    EXPECT_FALSE(choice.useCompress2) << "the writer falls back on compress";
    EXPECT_EQ(zlib_binding::FindDllExporting("uncompress"), "zlib.dll");
    EXPECT_EQ(zlib_binding::FindDllExporting("crc32"), "zlib.dll");
    EXPECT_TRUE(zlib_binding::IsZlibEnabled());

    cCdeclCall call;
    const Bytes data = Sample();
    Bytes packed(data.size() + 512);
    const auto c = zlib_binding::Compress(call, choice, packed, data);
    ASSERT_FALSE(c.error.has_value()) << c.error->description;
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(call.DllName(), "zlib.dll");
    EXPECT_EQ(call.FunctionName(), "compress");
    packed.resize(c.produced);
    Bytes out(data.size());
    EXPECT_TRUE(inflater::InflateData(packed, out.data(), out.size()));
    EXPECT_EQ(out, data);

    // The DLL the caller object loaded is the one in the program's folder.
    wchar_t exe[MAX_PATH], dll[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    GetModuleFileNameW(GetModuleHandleW(L"zlib.dll"), dll, MAX_PATH);
    std::wstring folder(exe);
    folder.resize(folder.rfind(L'\\') + 1);
    EXPECT_EQ(std::wstring(dll), folder + L"zlib.dll");
}

#elif defined(PW_ZLIB_SCENARIO_BOTH)

TEST(ZlibSearch, BothPresentZlib1WinsForEveryUser) {
    EXPECT_EQ(zlib_binding::ChooseCompressor().dll, "zlib1.dll");
    EXPECT_TRUE(zlib_binding::ChooseCompressor().useCompress2);
    EXPECT_EQ(zlib_binding::FindDllExporting("uncompress"), "zlib1.dll");
    EXPECT_EQ(zlib_binding::FindDllExporting("crc32"), "zlib1.dll");
    // Without compress2 in zlib1.dll the choice would still be zlib1.dll's
    // compress2: ours lacks it, so zlib.dll is never asked.
    EXPECT_FALSE(GraphicParsers::IsFunctionExported("zlib.dll", "compress2"));
    EXPECT_TRUE(zlib_binding::IsZlibEnabled());
    EXPECT_TRUE(GraphicParsers::IsFunctionExported("zlib.dll", "compress"));
}

#elif defined(PW_ZLIB_SCENARIO_NO_ZLIB)

TEST(ZlibSearch, NoZlibAtAll) {
    EXPECT_EQ(zlib_binding::ChooseCompressor().dll, "");
    EXPECT_EQ(zlib_binding::FindDllExporting("uncompress"), "");
    EXPECT_FALSE(zlib_binding::IsZlibEnabled());
    cCdeclCall call;
    const Bytes data = Sample();
    const auto r = zlib_binding::Crc32(call, "zlib1.dll", data);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->number, 0x80040000u);
    EXPECT_EQ(r.error->description, "DLL failed load");
}

#endif

}  // namespace
