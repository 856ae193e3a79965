// Forces the math bodies that the per-sample code calls into their callers, so they run without
// calls.
#pragma once

#if defined(__GNUC__)
#define TARNU_MATH_INLINE inline __attribute__((always_inline))
#else
#define TARNU_MATH_INLINE inline
#endif
