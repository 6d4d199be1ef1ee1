/* Test DLL: a zlib1.dll without compress and compress2, built from the
   static MinGW zlib (see zlib_no_compress.def). It carries what Wine's own
   user32 takes from zlib1.dll, so a program that draws still starts; the
   PNG writer finds no compression export in it. */
#include <zlib.h>

const char* pw_zlib_no_compress(void) { return zlibVersion(); }
