// CC curves, ranges, value modes and takeover.
#include "documents/cc_router.h"

#include <cmath>

#include "params/parameter_table.h"

namespace tarnu {

namespace {

// NaN goes to the lower bound, so no NaN ever leaves the router as a parameter value.
double clampSafe(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

double applyCurve(uint8_t curve, double x) {
  switch (static_cast<CcCurve>(curve)) {
    case CcCurve::exp: return x * x;
    case CcCurve::log: return std::sqrt(x);
    case CcCurve::sCurve: return x * x * (3.0 - 2.0 * x);
    default: return x;
  }
}

// The CC value whose mapping lies closest to `target`; the lowest on a tie.
int32_t nearestStep(const CcBinding& b, const tarnu_param_desc& desc, double target) {
  int32_t best = 0;
  double bestDistance = std::fabs(ccApplyNormalized(b, desc, 0) - target);
  for (int32_t k = 1; k <= 127; ++k) {
    const double distance = std::fabs(ccApplyNormalized(b, desc, k) - target);
    if (distance < bestDistance) {
      best = k;
      bestDistance = distance;
    }
  }
  return best;
}

// The step count of a relative value; false when the value moves nothing.
bool relativeSteps(uint8_t mode, int32_t v, int32_t& d) {
  switch (static_cast<CcValueMode>(mode)) {
    case CcValueMode::relativeSignedBit:
      if (v == 0 || v == 64) return false;
      d = v <= 63 ? -v : v - 64;
      return true;
    case CcValueMode::relativeBinaryOffset:
      if (v == 64) return false;
      d = v - 64;
      return true;
    case CcValueMode::relativeTwosComplement:
      if (v == 0 || v == 64) return false;
      d = v <= 63 ? v : v - 128;
      return true;
    default: return false;
  }
}

}  // namespace

void CcRouterState::reset(const CcMap* newMap) {
  map = newMap;
  for (Slot& slot : slots) slot = Slot{};
}

double ccApplyNormalized(const CcBinding& binding, const tarnu_param_desc& desc, int32_t value) {
  const double x = clampInt(value, 0, 127) / 127.0;
  const double lo = binding.hasMin ? binding.min : desc.min;
  const double hi = binding.hasMax ? binding.max : desc.max;
  const double plain = lo + applyCurve(binding.curve, x) * (hi - lo);
  switch (desc.kind) {
    case TARNU_PARAM_LIST: {
      if (desc.count < 2) return 0.0;
      const double last = desc.count - 1;
      return clampSafe(plain, 0.0, last) / last;
    }
    case TARNU_PARAM_TOGGLE: return clampSafe(plain, desc.min, desc.max) >= 0.5 ? 1.0 : 0.0;
    default:
      if (desc.min == desc.max) return 0.0;
      return clampSafe((plain - desc.min) / (desc.max - desc.min), 0.0, 1.0);
  }
}

uint32_t ccResolve(const CcMap& map, int32_t cc, int32_t channel, int32_t value,
                   CcRouterState* state, CcCurrentValueFn currentValue, void* user,
                   CcResolution* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  if (state && state->map != &map) state->reset(&map);
  const int32_t v = clampInt(value, 0, 127);
  uint32_t written = 0;
  const uint32_t used = ccMapUsed(map);

  for (uint32_t j = 0; j < used && written < capacity; ++j) {
    const CcBinding& b = map.bindings[j];
    if (!b.enabled || b.cc != cc || (b.channel != 0 && b.channel != channel)) continue;
    if (b.paramIndex < 0 || b.paramIndex >= static_cast<int32_t>(TARNU_PARAM_COUNT)) continue;
    const tarnu_param_desc& desc = TARNU_PARAMS[b.paramIndex];

    int32_t prev = 0;
    bool seen = false;
    if (state) {
      CcRouterState::Slot& slot = state->slots[j];
      if (slot.hasLastValue) {
        prev = slot.lastValue;
        seen = true;
      }
      slot.lastValue = static_cast<uint8_t>(v);
      slot.hasLastValue = true;
    }

    bool known = false;
    double current = 0.0;
    if (currentValue) {
      current = clampSafe(currentValue(user, static_cast<uint32_t>(b.paramIndex)), 0.0, 1.0);
      known = true;
    } else if (state && state->slots[j].hasLastNormalized) {
      current = state->slots[j].lastNormalized;
      known = true;
    }

    bool emit = false;
    double result = 0.0;
    const auto mode = static_cast<CcValueMode>(b.valueMode);
    const auto takeover = static_cast<CcTakeover>(b.takeover);
    if (mode == CcValueMode::absolute) {
      if (takeover == CcTakeover::pickup && state && known) {
        CcRouterState::Slot& slot = state->slots[j];
        if (!slot.pickedUp) {
          const int32_t k = nearestStep(b, desc, current);
          const bool between = seen && ((prev < k && k < v) || (v < k && k < prev));
          if (v == k || between) slot.pickedUp = true;
        }
        if (slot.pickedUp) {
          emit = true;
          result = ccApplyNormalized(b, desc, v);
        }
      } else if (takeover == CcTakeover::scaled && known) {
        const int32_t d = v - prev;
        const int32_t room = v > prev ? 127 - prev : prev;
        if (seen && d != 0 && room != 0) {
          const int32_t k = nearestStep(b, desc, current);
          const int32_t span = d > 0 ? 127 - k : k;
          const double t = clampSafe((static_cast<double>(span) / room * d + k) / 127.0, 0.0, 1.0);
          emit = true;
          result = ccApplyNormalized(b, desc, static_cast<int32_t>(std::round(t * 127.0)));
        }
      } else {
        emit = true;
        result = ccApplyNormalized(b, desc, v);
      }
    } else if (mode == CcValueMode::toggle) {
      if (v >= 64 && !(seen && prev > 63)) {
        const double a = ccApplyNormalized(b, desc, 0);
        const double bEnd = ccApplyNormalized(b, desc, 127);
        emit = true;
        result = (known && std::fabs(current - bEnd) < std::fabs(current - a)) ? a : bEnd;
      }
    } else {
      int32_t d = 0;
      if (relativeSteps(b.valueMode, v, d)) {
        const int32_t k = nearestStep(b, desc, known ? current : 0.0);
        emit = true;
        result = ccApplyNormalized(b, desc, clampInt(k + d, 0, 127));
      }
    }

    if (!emit) continue;
    out[written++] = CcResolution{static_cast<uint32_t>(b.paramIndex), result};
    if (state) {
      state->slots[j].lastNormalized = result;
      state->slots[j].hasLastNormalized = true;
    }
  }
  return written;
}

}  // namespace tarnu
