// The host parameter class: what it publishes to the host and its text conversions in UTF-16.
#include <string>

#include <gtest/gtest.h>

#include "processor/tarnu_parameter.h"

namespace {

using Steinberg::Vst::ParameterInfo;
using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

std::u16string u16(const TChar* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }

TEST(TarnuParameter, PublishesTheRowAsAnAutomatableContinuousParameter) {
  for (const tarnu_param_desc& d : {TARNU_PARAMS[0], TARNU_PARAMS[17], TARNU_PARAMS[22]}) {
    tarnu::TarnuParameter p(d);
    const ParameterInfo& info = p.getInfo();
    EXPECT_EQ(info.id, d.id);
    EXPECT_EQ(info.stepCount, 0);  // stepped rows included
    EXPECT_EQ(info.defaultNormalizedValue, d.defaultNormalized);
    EXPECT_EQ(info.unitId, Steinberg::Vst::kRootUnitId);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    EXPECT_EQ(p.getNormalized(), d.defaultNormalized);
  }
  tarnu::TarnuParameter bpm(TARNU_PARAMS[0]);
  EXPECT_EQ(u16(bpm.getInfo().title), u"Tempo");
  EXPECT_EQ(u16(bpm.getInfo().shortTitle), u"Tempo");
  EXPECT_EQ(u16(bpm.getInfo().units), u"BPM");
  EXPECT_EQ(u16(tarnu::TarnuParameter(TARNU_PARAMS[3]).getInfo().units), u"");
}

TEST(TarnuParameter, ConvertsThroughTheRowRules) {
  tarnu::TarnuParameter threshold(TARNU_PARAMS[22]);
  String128 text{};
  threshold.toString(0.6, text);
  EXPECT_EQ(u16(text), u"-24");
  EXPECT_EQ(threshold.toPlain(0.6), -24.0);
  EXPECT_EQ(threshold.toNormalized(-100), 0.0);

  double v = 0.5;
  const std::u16string input = u"-30 dB";
  EXPECT_TRUE(threshold.fromString(reinterpret_cast<const TChar*>(input.c_str()), v));
  EXPECT_EQ(v, 0.5);  // -30 of -60..0
  const std::u16string word = u"\u00e9loign\u00e9";
  v = 0.25;
  EXPECT_FALSE(threshold.fromString(reinterpret_cast<const TChar*>(word.c_str()), v));
  EXPECT_EQ(v, 0.25);
}

}  // namespace
