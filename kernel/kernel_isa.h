// Which instruction set the kernel's stage loops use: AVX2 where the processor has it (chosen
// once, when the kernel is loaded), else the baseline paths; TARNU_KERNEL_BASELINE=1 in the
// environment forces the baseline (avx2_switch.h). Every path gives the same bits: AVX2 lanes
// do the baseline's operations in the same order, without FMA.
#pragma once

bool kernelUsesAvx2();
