// TarnuParameter: publishes a table row to the host and routes every conversion through the row's
// rules.
#include "processor/tarnu_parameter.h"

#include "params/parameter_conversion.h"

namespace tarnu {
namespace {

using Steinberg::Vst::ParameterInfo;
using Steinberg::Vst::TChar;

// Writes at most capacity - 1 characters and then a terminator, so long text is cut and a null
// text gives an empty string; capacity must be at least 1. Going through unsigned char keeps a
// byte above 127 from being sign-extended into a wrong 16-bit unit.
void copyAscii(const char* text, TChar* out, int capacity) {
  int i = 0;
  if (text)
    for (; text[i] != '\0' && i < capacity - 1; ++i)
      out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

// Steps are the gaps between values: a list of 5 entries gives 4. A list of one or none still
// reports 1, because 0 tells the host the parameter is continuous.
int32_t stepCountOf(const tarnu_param_desc& d) {
  switch (d.kind) {
    case TARNU_PARAM_LIST: return d.count > 1 ? d.count - 1 : 1;
    case TARNU_PARAM_TOGGLE: return 1;
    default: return 0;
  }
}

ParameterInfo infoOf(const tarnu_param_desc& d) {
  ParameterInfo info{};
  info.id = d.id;
  copyAscii(d.title, info.title, 128);
  copyAscii(d.title, info.shortTitle, 128);
  copyAscii(d.units, info.units, 128);
  info.stepCount = stepCountOf(d);
  info.defaultNormalizedValue = d.defaultNormalized;
  info.unitId = Steinberg::Vst::kRootUnitId;
  info.flags = ParameterInfo::kCanAutomate;
  return info;
}

}  // namespace

TarnuParameter::TarnuParameter(const tarnu_param_desc& desc)
    : Parameter(infoOf(desc)), desc_(&desc) {}

TarnuParameter::~TarnuParameter() = default;

void TarnuParameter::toString(Steinberg::Vst::ParamValue normalized,
                              Steinberg::Vst::String128 string) const {
  char text[128];
  tarnu_param_format(*desc_, normalized, text, sizeof text);
  copyAscii(text, string, 128);
}

bool TarnuParameter::fromString(const TChar* string, Steinberg::Vst::ParamValue& normalized) const {
  if (!string) return false;
  // The host's text is read as ASCII; anything wider cannot be part of a number or a label.
  char text[256];
  int i = 0;
  // A plain narrowing cast would keep only the low byte, so U+0131 would arrive as the digit 1.
  for (; string[i] != 0 && i < 255; ++i)
    text[i] = string[i] < 128 ? static_cast<char>(string[i]) : '?';
  text[i] = '\0';
  // Parsing into a copy leaves the caller's value unchanged when the text is refused.
  double v = normalized;
  if (!tarnu_param_parse(*desc_, text, &v)) return false;
  normalized = v;
  return true;
}

// The SDK's base version returns the normalized value unchanged, so the row's range applies only
// through this override.
Steinberg::Vst::ParamValue TarnuParameter::toPlain(Steinberg::Vst::ParamValue normalized) const {
  return tarnu_param_plain(*desc_, normalized);
}

Steinberg::Vst::ParamValue TarnuParameter::toNormalized(
    Steinberg::Vst::ParamValue plainValue) const {
  return tarnu_param_normalize(*desc_, plainValue);
}

}  // namespace tarnu
