// Every allocation the kernel makes asks this gate first, so tests can make memory run out
// on purpose and watch the fault path. Internal to the kernel; not part of its entry points.
#pragma once

#define TARNU_KERNEL_INTERNAL __attribute__((visibility("hidden")))

// True when the allocation about to be made may proceed; false when a test asked it to fail.
TARNU_KERNEL_INTERNAL bool kernelAllocationPermitted();

// Test hook: let `skip` allocations through, then fail the next `count` ones.
TARNU_KERNEL_INTERNAL void kernelFailAllocations(unsigned skip, unsigned count);
