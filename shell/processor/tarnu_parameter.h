// The host-visible parameter built from one row of the parameter table.
#pragma once

#include "params/parameter_table.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace tarnu {

class TarnuParameter : public Steinberg::Vst::Parameter {
 public:
  explicit TarnuParameter(const tarnu_param_desc& desc);
  ~TarnuParameter() override;

  void toString(Steinberg::Vst::ParamValue valueNormalized,
                Steinberg::Vst::String128 string) const override;
  bool fromString(const Steinberg::Vst::TChar* string,
                  Steinberg::Vst::ParamValue& valueNormalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

 private:
  const tarnu_param_desc* desc_;  // borrowed: the table is static constant data
};

}  // namespace tarnu
