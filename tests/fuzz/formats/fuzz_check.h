// A property that must hold for every input: a failure stops the fuzzer with
// a crash it records, whatever the build's assert settings.
#pragma once

#define FUZZ_CHECK(cond)               \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)
