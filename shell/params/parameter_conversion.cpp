// The conversion rules of the parameter rows by kind; clamps send NaN to the low bound.
#include "params/parameter_conversion.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// NaN-safe: anything not above the low bound (NaN included) gives the low bound.
double clampTo(double x, double lo, double hi) {
  // Written as a negated greater-than because every comparison with NaN is false; a plain x < lo
  // test would let NaN through.
  if (!(x > lo)) return lo;
  if (x > hi) return hi;
  return x;
}

double clamp01(double x) { return clampTo(x, 0.0, 1.0); }

int listIndex(const tarnu_param_desc& d, double normalized) {
  // A list without entries gives 0, which tarnu_param_format checks against the count before it
  // reads a name.
  if (d.count < 1) return 0;
  // Rounds to the nearest entry, halves upwards: with 3 entries 0.25 gives floor(0.5 + 0.5) = 1,
  // while 0.24 gives floor(0.98) = 0.
  const double i = std::floor(static_cast<double>(d.count - 1) * clamp01(normalized) + 0.5);
  return static_cast<int>(clampTo(i, 0.0, static_cast<double>(d.count - 1)));
}

void copyText(const char* text, char* out, size_t capacity) {
  // With capacity 0, capacity - 1 below would wrap round to a huge length.
  if (capacity == 0) return;
  size_t n = text ? std::strlen(text) : 0;
  // Cuts long text to leave room for the terminator: capacity 4 keeps 3 characters.
  if (n >= capacity) n = capacity - 1;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

// Shortest text that reads back as the same double; fixed unless exponent form is shorter.
void shortestText(double v, char* out, size_t capacity) {
  char buf[64];
  // The end passed is one short of the buffer, so the terminator always has a place.
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf - 1, v);
  *r.ptr = '\0';
  copyText(buf, out, capacity);
}

// A number at the start of text (leading white space skipped, the rest ignored); NaN is no number.
bool readNumber(const char* text, double* value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod leaves end at text when it read no number.
  if (end == text || std::isnan(v)) return false;
  *value = v;
  return true;
}

}  // namespace

double tarnu_param_normalize(const tarnu_param_desc& d, double plain) {
  switch (d.kind) {
    case TARNU_PARAM_LIST:
      // One entry or none would make the divisor below zero or negative.
      if (d.count < 2) return 0.0;
      return clampTo(plain, 0.0, static_cast<double>(d.count - 1)) /
             static_cast<double>(d.count - 1);
    case TARNU_PARAM_TOGGLE: return (plain == 0.0 || std::isnan(plain)) ? 0.0 : 1.0;
    default:
      if (d.max == d.min) return 0.0;
      // Tempo 120 in 40..240 gives 80 / 200 = 0.4; plain values outside the range end at 0 or 1.
      return clamp01((plain - d.min) / (d.max - d.min));
  }
}

double tarnu_param_plain(const tarnu_param_desc& d, double normalized) {
  switch (d.kind) {
    case TARNU_PARAM_LIST: return static_cast<double>(listIndex(d, normalized));
    case TARNU_PARAM_TOGGLE: return normalized >= 0.5 ? 1.0 : 0.0;
    default: {
      double v = d.min + clamp01(normalized) * (d.max - d.min);
      // Snaps to multiples of the step counted from zero, not from min, so a row's bounds should
      // be such multiples. Tempo at 0.4013 gives 120.26, then 120.
      if (d.step != 0.0) v = d.step * std::floor(v / d.step + 0.5);
      return v;
    }
  }
}

void tarnu_param_format(const tarnu_param_desc& d, double normalized, char* out, size_t capacity) {
  if (capacity == 0) return;
  switch (d.kind) {
    case TARNU_PARAM_LIST: {
      const int i = listIndex(d, normalized);
      if (!d.names) {
        std::snprintf(out, capacity, "%d", i);
      } else {
        copyText(i < d.count ? d.names[i] : nullptr, out, capacity);
      }
      return;
    }
    case TARNU_PARAM_TOGGLE: copyText(normalized >= 0.5 ? "on" : "off", out, capacity); return;
    default: shortestText(tarnu_param_plain(d, normalized), out, capacity); return;
  }
}

bool tarnu_param_parse(const tarnu_param_desc& d, const char* text, double* normalized) {
  if (!text || !normalized) return false;
  // Names are tried before numbers, and the first of two equal names wins; text that matches none
  // may still be an index.
  if (d.kind == TARNU_PARAM_LIST && d.names) {
    for (int32_t i = 0; i < d.count; ++i) {
      if (d.names[i] && std::strcmp(d.names[i], text) == 0) {
        *normalized =
            d.count == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(d.count - 1);
        return true;
      }
    }
  }
  if (d.kind == TARNU_PARAM_TOGGLE) {
    if (std::strcmp(text, "on") == 0 || std::strcmp(text, "true") == 0) {
      *normalized = 1.0;
      return true;
    }
    if (std::strcmp(text, "off") == 0 || std::strcmp(text, "false") == 0) {
      *normalized = 0.0;
      return true;
    }
  }
  double v = 0.0;
  // Trailing text is ignored, so "120 BPM" reads as 120, and "500" for the tempo is limited to
  // 1.0.
  if (!readNumber(text, &v)) return false;
  *normalized = tarnu_param_normalize(d, v);
  return true;
}
