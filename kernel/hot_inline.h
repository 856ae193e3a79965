// Marks the per-sample ticks that live in the node headers: the echo's frame loop inlines
// them, so the chain runs without calls and its state stays in registers.
#pragma once

#if defined(__GNUC__)
#define TARNU_HOT_INLINE inline __attribute__((always_inline))
#else
#define TARNU_HOT_INLINE inline
#endif

// Marks a stage loop: a function of its own, called once per piece, so a profile shows each
// stage's cost apart.
#if defined(__GNUC__)
#define TARNU_STAGE __attribute__((noinline))
#else
#define TARNU_STAGE
#endif
