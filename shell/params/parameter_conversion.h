// Plain/normalized conversion, display text and text parsing for one parameter row.
// Every rule is NaN-safe: a NaN never comes out of a conversion.
#pragma once

#include <cstddef>

#include "params/parameter_table.h"

// Plain value to normalized 0..1 (no step snapping).
double tarnu_param_normalize(const tarnu_param_desc& desc, double plain);

// Normalized value to plain, snapped to the row's step.
double tarnu_param_plain(const tarnu_param_desc& desc, double normalized);

// Display text of a normalized value into out (always NUL-terminated when capacity > 0).
void tarnu_param_format(const tarnu_param_desc& desc, double normalized, char* out,
                        size_t capacity);

// Reads text as the row's display form; true with the normalized value in *normalized,
// false (leaving *normalized as it was) when the text names no value.
bool tarnu_param_parse(const tarnu_param_desc& desc, const char* text, double* normalized);
