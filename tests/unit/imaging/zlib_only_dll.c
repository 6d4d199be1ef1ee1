/* Test DLL: a zlib.dll with compress, uncompress and crc32 but without
   compress2, built from a statically linked zlib. The exports are renamed
   in zlib_only.def, so that these wrappers do not clash with zlib's own
   names. */
#include <zlib.h>

int zo_compress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen) {
    return compress(dest, destLen, source, sourceLen);
}

int zo_uncompress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen) {
    return uncompress(dest, destLen, source, sourceLen);
}

uLong zo_crc32(uLong crc, const Bytef* buf, uInt len) { return crc32(crc, buf, len); }
