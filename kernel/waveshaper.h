// The saturator's oversampling factor and its 31-tap decimation filter (float32 taps).
#pragma once

constexpr int WAVESHAPER_OVERSAMPLE_FACTOR = 4;
constexpr int WAVESHAPER_FIR_TAPS = 31;
// Defined here, not in a source file, so the drive node's unrolled sum sees the taps as
// constants and leaves the zero taps out.
inline constexpr float WAVESHAPER_FIR[WAVESHAPER_FIR_TAPS] = {
    0.0f,
    0.001201426376f,
    0.002784327848f,
    0.004227316085f,
    0.003942763413f,
    0.0f,
    -0.008256777293f,
    -0.01858321013f,
    -0.025389820435f,
    -0.021235308698f,
    0.0f,
    0.039588112571f,
    0.091888877021f,
    0.145099081032f,
    0.184902878562f,
    0.199660667299f,
    0.184902878562f,
    0.145099081032f,
    0.091888877021f,
    0.039588112571f,
    0.0f,
    -0.021235308698f,
    -0.025389820435f,
    -0.01858321013f,
    -0.008256777293f,
    0.0f,
    0.003942763413f,
    0.004227316085f,
    0.002784327848f,
    0.001201426376f,
    0.0f,
};
