/* Test DLL: a zlib1.dll that exports uncompress but not crc32, built from
   the static MinGW zlib (see zlib_no_crc32.def). The PNG reader takes it
   for zlib and then finds no crc32: the compression binding raises its
   error inside the load. */
#include <zlib.h>

const char* pw_zlib_no_crc32(void) { return zlibVersion(); }
