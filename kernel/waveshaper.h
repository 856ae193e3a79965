// The saturator's oversampling factor and its 31-tap decimation filter (float32 taps).
#pragma once

constexpr int WAVESHAPER_OVERSAMPLE_FACTOR = 4;
constexpr int WAVESHAPER_FIR_TAPS = 31;
extern const float WAVESHAPER_FIR[WAVESHAPER_FIR_TAPS];
