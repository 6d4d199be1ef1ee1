/* Test DLL: a zlib.dll that exports crc32 and uncompress but refuses to be
   loaded a second time in a process. The PNG reader's test for the export
   loads it and frees it again; the compression binding's own load then
   fails, and the binding raises "DLL failed load" inside the load. */
#include <windows.h>
#include <zlib.h>

uLong sl_crc32(uLong crc, const Bytef* buf, uInt len) {
    return crc32(crc, buf, len);
}

int sl_uncompress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen) {
    return uncompress(dest, destLen, source, sourceLen);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    /* The process's environment outlives the module between its loads. */
    if (GetEnvironmentVariableW(L"PW_TEST_ZLIB_LOADED", NULL, 0) != 0) return FALSE;
    SetEnvironmentVariableW(L"PW_TEST_ZLIB_LOADED", L"1");
    return TRUE;
}
