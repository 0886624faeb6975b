#pragma once

// SSE2 belongs to every x86-64 target, but only GCC and Clang say so with __SSE2__: MSVC defines
// _M_X64, or _M_IX86_FP >= 2 on 32-bit x86. VELTRINO_NO_VECTOR_PATHS builds the portable loops
// instead, so that they are compiled and tested too.
#if !defined(VELTRINO_NO_VECTOR_PATHS)                                                                                 \
    && (defined(__SSE2__) || (defined(_M_X64) && !defined(_M_ARM64EC)) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define VELTRINO_SSE2 1
#include <emmintrin.h>
#endif
