/* Test DLL for cCdeclCall: C-convention exports at fixed ordinals, with
   results of every kind the caller object reads. */
#include <windows.h>

int te_add3(int a, int b, int c) { return a + b + c; }

int te_sum16(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10, int a11,
             int a12, int a13, int a14, int a15, int a16) {
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16;
}

/* Sets the last-error value the caller object must report. */
int te_fail_with(int code) {
    SetLastError((DWORD)code);
    return -1;
}

double te_half(int a) { return a / 2.0; }
float te_quarter(int a) { return (float)a / 4.0f; }
long long te_wide(int a) { return (long long)a * 10000000000LL; }
short te_negate16(int a) { return (short)-a; }
unsigned char te_low_byte(int a) { return (unsigned char)a; }
int te_strlen(const char* s) { return lstrlenA(s); }
