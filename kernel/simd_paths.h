// Which SIMD paths the kernel compiles: the SSE2 ones wherever the compiler targets SSE2, unless
// TARNU_KERNEL_SCALAR switches every SIMD path off (a CI build checks the plain paths that other
// machines take give the same bits).
#pragma once

#if defined(__SSE2__) && !defined(TARNU_KERNEL_SCALAR)
#define TARNU_KERNEL_SSE2 1
#else
#define TARNU_KERNEL_SSE2 0
#endif

// The AVX2 paths, compiled with the SSE2 ones in release builds for x86-64 (the build defines
// TARNU_KERNEL_WITH_AVX2) and taken at run time where the processor has AVX2 (kernel_isa.h).
// Their sources end in _avx2.cpp and alone are built for AVX2.
#if TARNU_KERNEL_SSE2 && defined(__x86_64__) && defined(TARNU_KERNEL_WITH_AVX2)
#define TARNU_KERNEL_AVX2 1
#else
#define TARNU_KERNEL_AVX2 0
#endif
