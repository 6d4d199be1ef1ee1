/* Test DLL: a zlib1.dll with everything Wine's own user32 takes from it but
   without uncompress (see zlib_no_uncompress.def), so that the PNG reader
   passes it over and takes zlib.dll. */
#include <zlib.h>

const char* pw_zlib_no_uncompress(void) {
    return zlibVersion();
}
