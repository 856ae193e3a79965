// Which SIMD paths the kernel compiles: the SSE2 ones wherever the compiler targets SSE2, unless
// TARNU_KERNEL_SCALAR switches every SIMD path off (a CI build checks the plain paths that other
// machines take give the same bits).
#pragma once

#if defined(__SSE2__) && !defined(TARNU_KERNEL_SCALAR)
#define TARNU_KERNEL_SSE2 1
#else
#define TARNU_KERNEL_SSE2 0
#endif
